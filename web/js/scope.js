// The processor's working on the page: the T-states and the time at
// 3.072 MHz beside the registers, the shadow 8085's switch and its notice
// (#diverged), and in the Debug tab the timing diagram of the instruction
// just stepped (#timing) and the working of the last flags
// (#flags-explain); the opcode reference's diagrams and the Program tab's
// delay calculator. All of it comes from the kit (kit85_scope and its
// siblings); this module only draws, and only when the kit's record
// changed.
import { page, $, frameHooks } from './context.js';
import { timingSvg, timingFrame } from './timing.js';

let api = null;
let shownVersion = -1;
let shownT = -1;
let shownModel = '';
let drawnVersion = -1;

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

const hex = (v, n) => v.toString(16).toUpperCase().padStart(n, '0');

function build() {
  // The T-states and the time, under the registers.
  const regs = $('.regs');
  const t = el('p', { id: 'tstates', className: 'tstates', 'aria-label': 'T-states of the run or stepping' });
  regs.after(t);
  const notice = el('div', { id: 'diverged', className: 'diverged', role: 'alert' }, [
    el('p', { id: 'diverged-what' }),
    el('button', { type: 'button', className: 'btn btn-sm', 'data-op': 'shadow-model', text: 'Switch to the Intel 8085 model' }),
  ]);
  notice.hidden = true;
  t.after(notice);
  notice.querySelector('button').addEventListener('click', () => {
    const m = $('#model');
    if (!m) return;
    m.value = '8085';
    m.dispatchEvent(new Event('change'));
  });

  // The shadow's switch, in the processor bar.
  const box = el('input', { type: 'checkbox', id: 'shadow' });
  const label = el('label', { className: 'cpu-field', title: 'Run an exact 8085 beside the kit\'s model and tell where they part' },
    [box, el('span', { className: 'cpu-label', text: 'Shadow 8085' })]);
  ($('#cpu-bar') || $('.deck')).append(label);
  box.addEventListener('change', () => {
    api.setShadow(box.checked ? 1 : 0);
    shownVersion = -1;
    drawnVersion = -1;
  });

  // The Debug tab: the bus and the flags.
  const pane = $('#pane-debug');
  const busSec = el('section', { className: 'dbg-sec scope-sec', 'aria-labelledby': 'timing-title' }, [
    el('h2', { id: 'timing-title', className: 'dbg-title', text: 'Bus: the last instruction' }),
    el('p', { id: 'timing-caption', className: 'hint', text: 'Step an instruction to see its machine cycles.' }),
  ]);
  const frame = timingFrame(timingSvg([], { id: 'timing' }));
  busSec.append(frame);
  const flagSec = el('section', { className: 'dbg-sec scope-sec', 'aria-labelledby': 'flags-explain-title' }, [
    el('h2', { id: 'flags-explain-title', className: 'dbg-title', text: 'Flags: the working' }),
    el('div', { id: 'flags-explain', className: 'flags-explain' }, [
      el('p', { className: 'hint', text: 'Step an instruction that sets flags to see how they came out.' }),
    ]),
  ]);
  const grid = pane.querySelector('.dbg-grid');
  (grid || pane.lastElementChild).after(busSec, flagSec);

  buildDelay();
  installReference();
}

function renderBus(bus) {
  const old = $('#timing');
  const caption = $('#timing-caption');
  if (!bus) {
    old.replaceWith(timingSvg([], { id: 'timing' }));
    caption.textContent = 'Step an instruction to see its machine cycles.';
    return;
  }
  old.replaceWith(timingSvg(bus.cycles, { id: 'timing' }));
  const total = bus.cycles.reduce((s, c) => s + c.t, 0);
  const how = bus.interrupt ? 'an interrupt taken' : `${bus.mnemonic} at ${hex(bus.at, 4)}h`;
  const cond = bus.taken ? ', condition held' : '';
  const ownStack = bus.cycles.some((c) => (c.k === 'MR' || c.k === 'MW') && c.a < 0);
  caption.textContent = `${how}${cond}: ${bus.cycles.map((c) => c.k).join(' ')}, ${total} T-states` +
    (ownStack ? '; the kit\'s own stack has no address on the bus' : '');
}

