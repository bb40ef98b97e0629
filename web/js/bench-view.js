// The Bench tab's view: the chips with their registers, the wiring (each
// board's pins chosen from the chips on the bench), and the boards drawn
// in SVG, brought up to date on every animation frame from the kit's
// bench object. The buzzer sounds through Web Audio at the kit's volume.
import { page, $, frameHooks } from './context.js';
import { benchState, benchLine, benchStatus, benchShown, onBenchChange } from './bench.js';
import { soundVolume } from './sound.js';

const NS = 'http://www.w3.org/2000/svg';
const hex2 = (v) => (v & 255).toString(16).toUpperCase().padStart(2, '0');
const volts = (v) => `${((v * 5) / 255).toFixed(2)} V`;

function el(tag, props = {}, children = []) {
  const e = document.createElement(tag);
  for (const [k, v] of Object.entries(props)) {
    if (k === 'text') e.textContent = v;
    else if (k === 'className') e.className = v;
    else e.setAttribute(k, v);
  }
  for (const c of children) e.append(c);
  return e;
}

function sv(tag, attrs = {}, children = []) {
  const e = document.createElementNS(NS, tag);
  for (const [k, v] of Object.entries(attrs)) e.setAttribute(k, v);
  for (const c of children) e.append(c);
  return e;
}

function svgBox(w, h, label) {
  return sv('svg', { viewBox: `0 0 ${w} ${h}`, role: 'img', 'aria-label': label, class: 'bench-svg' });
}

// Sets an attribute only when it changes: most frames change nothing.
function attr(e, name, value) {
  if (e.getAttribute(name) !== value) e.setAttribute(name, value);
}
function text(e, value) {
  if (e.textContent !== value) e.textContent = value;
}

function say(result, done) {
  if (result === 'ok') benchStatus(done, 'ok');
  else benchStatus(result.charAt(0).toUpperCase() + result.slice(1) + '.', 'error');
  return result === 'ok';
}

// --- the pins ------------------------------------------------------------------

const CPU_PINS = ['TRAP', 'RST7.5', 'RST6.5', 'RST5.5', 'SID', 'SOD'];

function pinsOf(chips) {
  const groups = [];
  const lines = [];
  for (const name of Object.keys(chips)) {
    if (chips[name].chip === '8255') {
      for (const g of ['A', 'B', 'C', 'CL', 'CH']) groups.push(`${name}.${g}`);
      for (const p of ['PA', 'PB', 'PC']) for (let i = 0; i < 8; i++) lines.push(`${name}.${p}${i}`);
    } else {
      for (let i = 0; i < 3; i++) lines.push(`${name}.OUT${i}`, `${name}.GATE${i}`, `${name}.CLK${i}`);
    }
  }
  return { groups, lines: [...lines, 'SOD'], all: [...lines, ...CPU_PINS] };
}

// What each board is wired to: a port group or a single line, then its
// options. A board's row lists them as choices.
const BOARDS = {
  leds: { title: 'LEDs', slots: ['group'] },
  switches: { title: 'Switches', slots: ['group'] },
  sevenseg: { title: 'Seven-segment digits', slots: ['group', 'group', ['cathode', 'anode'], ['1', '2', '3', '4', '5', '6', '7', '8']],
    names: ['Segments', 'Digit select', 'Common', 'Digits'], defaults: [null, null, 'cathode', '4'] },
  traffic: { title: 'Traffic junction', slots: ['group', 'group'], names: ['North and east', 'South and west'] },
  stepper: { title: 'Stepper motor', slots: ['group'] },
  dac: { title: 'DAC and scope', slots: ['group'] },
  adc: { title: 'ADC', slots: ['group', 'group', 'group'], names: ['Data', 'Channel', 'Control (START, OE, EOC)'] },
  keys: { title: 'Key matrix', slots: ['group', 'group'], names: ['Rows', 'Columns'] },
  buzzer: { title: 'Buzzer', slots: ['line'] },
  scope: { title: 'Scope', slots: ['line', 'line?', 'line?', 'line?'], names: ['Trace 1', 'Trace 2', 'Trace 3', 'Trace 4'] },
};
const PIN_TO_PIN = 'pin';

function slotChoices(slot, pins) {
  if (Array.isArray(slot)) return slot;
  const list = slot.startsWith('group') ? pins.groups : slot.startsWith('line') ? pins.lines : pins.all;
  return slot.endsWith('?') ? ['', ...list] : list;
}

function pinSelect(label, choices, value) {
  const s = el('select', { className: 'prog-select', 'aria-label': label });
  const all = value && !choices.includes(value) ? [value, ...choices] : choices;
  for (const c of all) s.append(el('option', { value: c, text: c || '(none)' }));
  s.value = value || '';
  return s;
}

