// Applying the UI model's changes: each frame the kit lists what changed
// (a label's text or font, an input's text, a slider, a picture, shown or
// hidden), and this draws it into the element of the same name.
import { page, $, warnOnce } from './context.js';
import { Digit } from './digits.js';
import { ConsoleView } from './console-view.js';
import { refPageShown } from './reference.js';
import { setBanner } from './adverts.js';

const SCENES = { terms: 'scene-terms', loadi: 'scene-loadi', darkmode: 'scene-darkmode' };
const DIGIT_IDS = ['M1', 'M2', 'M3', 'M4', 'D1', 'D2'];
// The flag names, from the kit (boot.js).
let flagNames = [];
export function setFlagNames(names) { flagNames = names; }

const digits = {};
let consoleView = null;
const elementCache = new Map();
const inputText = new Map();

export function initDigits() {
  for (const id of DIGIT_IDS) digits[id] = new Digit(document.getElementById(id));
}

// The element of a UI model control: the hex keys by their key, the other
// buttons by their operation, everything else by its id.
export function elementFor(id) {
  let el = elementCache.get(id);
  if (el) return el;
  const key = /^key([0-9A-F])$/.exec(id);
  if (key) el = document.querySelector(`button[data-key="${key[1]}"]`);
  else el = document.getElementById(id) || document.querySelector(`button[data-op="${CSS.escape(id)}"]`);
  if (el) elementCache.set(id, el);
  return el;
}

// The text an input field had from the kit last.
export function kitInputText(id) {
  return inputText.get(id) || '';
}

export function sceneElements() {
  return Object.values(SCENES).map((id) => document.getElementById(id));
}

function showScene(name) {
  page.scene = name;
  for (const [n, id] of Object.entries(SCENES)) document.getElementById(id).hidden = n !== name;
  if (name !== 'darkmode') setBanner(false);
}

// The flag label's text (": s\n: z\n: ac\n: p\n: cy") drawn as five LEDs;
// the element's text stays exactly the label's.
function renderFlags(el, text) {
  const lines = text === '' ? [] : text.split('\n');
  let spans = el.flagSpans;
  const count = Math.max(flagNames.length, lines.length);
  if (!spans || spans.length !== count) {
    el.textContent = '';
    spans = el.flagSpans = [];
    for (let i = 0; i < count; i++) {
      const span = document.createElement('span');
      span.className = 'flag';
      span.dataset.name = flagNames[i] || '';
      const led = document.createElement('i');
      led.className = 'flag-led';
      led.setAttribute('aria-hidden', 'true');
      const t = document.createElement('span');
      t.className = 'flag-text';
      t.textContent = '';
      span.appendChild(led);
      span.appendChild(t);
      el.appendChild(span);
      spans.push(span);
    }
  }
  spans.forEach((span, i) => {
    const line = i < lines.length ? (i > 0 ? '\n' : '') + lines[i] : '';
    const t = span.lastChild;
    if (t.textContent === line) return;
    t.textContent = line;
    span.dataset.v = i < lines.length ? lines[i].replace(/^:\s*/, '') : '';
  });
}

// Rewrites an element's one text node in place, which costs the layout
// less than replacing it.
function setText(el, text) {
  const node = el.firstChild;
  if (node && node.nodeType === Node.TEXT_NODE && !node.nextSibling) {
    if (node.data !== text) node.data = text;
  } else {
    el.textContent = text;
  }
}

function applyLabel(c, el) {
  const d = digits[c.id];
  if (d) {
    d.set(c.text, c.font || undefined);
    return;
  }
  if (c.id === 'Flge') {
    renderFlags(el, c.text !== undefined ? c.text : el.textContent);
    return;
  }
  if (c.id === 'console') {
    if (!consoleView) consoleView = new ConsoleView(el);
    if (c.text !== undefined) consoleView.set(c.text);
    else consoleView.edit(c.erase || 0, c.append || '');
    return;
  }
  const text = c.text !== undefined ? c.text : el.textContent.slice(c.erase || 0) + (c.append || '');
  setText(el, text);
}

function applyInput(c, el) {
  inputText.set(c.id, c.text);
  if (el.value === c.text) return;
  el.value = c.text;
  if (document.activeElement === el) {
    const n = el.value.length;
    try { el.setSelectionRange(n, n); } catch (e) { /* some input types refuse */ }
  }
}

function applyChange(c) {
  const el = elementFor(c.id);
  if (!el) {
    warnOnce(c.id, 'Kit85: the page has no element for', c.id);
    return;
  }
  const hide = !c.active;
  if (el.hidden !== hide) {
    el.hidden = hide;
    if (el.classList.contains('ref-page')) refPageShown();
  }
  switch (c.kind) {
    case 'label': applyLabel(c, el); break;
    case 'input': applyInput(c, el); break;
    case 'slider': {
      const v = Math.max(0, Math.min(1, Number(c.value) || 0));
      el.setAttribute('aria-valuenow', String(c.value));
      const fill = el.firstElementChild;
      if (fill) fill.style.width = (v * 100).toFixed(1) + '%';
      break;
    }
    case 'image': {
      const on = c.picture !== 'sndoff';
      el.dataset.state = on ? 'on' : 'off';
      el.setAttribute('src', `img/${on ? 'sndon' : 'sndoff'}.svg`);
      el.setAttribute('alt', on ? 'Sound on' : 'Sound off');
      break;
    }
    default: break;
  }
}

// The digits' segments, the active field's decimal point and the trace
// limit notice, as the kit's panel reports them.
const POINT_DIGIT = { address: 'M4', data: 'D2' };
let traceFull = false;
export function drawPanel() {
  const panel = JSON.parse(page.kit.panel());
  if (!panel) return;
  const point = POINT_DIGIT[panel.field];
  DIGIT_IDS.forEach((id, i) => digits[id].draw(panel.segments[i] | (id === point ? 0x80 : 0)));
  activeField = panel.field;
  updateDisplayLabel();
  if (panel.traceFull !== traceFull) {
    traceFull = panel.traceFull;
    $('#trace-limit').hidden = !traceFull;
  }
}

let activeField = '';
let displayLabel = '';
function updateDisplayLabel() {
  const read = (ids) => ids.map((id) => {
    const r = digits[id].reading();
    return r === 'blank' ? ' ' : r.length === 1 ? r : '?';
  }).join('');
  const font = digits.M1.font === 'segment' ? ' (program output)' : '';
  const label = `Address ${read(DIGIT_IDS.slice(0, 4)).trim() || 'blank'}, data ${read(DIGIT_IDS.slice(4)).trim() || 'blank'}${font}`;
  if (label === displayLabel) return;
  displayLabel = label;
  $('#display').setAttribute('aria-label', label);
}

// What the panel reads, for a screen reader's announcement: the address
// and data digits one by one, so that 2000 is read as hex, not a number.
export function panelReading() {
  const spell = (ids) => ids.map((id) => {
    const r = digits[id].reading();
    return r === 'blank' ? '' : r.length === 1 ? r : '?';
  }).filter(Boolean).join(' ') || 'blank';
  const active = activeField ? `; keys type into the ${activeField}` : '';
  return `address ${spell(DIGIT_IDS.slice(0, 4))}, data ${spell(DIGIT_IDS.slice(4))}${active}`;
}

// Takes the kit's pending changes and draws them; the panel is read again
// when something changed.
export function apply() {
  const data = JSON.parse(page.kit.changes());
  if (data.scene !== page.scene) showScene(data.scene);
  for (const c of data.changes) applyChange(c);
  if (data.changes.length && page.scene === 'darkmode') drawPanel();
}