function renderFlags(w) {
  const box = $('#flags-explain');
  box.textContent = '';
  if (!w) {
    box.append(el('p', { className: 'hint', text: 'Step an instruction that sets flags to see how they came out.' }));
    return;
  }
  box.append(el('p', { className: 'fx-head', text: `${w.instr} at ${hex(w.at, 4)}h` + (w.model === 'kit' ? ', the kit\'s model' : '') }));
  if (w.rows.length) {
    const t = el('table', { className: 'fx-bits' });
    for (const [name, bits, h] of w.rows) {
      const tr = t.insertRow();
      tr.dataset.row = name;
      for (const [cls, text] of [['fx-name', name], ['fx-bin', bits], ['fx-hex', h]]) {
        const td = tr.insertCell();
        td.className = cls;
        td.textContent = text;
      }
    }
    box.append(t);
  }
  if (w.steps.length) box.append(el('ol', { className: 'fx-steps' }, w.steps.map((s) => el('li', { text: s }))));
  const ft = el('table', { className: 'fx-flags' });
  const head = ft.createTHead().insertRow();
  const cols = w.model === 'kit' ? ['Flag', 'Kit', 'The kit\'s rule', '8085', 'An 8085'] : ['Flag', 'Value', 'Why'];
  for (const c of cols) head.append(el('th', { text: c }));
  const body = ft.createTBody();
  for (const f of w.flags) {
    const tr = body.insertRow();
    tr.dataset.flag = f.flag;
    if (f.kept) tr.dataset.kept = '1';
    const cells = [f.flag, String(f.value), f.rule];
    if (w.model === 'kit') cells.push(String(f.i8085), f.rule8085);
    cells.forEach((text, i) => {
      const td = tr.insertCell();
      td.textContent = text;
      if (w.model === 'kit' && i === 3 && f.i8085 !== f.value) td.className = 'fx-differs';
    });
  }
  box.append(ft);
}

function renderDiverged(s) {
  const box = $('#diverged');
  const d = s.shadow && s.model === 'kit' ? s.diverged : null;
  box.hidden = !d;
  $('#diverged-what').textContent = d ? `The shadow 8085 parted from the kit's model. ${d.what}.` : '';
  const sw = $('#shadow');
  if (sw) {
    sw.checked = s.shadow;
    sw.parentElement.hidden = s.model !== 'kit';
  }
}

function tick() {
  const cycles = api.tstates();
  if (cycles !== shownT) {
    shownT = cycles;
    const ms = cycles / 3072;
    $('#tstates').textContent = `T-states ${cycles} · ${ms < 1 ? (ms * 1000).toFixed(1) + ' µs' : ms.toFixed(3) + ' ms'} at 3.072 MHz`;
  }
  // The Debug tab's drawings wait while the tab is hidden (a run of the
  // 8085 model changes them every frame); the shadow's notice does not.
  const v = api.version();
  const model = $('#model') ? $('#model').value : '';
  const debugShown = !$('#pane-debug').hidden;
  if (v === shownVersion && model === shownModel && (drawnVersion === v || !debugShown)) return;
  const s = JSON.parse(api.scope());
  if (!s) return;
  if (v !== shownVersion || model !== shownModel) renderDiverged(s);
  shownVersion = v;
  shownModel = model;
  if (debugShown) {
    drawnVersion = v;
    renderBus(s.bus);
    renderFlags(s.flags);
  }
}

// The opcode reference: a tap on an instruction's row opens its timing
// diagram under it (both sequences of a conditional one), a second tap
// closes it.
function installReference() {
  const open = (tr) => {
    const next = tr.nextElementSibling;
    if (next && next.classList.contains('ref-timing')) {
      next.remove();
      return;
    }
    const code = parseInt(tr.dataset.code, 16);
    const row = document.createElement('tr');
    row.className = 'ref-timing';
    const td = row.insertCell();
    td.colSpan = tr.cells.length;
    const plain = JSON.parse(api.cyclesOf(code, 0));
    const taken = JSON.parse(api.cyclesOf(code, 1));
    const same = JSON.stringify(plain) === JSON.stringify(taken);
    const sequences = same ? [['', plain]] : [['Condition fails: ', plain], ['Condition holds: ', taken]];
    const answer = JSON.parse(api.cyclesOf(code, 2));
    if (answer.length && answer[0].k === 'INA') sequences.push(['In answer to INTA (an interrupting device supplies it): ', answer]);
    for (const [what, cycles] of sequences) {
      const total = cycles.reduce((s, c) => s + c.t, 0);
      td.append(el('p', { className: 'hint', text: `${what}${cycles.map((c) => c.k).join(' ')}, ${total} T-states` }));
      td.append(timingFrame(timingSvg(cycles)));
    }
    tr.after(row);
  };
  const pane = $('#pane-ref');
  pane.addEventListener('click', (ev) => {
    const tr = ev.target.closest('tbody tr[data-code]');
    if (tr) open(tr);
  });
  pane.addEventListener('keydown', (ev) => {
    if (ev.key !== 'Enter' && ev.key !== ' ') return;
    const tr = ev.target.closest('tbody tr[data-code]');
    if (!tr) return;
    ev.preventDefault();
    open(tr);
  });
}