// The slots of a board (the ADC's five-line form when it is wired so).
function slotsOf(name, words) {
  if (name === PIN_TO_PIN) return ['pin', 'pin'];
  const b = BOARDS[name];
  if (name === 'adc' && words && words.length > 4) return ['group', 'group', 'line', 'line', 'line'];
  return b.slots;
}

function slotName(name, i) {
  if (name === PIN_TO_PIN) return i ? 'To' : 'From';
  const b = BOARDS[name];
  return (b.names && b.names[i]) || 'Pin';
}

function wireWords(name, selects) {
  const words = selects.map((s) => s.value).filter((v) => v !== '');
  return name === PIN_TO_PIN ? `wire ${words.join(' ')}` : `wire ${name} ${words.join(' ')}`;
}

// --- the view --------------------------------------------------------------------

let root = null;
let chipsBox = null;
let wiresList = null;
let boardsBox = null;
let addForm = null;
let state = null;
let pins = { groups: [], lines: [], all: [] };
const boards = new Map(); // name -> { figure, update(state) }
let chipCards = new Map();
let lastTime = -1;

export function initView() {
  // The built page has the bench's rules in style.css already (they set
  // --bench-sheet); a page served unbuilt links the bench's own sheet.
  if (!getComputedStyle(document.documentElement).getPropertyValue('--bench-sheet').trim())
    document.head.append(el('link', { rel: 'stylesheet', href: 'bench.css' }));
  root = $('#bench-view');
  boardsBox = el('div', { className: 'bench-boards' });
  chipsBox = el('div', { className: 'bench-chips' });
  wiresList = el('ul', { className: 'bench-wires', 'aria-label': 'Wires' });
  addForm = el('form', { className: 'bench-add', 'aria-label': 'Wire a board' });
  root.append(
    boardsBox,
    el('h2', { className: 'bench-title', text: 'Chips' }), chipsBox, chipForm(),
    el('h2', { className: 'bench-title', text: 'Wiring' }), wiresList, addForm,
    el('div', { className: 'prog-bar' }, [
      el('button', { type: 'button', className: 'btn btn-ghost btn-sm', 'data-op': 'benchreset', text: 'Reset chips' }),
      el('button', { type: 'button', className: 'btn btn-ghost btn-sm', 'data-op': 'benchclear', text: 'Clear bench' }),
    ]),
  );
  root.addEventListener('click', (ev) => {
    const b = ev.target.closest('button[data-op]');
    if (!b) return;
    if (b.dataset.op === 'benchreset') say(benchLine('reset'), 'The chips are as at power-on; the wiring stays.');
    if (b.dataset.op === 'benchclear') say(benchLine('clear'), 'The bench is empty.');
  });
  onBenchChange(rebuild);
  rebuild();
  frameHooks.push(frame);
}

// The port field suggests the first block of four ports from 80h that no
// chip holds (and never the display's 18h), until the user types one.
let portField = null;
let portTyped = false;
function freePort() {
  const held = Object.values(state.chips || {}).map((c) => parseInt(c.port, 16));
  const free = (p) => p !== 0x18 && !held.some((h) => h < p + 4 && p < h + 4);
  for (let i = 0; i < 64; i++) {
    const p = (0x80 + 4 * i) & 0xFF;
    if (free(p)) return p.toString(16).toUpperCase().padStart(2, '0');
  }
  return '80';
}

function chipForm() {
  const chip = el('select', { className: 'prog-select', 'aria-label': 'Chip' });
  for (const [v, t] of [['8255', '8255 PPI'], ['8253', '8253 timer'], ['8254', '8254 timer']]) chip.append(el('option', { value: v, text: t }));
  const port = el('input', { className: 'addr-input', maxlength: '2', value: '80', autocomplete: 'off', spellcheck: 'false', 'aria-label': 'First port (hex)' });
  portField = port;
  port.addEventListener('input', () => { portTyped = true; });
  const hz = el('input', { className: 'addr-input bench-hz', value: '1536000', inputmode: 'numeric', autocomplete: 'off', 'aria-label': 'Timer clock (Hz)', hidden: '' });
  chip.addEventListener('change', () => { hz.hidden = chip.value === '8255'; });
  const form = el('form', { className: 'bench-add', 'aria-label': 'Add a chip' }, [
    chip, el('span', { className: 'hint', text: 'at' }), port, hz,
    el('button', { type: 'submit', className: 'btn btn-sm', text: 'Add chip' }),
  ]);
  form.addEventListener('submit', (ev) => {
    ev.preventDefault();
    const p = port.value.trim().toUpperCase().padStart(2, '0');
    const line = `device ${chip.value} ${p}` + (chip.value === '8255' ? '' : ` ${hz.value.trim()}`);
    const r = benchLine(line);
    if (r === 'ok') portTyped = false;
    say(r, `An ${chip.value} at ${p}h.`);
    if (r === 'ok' && portField) portField.value = freePort();
  });
  return form;
}

