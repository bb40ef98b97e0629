// The processor bar: the model control (the kit's own model or the exact
// Intel 8085), the speed control (ten instructions a frame, the real
// 3.072 MHz, or as fast as the frame allows), the exact model's stack
// pointer, the input-port panel whose values IN reads, and the exact
// model's interrupt buttons (TRAP, RST 7.5, 6.5, 5.5). The model and
// the speed are settings the kit keeps in its store; the bar only shows
// them and reports changes.
import { page, $ } from './context.js';
import { rebuildReference } from './reference.js';

let api = null;
let shown = { model: '', speed: '', SP: undefined };

function el(tag, props = {}, children = []) {
  const e = document.createElement(tag);
  for (const [k, v] of Object.entries(props)) {
    if (k === 'text') e.textContent = v;
    else if (k in e && k !== 'list') e[k] = v;
    else e.setAttribute(k, v);
  }
  for (const c of children) e.append(c);
  return e;
}

function select(id, label, options) {
  const s = el('select', { id, className: 'cpu-select' });
  for (const [value, text] of options) s.append(el('option', { value, text }));
  return el('label', { className: 'cpu-field' }, [el('span', { className: 'cpu-label', text: label }), s]);
}

function build() {
  const bar = el('div', { id: 'cpu-bar', className: 'cpu-bar', role: 'group', 'aria-label': 'Processor' }, [
    // Each choice says what it means: the kit's speed is ten instructions
    // a frame, the page's frames coming 60 times a second on most screens.
    select('model', 'Model', [['kit', "Kit: the trainer's own processor"], ['8085', '8085: an exact Intel 8085']]),
    select('speed', 'Speed', [['kit', 'Kit: 600 instructions a second'], ['real', 'Real: an 8085 at 3.072 MHz'],
      ['max', 'Max: as fast as this device can']]),
    el('span', { id: 'sp-box', className: 'cpu-field cpu-sp', hidden: true }, [
      el('span', { className: 'cpu-label', text: 'SP' }),
      el('output', { id: 'SPe', className: 'cpu-sp-val' }),
    ]),
  ]);
  const hex2 = { maxLength: 2, size: 2, inputMode: 'text', autocomplete: 'off', spellcheck: false, pattern: '[0-9A-Fa-f]{1,2}' };
  const ports = el('form', { id: 'inport-panel', className: 'cpu-ports', 'aria-label': 'Input ports' }, [
    el('span', { className: 'cpu-label', text: 'IN port' }),
    el('input', { id: 'inport-port', ...hex2, 'aria-label': 'Input port (hex)', placeholder: '00' }),
    el('span', { className: 'cpu-label', text: 'reads' }),
    el('input', { id: 'inport-value', ...hex2, 'aria-label': 'Value the port reads (hex)', placeholder: '00' }),
    el('button', { type: 'submit', className: 'btn btn-ghost cpu-set', text: 'Set' }),
    el('output', { id: 'inport-status', className: 'cpu-status', 'aria-live': 'polite' }),
  ]);
  const irq = el('div', { id: 'interrupts', className: 'cpu-irq', role: 'group', 'aria-label': 'Interrupts', hidden: true }, [
    el('span', { className: 'cpu-label', text: 'Interrupt' }),
    ...[['TRAP', 'TRAP'], ['7.5', 'RST 7.5'], ['6.5', 'RST 6.5'], ['5.5', 'RST 5.5']].map(([line, text]) =>
      el('button', { type: 'button', className: 'btn btn-ghost cpu-set', text, 'data-interrupt': line,
        title: line === 'TRAP' ? 'TRAP: taken at once, to 0024h' : `RST ${line}: taken when EI and SIM allow it` })),
  ]);
  irq.addEventListener('click', (ev) => {
    const b = ev.target.closest('button[data-interrupt]');
    if (b) api.interrupt(b.dataset.interrupt);
  });
  const wrap = el('div', { className: 'cpu-wrap' }, [bar, ports, irq]);
  const deck = $('.deck');
  deck.insertBefore(wrap, deck.firstChild);

  $('#model').addEventListener('change', (ev) => {
    if (api.setModel(ev.target.value)) rebuildReference();
    refresh();
  });
  $('#speed').addEventListener('change', (ev) => {
    api.setSpeed(ev.target.value);
    refresh();
  });
  ports.addEventListener('submit', (ev) => {
    ev.preventDefault();
    const p = $('#inport-port').value.trim().toUpperCase();
    const v = $('#inport-value').value.trim().toUpperCase();
    const ok = /^[0-9A-F]{1,2}$/.test(p) && /^[0-9A-F]{1,2}$/.test(v) && api.setInport(parseInt(p, 16), v);
    $('#inport-status').textContent = ok
      ? `IN ${p.padStart(2, '0')}h reads ${v.padStart(2, '0')}h`
      : 'A port and a value of one or two hex digits';
  });
}

// Brings the controls in line with the kit: once a frame, touching the
// page only when something changed.
function refresh() {
  const text = api.get();
  if (text === 'null') return;
  const s = JSON.parse(text);
  if (s.model !== shown.model) {
    shown.model = s.model;
    $('#model').value = s.model;
    $('#sp-box').hidden = s.model !== '8085';
    $('#interrupts').hidden = s.model !== '8085';
  }
  if (s.speed !== shown.speed) {
    shown.speed = s.speed;
    const sel = $('#speed');
    // A count of instructions a frame comes from a script's store only.
    if (![...sel.options].some((o) => o.value === s.speed)) sel.append(el('option', { value: s.speed, text: `${s.speed} instructions a frame` }));
    sel.value = s.speed;
  }
  if (s.SP !== shown.SP) {
    shown.SP = s.SP;
    $('#SPe').textContent = s.SP === null ? '' : s.SP.toString(16).toUpperCase().padStart(4, '0');
  }
}

function tick() {
  if (!page.running) return;
  requestAnimationFrame(tick);
  refresh();
}

// The model and the speed selected now, as "8085-real".
export function processorNow() {
  if (!api) return 'kit-kit';
  const s = JSON.parse(api.get());
  return s ? `${s.model}-${s.speed}` : 'kit-kit';
}

// Selects a model and a speed as the bar's controls would (an example
// written for the exact 8085 at its real speed); either may be omitted.
export function chooseProcessor(model, speed) {
  if (!api) return;
  if (model && api.setModel(model)) rebuildReference();
  if (speed) api.setSpeed(speed);
  refresh();
}

export function installProcessor() {
  const m = page.module;
  api = {
    get: m.cwrap('kit85_processor', 'string', []),
    setModel: m.cwrap('kit85_set_model', 'number', ['string']),
    setSpeed: m.cwrap('kit85_set_speed', 'number', ['string']),
    setInport: m.cwrap('kit85_set_inport', 'number', ['number', 'string']),
    interrupt: m.cwrap('kit85_interrupt', 'number', ['string']),
  };
  build();
  requestAnimationFrame(tick);
}