// The delay calculator, under the Program tab's listing: a loop as two
// addresses of the listing, and the delay wanted.
function buildDelay() {
  const listing = $('#listing');
  if (!listing) return;
  const input = (id, value, label, size = 4) =>
    el('label', { className: 'dbg-field' }, [label, el('input', { id, className: 'addr-input', value, maxlength: String(size), autocomplete: 'off', spellcheck: 'false' })]);
  const form = el('form', { className: 'delay-form' }, [
    input('delay-from', '2002', 'Loop from '),
    input('delay-to', '2003', ' to '),
    input('delay-ms', '1', ' wanted ms ', 9),
    el('button', { type: 'submit', className: 'btn btn-ghost btn-sm', text: 'Work out' }),
  ]);
  const out = el('div', { id: 'delay-out', className: 'delay-out', role: 'status' });
  const box = el('details', { id: 'delay-calc', className: 'prog-more' }, [
    el('summary', { text: 'Delay calculator' }),
    el('p', { className: 'hint', text: 'The first address of the loop and the address of the jump that closes it, from the listing; the closing jump counts as taken but on the last pass.' }),
    form, out,
  ]);
  listing.after(box);
  form.addEventListener('submit', (ev) => {
    ev.preventDefault();
    const from = $('#delay-from').value.trim().toUpperCase();
    const to = $('#delay-to').value.trim().toUpperCase();
    const ms = parseFloat($('#delay-ms').value);
    out.textContent = '';
    if (!/^[0-9A-F]{1,4}$/.test(from) || !/^[0-9A-F]{1,4}$/.test(to)) {
      out.append(el('p', { text: 'Two addresses of up to four hexadecimal digits.' }));
      return;
    }
    const r = JSON.parse(api.delay(parseInt(from, 16), parseInt(to, 16), Number.isFinite(ms) ? ms : 0));
    if (!r || r.error) {
      out.append(el('p', { text: r ? r.error : 'The kit is not ready.' }));
      return;
    }
    out.append(el('ul', { className: 'delay-list' }, r.instructions.map((i) => el('li', { text: `${hex(i.at, 4)}  ${i.text}  ${i.t} T` }))));
    out.append(el('p', { text: `A pass: ${r.pass} T-states, ${r.passUs} µs at 3.072 MHz; the last pass ${r.last} T-states as it falls through.` }));
    if (r.counter && r.setup) out.append(el('p', { text: `Setup: ${r.setup} T-states loading ${r.counter}.` }));
    if (r.count !== null) {
      out.append(el('p', { className: 'delay-count', text: `Count for ${r.wantedMs} ms: ${r.count}${r.fits ? '' : ' (the most one register holds)'}, giving ${r.totalT} T-states, ${r.totalMs} ms.` }));
      if (r.nested) {
        out.append(el('p', { className: 'delay-nested', text: `Two registers: outer count ${r.nested.outer}, inner count ${r.nested.inner} (MVI outer; MVI inner; the loop; DCR outer; JNZ), giving ${r.nested.totalT} T-states, ${r.nested.totalMs} ms.` }));
      }
    }
  });
}

export function installScope() {
  const m = page.module;
  api = {
    version: m.cwrap('kit85_scope_version', 'number', []),
    scope: m.cwrap('kit85_scope', 'string', []),
    cyclesOf: m.cwrap('kit85_cycles_of', 'string', ['number', 'number']),
    setShadow: m.cwrap('kit85_set_shadow', 'number', ['number']),
    tstates: m.cwrap('kit85_tstates', 'number', []),
    delay: m.cwrap('kit85_delay', 'string', ['number', 'number', 'number']),
  };
  build();
  frameHooks.push(tick);
  tick();
}