// The chips, the wiring and the set of boards, after a change of the bench.
function rebuild() {
  state = benchState();
  pins = pinsOf(state.chips);
  if (portField && !portTyped) portField.value = freePort();
  buildChips();
  buildWires();
  buildAddWire();
  const wanted = state.wires.map((w) => w[0]).filter((n) => BOARDS[n]);
  for (const [name, b] of boards) {
    if (!wanted.includes(name)) {
      b.figure.remove();
      if (b.close) b.close();
      boards.delete(name);
    }
  }
  for (const name of Object.keys(BOARDS)) {
    if (!wanted.includes(name)) continue;
    let b = boards.get(name);
    if (!b) {
      b = DRAW[name]();
      b.figure = el('figure', { className: 'bench-board', 'data-board': name }, [
        el('figcaption', { text: BOARDS[name].title }), b.body,
      ]);
      boards.set(name, b);
    }
    const words = state.wires.find((w) => w[0] === name);
    b.figure.querySelector('figcaption').textContent = `${BOARDS[name].title} · ${words.slice(1).join(' ')}`;
    boardsBox.append(b.figure); // in the order of BOARDS
  }
  boardsBox.hidden = !boards.size;
  lastTime = -1;
  draw(true);
}

// --- chips -------------------------------------------------------------------

function buildChips() {
  chipsBox.textContent = '';
  chipCards = new Map();
  const names = Object.keys(state.chips);
  if (!names.length) chipsBox.append(el('p', { className: 'hint', text: 'No chip on the bench: add an 8255 or an 8253, or open an experiment.' }));
  for (const name of names) {
    const c = state.chips[name];
    const cells = {};
    const cell = (key) => (cells[key] = el('td'));
    let table;
    if (c.chip === '8255') {
      table = el('table', { className: 'bench-regs' }, [
        el('tr', {}, [el('th', { scope: 'row', text: 'Control' }), cell('control'), el('td', { className: 'hint', text: 'modes' }), cell('modes')]),
        ...['A', 'B', 'C'].map((p) => el('tr', {}, [el('th', { scope: 'row', text: `Port ${p}` }), cell(p), el('td', { className: 'hint', text: 'as' }), cell(p + 'dir')])),
      ]);
    } else {
      table = el('table', { className: 'bench-regs' }, [
        el('tr', {}, ['Counter', 'Mode', 'Count', 'Initial', 'OUT', 'GATE'].map((h) => el('th', { scope: 'col', text: h }))),
        ...[0, 1, 2].map((i) => el('tr', {}, [el('th', { scope: 'row', text: String(i) }),
          ...['mode', 'count', 'initial', 'out', 'gate'].map((k) => cell(k + i))])),
      ]);
    }
    const remove = el('button', { type: 'button', className: 'btn btn-ghost btn-sm', text: 'Remove', 'aria-label': `Remove ${name}` });
    remove.addEventListener('click', () => say(benchLine(`remove ${name}`), `${name} is off the bench.`));
    const clock = c.hz ? ` · ${(c.hz / 1e6).toLocaleString('en', { maximumFractionDigits: 6 })} MHz` : '';
    const card = el('section', { className: 'bench-chip', 'aria-label': name }, [
      el('div', { className: 'bench-chip-head' }, [el('span', { className: 'bench-chip-name', text: `${c.chip} at ${c.port}h${clock}` }), remove]),
      table,
    ]);
    chipsBox.append(card);
    chipCards.set(name, { cells, shown: '' });
  }
}

function drawChips() {
  for (const [name, card] of chipCards) {
    const c = state.chips[name];
    if (!c) continue;
    const json = JSON.stringify(c);
    if (json === card.shown) continue;
    card.shown = json;
    const t = card.cells;
    if (c.chip === '8255') {
      text(t.control, c.control + 'h');
      text(t.modes, `A ${c.modes.A}, B ${c.modes.B}`);
      for (const p of ['A', 'B', 'C']) text(t[p], c[p] + 'h');
      text(t.Adir, c.dirs.A);
      text(t.Bdir, c.dirs.B);
      text(t.Cdir, c.dirs.CL === c.dirs.CH ? c.dirs.CL : `PC0-3 ${c.dirs.CL}, PC4-7 ${c.dirs.CH}`);
    } else {
      c.counters.forEach((k, i) => {
        text(t['mode' + i], k.mode === null ? '–' : `${k.mode}${k.bcd ? ' BCD' : ''}`);
        text(t['count' + i], k.count);
        text(t['initial' + i], k.initial);
        text(t['out' + i], String(k.out));
        text(t['gate' + i], String(k.gate));
      });
    }
  }
}

// --- wiring ------------------------------------------------------------------

// A wire to a processor line or a GATE is undone at that input; any other
// at its second pin.
function inputEnd(words) {
  return words.find((w) => CPU_PINS.includes(w) && w !== 'SOD') || words.find((w) => /\.GATE\d$/.test(w)) || words[1];
}

function buildWires() {
  wiresList.textContent = '';
  for (const words of state.wires) {
    const board = BOARDS[words[0]] ? words[0] : PIN_TO_PIN;
    const given = board === PIN_TO_PIN ? words : words.slice(1);
    const slots = slotsOf(board, words);
    const selects = slots.map((slot, i) => {
      const d = BOARDS[board] && BOARDS[board].defaults;
      const value = given[i] !== undefined ? given[i] : (d && d[i]) || '';
      return pinSelect(`${board === PIN_TO_PIN ? 'Wire' : BOARDS[board].title}: ${slotName(board, i)}`, slotChoices(slot, pins), value);
    });
    const title = board === PIN_TO_PIN ? 'Wire' : BOARDS[board].title;
    if (board !== PIN_TO_PIN) {
      for (const s of selects) {
        s.addEventListener('change', () => {
          if (!say(benchLine(wireWords(board, selects)), `${title} rewired.`)) rebuild();
        });
      }
    } else {
      for (const s of selects) s.disabled = true;
    }
    const remove = el('button', { type: 'button', className: 'btn btn-ghost btn-sm', text: 'Remove', 'aria-label': `Remove the wire of ${title}` });
    remove.addEventListener('click', () => {
      say(benchLine(`unwire ${board === PIN_TO_PIN ? inputEnd(words) : board}`), `${title} unwired.`);
    });
    wiresList.append(el('li', { className: 'bench-wire' }, [el('span', { className: 'bench-wire-name', text: title }), ...selects, remove]));
  }
  if (!state.wires.length) wiresList.append(el('li', { className: 'hint', text: 'Nothing wired yet.' }));
}

function buildAddWire() {
  addForm.textContent = '';
  if (!Object.keys(state.chips).length) return;
  const wired = new Set(state.wires.map((w) => w[0]));
  const board = el('select', { className: 'prog-select', 'aria-label': 'Board to wire' });
  for (const name of Object.keys(BOARDS)) if (!wired.has(name)) board.append(el('option', { value: name, text: BOARDS[name].title }));
  board.append(el('option', { value: PIN_TO_PIN, text: 'A pin to a pin' }));
  const slotsBox = el('span', { className: 'bench-slots' });
  let selects = [];
  const fill = () => {
    slotsBox.textContent = '';
    const name = board.value;
    const d = BOARDS[name] && BOARDS[name].defaults;
    selects = slotsOf(name).map((slot, i) => {
      const choices = slotChoices(slot, pins);
      const first = (d && d[i]) || (slot.endsWith('?') ? '' : choices[Math.min(i, choices.length - 1)]);
      return pinSelect(`New wire: ${slotName(name, i)}`, choices, first);
    });
    slotsBox.append(...selects);
  };
  board.addEventListener('change', fill);
  fill();
  addForm.append(board, slotsBox, el('button', { type: 'submit', className: 'btn btn-sm', text: 'Connect' }));
  addForm.onsubmit = (ev) => {
    ev.preventDefault();
    const name = board.value;
    say(benchLine(wireWords(name, selects)), `${name === PIN_TO_PIN ? 'The pins are' : BOARDS[name].title + ' is'} wired.`);
  };
}

// --- drawing ---------------------------------------------------------------------

function frame() {
  if (!boards.size && !chipCards.size) return;
  const shown = benchShown();
  if (!shown && !boards.has('buzzer')) return;
  state = benchState();
  if (state) draw(shown);
}

function draw(shown) {
  const moving = state.time !== lastTime;
  lastTime = state.time;
  if (shown) {
    drawChips();
    for (const [name, b] of boards) if (state[name] !== undefined) b.update(state[name], moving);
  } else if (boards.has('buzzer')) {
    boards.get('buzzer').update(state.buzzer, moving);
  }
}

function lamp(attrs, label) {
  const c = sv('circle', { ...attrs, class: 'lamp ' + (attrs.class || ''), 'data-on': '0', role: 'img', 'aria-label': label + ': off' });
  c.lampName = label;
  return c;
}
function setLamp(c, on) {
  attr(c, 'data-on', on ? '1' : '0');
  attr(c, 'aria-label', `${c.lampName}: ${on ? 'lit' : 'off'}`);
}

const DRAW = {
  leds() {
    const svg = sv('svg', { viewBox: '0 0 168 34', class: 'bench-svg', role: 'group', 'aria-label': 'LEDs' });
    const lamps = [];
    for (let i = 7; i >= 0; i--) {
      const x = 12 + (7 - i) * 20.5;
      lamps[i] = lamp({ cx: x, cy: 12, r: 7, 'data-led': String(i), class: 'led' }, `LED ${i}`);
      svg.append(lamps[i], sv('text', { x, y: 31, 'aria-hidden': 'true' }, [String(i)]));
    }
    return { body: svg, update(v) { const n = parseInt(v, 16); lamps.forEach((l, i) => setLamp(l, (n >> i) & 1)); } };
  },

  switches() {
    const box = el('div', { className: 'bench-switches', role: 'group', 'aria-label': 'Switches' });
    const inputs = [];
    for (let i = 7; i >= 0; i--) {
      inputs[i] = el('input', { type: 'checkbox', 'aria-label': `Switch ${i}`, 'data-switch': String(i) });
      box.append(el('label', { className: 'bench-switch' }, [inputs[i], el('span', { 'aria-hidden': 'true', text: String(i) })]));
    }
    const value = el('output', { className: 'bench-value' });
    box.append(value);
    box.addEventListener('change', () => {
      const n = inputs.reduce((acc, inp, i) => acc | (inp.checked ? 1 << i : 0), 0);
      benchLine(`set switches ${hex2(n)}`);
    });
    return { body: box, update(v) {
      const n = parseInt(v, 16);
      inputs.forEach((inp, i) => { if (inp.checked !== !!((n >> i) & 1)) inp.checked = !!((n >> i) & 1); });
      text(value, v + 'h');
    } };
  },

  sevenseg() {
    const wrap = el('div', { className: 'bench-digits', role: 'group', 'aria-label': 'Seven-segment digits' });
    let digits = [];
    const build = (n) => {
      wrap.textContent = '';
      digits = [];
      for (let i = n - 1; i >= 0; i--) {
        const svg = svgBox(40, 66, `Digit ${i}: blank`);
        const segs = SEGMENTS.map((pts) => sv('polygon', { points: pts, class: 'seg', 'data-on': '0' }));
        segs.push(sv('circle', { cx: 35, cy: 58, r: 3, class: 'seg', 'data-on': '0' }));
        svg.append(...segs, sv('text', { x: 18, y: 66, 'aria-hidden': 'true' }, [String(i)]));
        digits[i] = { svg, segs, shown: -1, index: i };
        wrap.append(svg);
      }
    };
    return { body: wrap, update(v) {
      if (v.digits.length !== digits.length) build(v.digits.length);
      v.digits.forEach((d, i) => {
        const n = parseInt(d, 16);
        const g = digits[i];
        if (g.shown === n) return;
        g.shown = n;
        g.segs.forEach((s, b) => attr(s, 'data-on', (n >> b) & 1 ? '1' : '0'));
        const ch = FONT[n & 0x7f];
        attr(g.svg, 'aria-label', `Digit ${i}: ${ch === undefined ? 'segments ' + hex2(n) + 'h' : ch}${n & 0x80 ? ' and point' : ''}`);
      });
    } };
  },

  traffic() {
    const svg = sv('svg', { viewBox: '0 0 150 150', class: 'bench-svg bench-junction', role: 'group', 'aria-label': 'Traffic junction' });
    svg.append(sv('rect', { x: 55, y: 0, width: 40, height: 150, class: 'road' }), sv('rect', { x: 0, y: 55, width: 150, height: 40, class: 'road' }));
    for (const [t, x, y] of [['N', 75, 10], ['E', 142, 78], ['S', 75, 146], ['W', 8, 78]]) svg.append(sv('text', { x, y, 'aria-hidden': 'true' }, [t]));
    const heads = {};
    // Each road's signal head at its corner: red, amber, green, then the
    // pedestrians' lamp (green: walk, red: don't walk).
    const at = { N: [101, 8, 0, 1], E: [101, 101, 1, 0], S: [41, 101, 0, 1], W: [8, 41, 1, 0] };
    const full = { N: 'North', E: 'East', S: 'South', W: 'West' };
    for (const road of ['N', 'E', 'S', 'W']) {
      const [x, y, dx, dy] = at[road];
      const g = sv('g', { role: 'img', 'aria-label': full[road] });
      g.append(sv('rect', { x: x - 2, y: y - 2, width: dx ? 48 : 12, height: dy ? 48 : 12, rx: 3, class: 'head' }));
      const lamps = ['R', 'A', 'G', 'W'].map((k, i) => sv(k === 'W' ? 'rect' : 'circle', k === 'W'
        ? { x: x + dx * 34, y: y + dy * 34, width: 8, height: 8, class: 'lamp walk', 'data-on': '0' }
        : { cx: x + 4 + dx * 11 * i, cy: y + 4 + dy * 11 * i, r: 4.2, class: 'lamp ' + k.toLowerCase(), 'data-on': '0' }));
      for (const l of lamps) l.setAttribute('data-lamp', road + l.getAttribute('class').split(' ')[1][0].toUpperCase());
      g.append(...lamps);
      svg.append(g);
      heads[road] = { g, lamps, shown: null };
    }
    return { body: svg, update(v) {
      for (const road of ['N', 'E', 'S', 'W']) {
        const h = heads[road];
        const lit = v[road] || '';
        if (h.shown === lit) continue;
        h.shown = lit;
        h.lamps.forEach((l, i) => attr(l, 'data-on', lit.includes('RAGW'[i]) ? '1' : '0'));
        const colours = [['R', 'red'], ['A', 'amber'], ['G', 'green']].filter(([k]) => lit.includes(k)).map(([, c]) => c);
        attr(h.g, 'aria-label', `${full[road]}: ${colours.join(' and ') || 'dark'}; pedestrians: ${lit.includes('W') ? 'walk' : "don't walk"}`);
      }
    } };
  },

  stepper() {
    const svg = svgBox(120, 120, 'Stepper motor');
    svg.append(sv('circle', { cx: 60, cy: 60, r: 44, class: 'stator' }));
    const coils = ['A', 'B', 'C', 'D'].map((name, i) => {
      const a = (i * Math.PI) / 2;
      const x = 60 + Math.sin(a) * 44;
      const y = 60 - Math.cos(a) * 44;
      const c = sv('circle', { cx: x.toFixed(1), cy: y.toFixed(1), r: 9, class: 'lamp coil', 'data-on': '0' });
      svg.append(c, sv('text', { x: x.toFixed(1), y: (y + 3.5).toFixed(1), 'aria-hidden': 'true' }, [name]));
      return c;
    });
    const rotor = sv('g', {}, [sv('circle', { cx: 60, cy: 60, r: 24, class: 'rotor' }), sv('path', { d: 'M60 60 L60 34', class: 'pointer' })]);
    svg.append(rotor);
    const readout = el('output', { className: 'bench-value' });
    return { body: el('div', {}, [svg, readout]), update(v) {
      const n = parseInt(v.coils, 16);
      coils.forEach((c, i) => attr(c, 'data-on', (n >> i) & 1 ? '1' : '0'));
      attr(rotor, 'transform', `rotate(${v.angle} 60 60)`);
      const on = ['A', 'B', 'C', 'D'].filter((_, i) => (n >> i) & 1).join('') || 'none';
      const words = `${v.angle.toFixed(1)}°, ${v.steps} steps, coils ${on}`;
      text(readout, words);
      attr(svg, 'aria-label', `Stepper motor at ${words}`);
    } };
  },

  dac() {
    const scope = makeScope([{ name: 'dac', levels: 255 }]);
    const readout = el('output', { className: 'bench-value' });
    return { body: el('div', {}, [scope.body, readout]), update(v, moving) {
      const n = parseInt(v.value, 16);
      text(readout, `${v.value}h · ${volts(n)} · ${v.samples} samples`);
      scope.update(moving, `DAC output ${volts(n)}`);
    } };
  },

  scope() {
    let scope = null;
    const box = el('div');
    let names = '';
    return { body: box, update(v, moving) {
      const pinsNow = v.traces.map((t) => t.pin).join(' ');
      if (pinsNow !== names) {
        names = pinsNow;
        scope = makeScope(v.traces.map((t) => ({ name: t.pin, levels: 1 })));
        box.textContent = '';
        box.append(scope.body);
      }
      scope.update(moving, 'Scope: ' + v.traces.map((t) => `${t.pin} ${t.level ? 'high' : 'low'}`).join(', '));
    } };
  },

  adc() {
    const box = el('div', { className: 'bench-knobs', role: 'group', 'aria-label': 'ADC inputs' });
    const knobs = [];
    const outs = [];
    for (let i = 0; i < 8; i++) {
      const k = el('input', { type: 'range', min: '0', max: '255', step: '1', value: '0', 'aria-label': `ADC channel ${i}`, 'data-knob': String(i) });
      const o = el('output', { className: 'bench-value' });
      k.addEventListener('input', () => benchLine(`set knob ${i} ${hex2(Number(k.value))}`));
      knobs.push(k);
      outs.push(o);
      box.append(el('label', { className: 'bench-knob' }, [el('span', { text: `${i}`, 'aria-hidden': 'true' }), k, o]));
    }
    const readout = el('output', { className: 'bench-value' });
    return { body: el('div', {}, [box, readout]), update(v) {
      v.knobs.forEach((h, i) => {
        const n = parseInt(h, 16);
        if (document.activeElement !== knobs[i] && Number(knobs[i].value) !== n) knobs[i].value = String(n);
        text(outs[i], `${h}h ${volts(n)}`);
        knobs[i].parentElement.classList.toggle('on', i === v.channel);
      });
      text(readout, `Channel ${v.channel} · ${v.eoc ? 'converted' : 'converting'} · result ${v.value}h`);
    } };
  },

  keys() {
    const box = el('div', { className: 'bench-keys', role: 'group', 'aria-label': 'Key matrix' });
    const buttons = [];
    const down = (b, on) => {
      if ((b.getAttribute('aria-pressed') === 'true') === on) return;
      b.setAttribute('aria-pressed', String(on));
      benchLine(`set key ${b.dataset.row} ${b.dataset.col} ${on ? 1 : 0}`);
    };
    for (let r = 0; r < 4; r++) {
      for (let c = 0; c < 4; c++) {
        const b = el('button', { type: 'button', className: 'key-cap', 'data-row': String(r), 'data-col': String(c),
          'aria-pressed': 'false', 'aria-label': `Key ${(r * 4 + c).toString(16).toUpperCase()}, row ${r} column ${c}`, text: (r * 4 + c).toString(16).toUpperCase() });
        b.addEventListener('pointerdown', (ev) => { b.setPointerCapture(ev.pointerId); down(b, true); });
        for (const t of ['pointerup', 'pointercancel', 'lostpointercapture']) b.addEventListener(t, () => down(b, false));
        // Space and Enter hold the key; they are not the kit's NEXT here.
        b.addEventListener('keydown', (ev) => {
          if (ev.key !== ' ' && ev.key !== 'Enter') return;
          ev.preventDefault();
          ev.stopPropagation();
          if (!ev.repeat) down(b, true);
        });
        b.addEventListener('keyup', (ev) => { if (ev.key === ' ' || ev.key === 'Enter') down(b, false); });
        b.addEventListener('blur', () => down(b, false));
        buttons.push(b);
        box.append(b);
      }
    }
    return { body: box, update(v) {
      const held = new Set(v.down.map(([r, c]) => r * 4 + c));
      buttons.forEach((b, i) => b.classList.toggle('down', held.has(i)));
    } };
  },

  buzzer() {
    const svg = svgBox(60, 40, 'Buzzer: silent');
    svg.append(sv('path', { d: 'M8 15h8l10-9v28l-10-9H8z', class: 'speaker' }));
    const waves = sv('path', { d: 'M32 12q6 8 0 16M38 7q10 13 0 26', class: 'waves', 'data-on': '0' });
    svg.append(waves);
    const readout = el('output', { className: 'bench-value' });
    const tone = new Tone();
    // A page out of sight gets no frames to stop its tone.
    document.addEventListener('visibilitychange', () => { if (document.hidden) tone.play(0); });
    return { body: el('div', { className: 'bench-buzzer' }, [svg, readout]), close: () => tone.stop(), update(v, moving) {
      const hz = moving ? v.hz : 0;
      attr(waves, 'data-on', hz ? '1' : '0');
      const words = hz ? `${Math.round(hz)} Hz` : 'silent';
      text(readout, words + (hz && soundVolume() <= 0 ? ' (the sound is switched off)' : ''));
      attr(svg, 'aria-label', `Buzzer: ${words}`);
      tone.play(hz);
    } };
  },
};

// The segments a to g of a digit in a 40 by 66 box, as polygons.
const hseg = (x, y) => `${x},${y} ${x + 3},${y - 3} ${x + 19},${y - 3} ${x + 22},${y} ${x + 19},${y + 3} ${x + 3},${y + 3}`;
const vseg = (x, y) => `${x},${y} ${x + 3},${y + 3} ${x + 3},${y + 19} ${x},${y + 22} ${x - 3},${y + 19} ${x - 3},${y + 3}`;
const SEGMENTS = [hseg(6, 6), vseg(29, 7), vseg(29, 31), hseg(6, 54), vseg(5, 31), vseg(5, 7), hseg(6, 30)];
// What a screen reader is told a digit shows (common patterns only).
const FONT = { 0: 'blank', 0x3f: '0', 0x06: '1', 0x5b: '2', 0x4f: '3', 0x66: '4', 0x6d: '5', 0x7d: '6', 0x07: '7',
  0x7f: '8', 0x6f: '9', 0x77: 'A', 0x7c: 'b', 0x39: 'C', 0x5e: 'd', 0x79: 'E', 0x71: 'F', 0x40: '-' };

// --- the scope: traces against processor time ----------------------------------

const W = 300;
const H = 120;
const TIMEBASES = [0.05, 0.1, 0.2, 0.5, 1, 2, 5, 10, 20]; // ms a division, ten divisions

function makeScope(traces) {
  const svg = svgBox(W, H, 'Scope');
  svg.classList.add('bench-scope');
  let grid = '';
  for (let i = 1; i < 10; i++) grid += `M${(i * W) / 10} 0V${H}`;
  for (let i = 1; i < 4; i++) grid += `M0 ${(i * H) / 4}H${W}`;
  svg.append(sv('path', { d: grid, class: 'grid' }));
  const paths = traces.map((t, i) => {
    const p = sv('path', { class: `trace trace${i}` });
    svg.append(p);
    return p;
  });
  let msDiv = traces[0].levels > 1 ? 1 : 0.5;
  const base = el('select', { className: 'prog-select', 'aria-label': 'Time a division' });
  for (const t of TIMEBASES) base.append(el('option', { value: String(t), text: `${t} ms/div` }));
  base.value = String(msDiv);
  base.addEventListener('change', () => { msDiv = Number(base.value); redraw = true; });
  const legend = el('span', { className: 'hint', text: traces.length > 1 || traces[0].levels === 1 ? traces.map((t, i) => `${i + 1}: ${t.name}`).join('  ') : '' });
  let redraw = true;
  return {
    body: el('div', {}, [svg, el('div', { className: 'bench-scope-bar' }, [base, legend])]),
    update(moving, label) {
      attr(svg, 'aria-label', label);
      if (!moving && !redraw) return;
      redraw = false;
      const span = (msDiv * 10 * 3072000) / 1000; // T-states across the screen
      const got = JSON.parse(page.module.UTF8ToString(page.module._kit85_bench_scope(Math.max(0, state.time - 2 * span))));
      const byName = new Map(got.traces.map((t) => [t.name, t.points]));
      const first = byName.get(traces[0].name) || [];
      const t0 = trigger(first, traces[0].levels, got.time - span) ?? got.time - span;
      traces.forEach((t, i) => {
        const pts = byName.get(t.name) || [];
        const band = H / traces.length;
        const y = t.levels > 1 ? (v) => H - 4 - (v / 255) * (H - 8) : (v) => band * i + band - 6 - v * (band - 12);
        attr(paths[i], 'd', stepPath(pts, t0, span, y));
      });
    },
  };
}

// The first rising crossing of the middle level in the older half, so that
// a repeating wave stands still on the screen.
function trigger(points, levels, latest) {
  const mid = levels > 1 ? 128 : 1;
  for (let i = 1; i < points.length && points[i][0] <= latest; i++) {
    if (points[i - 1][1] < mid && points[i][1] >= mid) return points[i][0];
  }
  return null;
}

// The trace as a path of steps (a level holds until the next), at most a
// few commands a pixel column.
function stepPath(points, t0, span, y) {
  if (!points.length) return '';
  let i = 0;
  while (i + 1 < points.length && points[i + 1][0] <= t0) i++;
  let d = `M0 ${y(points[i][1]).toFixed(1)}`;
  let col = 0;
  let lo = Infinity;
  let hi = -Infinity;
  let last = points[i][1];
  const flush = () => {
    if (lo === Infinity) return;
    d += `H${col}V${y(lo).toFixed(1)}V${y(hi).toFixed(1)}V${y(last).toFixed(1)}`;
    lo = Infinity;
    hi = -Infinity;
  };
  for (i++; i < points.length; i++) {
    const x = Math.round(((points[i][0] - t0) / span) * W);
    if (x > W) break;
    if (x !== col) flush();
    col = x;
    const v = points[i][1];
    if (v < lo) lo = v;
    if (v > hi) hi = v;
    last = v;
  }
  flush();
  return d + `H${W}`;
}

// --- the buzzer's sound -----------------------------------------------------------

class Tone {
  constructor() {
    this.audio = null;
    this.broken = false;
  }

  play(hz) {
    const volume = soundVolume();
    const on = hz > 0 && volume > 0;
    if (!this.audio) {
      if (!on || this.broken) return;
      try {
        this.audio = new (window.AudioContext || window.webkitAudioContext)();
        this.osc = this.audio.createOscillator();
        this.gain = this.audio.createGain();
        this.osc.type = 'square';
        this.gain.gain.value = 0;
        this.osc.connect(this.gain).connect(this.audio.destination);
        this.osc.start();
      } catch (e) {
        this.broken = true;
        this.audio = null;
        return;
      }
    }
    const t = this.audio.currentTime;
    if (on) {
      if (this.audio.state === 'suspended') this.audio.resume().catch(() => {});
      this.osc.frequency.setTargetAtTime(Math.min(hz, 12000), t, 0.004);
    }
    this.gain.gain.setTargetAtTime(on ? 0.05 * volume : 0, t, 0.01);
  }

  stop() {
    if (this.audio) this.audio.close().catch(() => {});
    this.audio = null;
  }
}
