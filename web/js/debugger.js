// The Debug tab: step back and step over (buttons of the kit), run to an
// address, the breakpoints, the registers and flags (changed between
// steps), the stacks (the kit model's two, or the exact model's memory at
// SP) and one 256-byte page of memory in hex and ASCII, the cells that the
// last step, run or step back changed marked, each cell typed into in
// place. A tap on a row of the Memory tab's view or of the Program tab's
// listing sets or clears a breakpoint at its address. The kit owns all of
// it; this module draws the debugger's view (kit85_debug_view) and sends
// its commands (kit85_debug).
import { page, $, pageOps, frameHooks } from './context.js';
import { apply } from './changes.js';

const REGS = ['A', 'B', 'C', 'D', 'E', 'H', 'L'];
const FLAGS = ['S', 'Z', 'AC', 'P', 'CY'];
const hex2 = (v) => v.toString(16).toUpperCase().padStart(2, '0');
const hex4 = (v) => v.toString(16).toUpperCase().padStart(4, '0');

let api = null;
let pageAt = 0x2000;
let lastText = '';
let view = null;
const cells = [];
const ascii = [];
const regInputs = new Map();
let bpShown = '';
let memviewMarked = '';
let labelledPage = 0x2000;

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

// A command of the debugger, then the page brought up to date at once.
function command(op, arg = '') {
  const ok = api.run(op, String(arg)) === 1;
  apply();
  lastText = '';
  update(true);
  return ok;
}

function buildHexview() {
  const table = $('#hexview');
  const head = el('tr', {}, [el('th', { scope: 'col', text: 'Addr' })]);
  for (let c = 0; c < 16; c++) head.append(el('th', { scope: 'col', text: c.toString(16).toUpperCase() }));
  head.append(el('th', { scope: 'col', text: 'ASCII' }));
  table.append(el('thead', {}, [head]));
  const body = el('tbody');
  for (let r = 0; r < 16; r++) {
    const tr = el('tr');
    const th = el('th', { scope: 'row', className: 'hex-addr', text: hex4(pageAt + r * 16) });
    tr.append(th);
    for (let c = 0; c < 16; c++) {
      const i = r * 16 + c;
      const input = el('input', {
        maxlength: '2', autocomplete: 'off', spellcheck: 'false', autocapitalize: 'characters', 'data-offset': String(i),
        'aria-label': `Cell ${hex4(pageAt + i)}`,
      });
      input.addEventListener('change', () => {
        const v = input.value.trim();
        if (!command('poke', `${hex4(pageAt + i)}=${v}`)) input.value = view ? view.cells[i] : '';
      });
      input.addEventListener('keydown', (ev) => {
        if (ev.key === 'Enter') input.blur();
      });
      cells[i] = input;
      tr.append(el('td', {}, [input]));
    }
    const a = el('td', { className: 'ascii' });
    ascii[r] = a;
    tr.append(a);
    body.append(tr);
  }
  table.append(body);
}

function buildRegs() {
  const box = $('#dbg-regs');
  for (const name of [...REGS, ...FLAGS]) {
    const input = el('input', {
      maxlength: FLAGS.includes(name) ? '1' : '2', autocomplete: 'off', spellcheck: 'false',
      autocapitalize: 'characters', 'aria-label': FLAGS.includes(name) ? `Flag ${name}` : `Register ${name}`,
      'data-reg': name,
    });
    input.addEventListener('change', () => {
      const ok = command('setreg', `${name}=${input.value.trim()}`);
      input.setAttribute('aria-invalid', ok ? 'false' : 'true');
    });
    input.addEventListener('keydown', (ev) => {
      if (ev.key === 'Enter') input.blur();
    });
    regInputs.set(name, input);
    box.append(el('label', { className: 'dbg-reg' }, [el('span', { text: name }), input]));
  }
}

function setIfIdle(input, text) {
  if (document.activeElement === input || input.value === text) return;
  input.value = text;
}

function drawStack(v) {
  const box = $('#dbg-stack');
  const parts = [];
  if (v.model === '8085') {
    parts.push(el('p', { className: 'dbg-sub', text: `SP ${hex4(v.SP)}, memory from SP up` }));
    parts.push(el('ol', { 'aria-label': 'Stack in memory' }, v.stack.map((w) => el('li', { text: `${hex4(w.at)}  ${w.word}` }))));
  } else {
    parts.push(el('p', { className: 'dbg-sub', text: `Data stack (PUSH, POP): ${v.MPsize}, top first` }));
    parts.push(el('ol', { 'aria-label': 'Data stack' }, v.MPstack.map((e) => el('li', { text: e }))));
    parts.push(el('p', { className: 'dbg-sub', text: `Return addresses (CALL, RET): ${v.retsize}, top first` }));
    parts.push(el('ol', { 'aria-label': 'Return-address stack' }, v.tem_pnt.map((a) => el('li', { text: hex4(a) }))));
  }
  box.replaceChildren(...parts);
}

function drawBreakpoints(v) {
  const key = v.breakpoints.join(',');
  if (key === bpShown) return;
  bpShown = key;
  $('#dbg-bps').replaceChildren(...v.breakpoints.map((a) => el('li', {}, [
    el('button', { type: 'button', className: 'btn btn-ghost btn-sm', 'data-bp': String(a), 'aria-label': `Clear the breakpoint at ${hex4(a)}`, text: `${hex4(a)} \u2715` }),
  ])));
}

function draw(v) {
  view = v;
  $('#dbg-history').textContent = String(v.history);
  for (const name of REGS) setIfIdle(regInputs.get(name), v.regs[name]);
  for (const name of FLAGS) setIfIdle(regInputs.get(name), String(v.flags[name]));
  const changed = new Set(v.changed);
  const bps = new Set(v.breakpoints);
  for (let r = 0; r < 16; r++) {
    const th = $('#hexview').tBodies[0].rows[r].cells[0];
    const a = hex4(v.page + r * 16);
    if (th.textContent !== a) th.textContent = a;
    let text = '';
    for (let c = 0; c < 16; c++) {
      const i = r * 16 + c;
      const input = cells[i];
      const addr = v.page + i;
      setIfIdle(input, v.cells[i]);
      if (labelledPage !== v.page) input.setAttribute('aria-label', `Cell ${hex4(addr)}`);
      input.classList.toggle('changed', changed.has(i));
      input.classList.toggle('pc', addr === v.pointer);
      input.classList.toggle('bp', bps.has(addr));
      const b = parseInt(v.cells[i], 16);
      text += b >= 0x20 && b < 0x7f ? String.fromCharCode(b) : '.';
    }
    if (ascii[r].textContent !== text) ascii[r].textContent = text;
  }
  labelledPage = v.page;
  drawStack(v);
  drawBreakpoints(v);
}

// The Memory tab's rows: the breakpoints marked on them.
function markMemview(v) {
  const rows = document.querySelectorAll('#memview .mem-row');
  if (!rows.length) return;
  const bps = new Set(v.breakpoints);
  let key = v.breakpoints.join(',');
  for (const row of rows) key += '|' + (row.querySelector('.mem-addr') || row).textContent;
  if (key === memviewMarked) return;
  memviewMarked = key;
  for (const row of rows) {
    const a = parseInt((row.querySelector('.mem-addr') || row).textContent, 16);
    const on = bps.has(a);
    row.classList.toggle('bp', on);
    row.title = on ? 'Breakpoint: tap to clear' : 'Tap to set a breakpoint';
  }
}

function update(force = false) {
  if (page.scene !== 'darkmode' || !api) return;
  const debugShown = !$('#pane-debug').hidden;
  const memShown = $('#pane-memory') && !$('#pane-memory').hidden;
  if (!debugShown && !memShown && !force) return;
  const text = api.view(pageAt);
  if (text === lastText || text === 'null') return;
  lastText = text;
  const v = JSON.parse(text);
  if (debugShown || force) draw(v);
  markMemview(v);
}

function readAddress(input) {
  const v = input.value.trim().toUpperCase();
  const ok = /^[0-9A-F]{1,4}$/.test(v);
  input.setAttribute('aria-invalid', ok ? 'false' : 'true');
  return ok ? parseInt(v, 16) : null;
}

function showPage(at) {
  pageAt = ((at % 0x10000) + 0x10000) % 0x10000 & 0xff00;
  $('#hexview-at').value = hex4(pageAt);
  $('#hexview-at').setAttribute('aria-invalid', 'false');
  lastText = '';
  update(true);
}

// The address of the row of the listing at a point: the listing is plain
// text, one statement a line, its address first.
function listingAddressAt(ev) {
  const pre = $('#listing');
  let node = null;
  let offset = 0;
  if (document.caretRangeFromPoint) {
    const r = document.caretRangeFromPoint(ev.clientX, ev.clientY);
    if (r) ({ startContainer: node, startOffset: offset } = r);
  } else if (document.caretPositionFromPoint) {
    const p = document.caretPositionFromPoint(ev.clientX, ev.clientY);
    if (p) ({ offsetNode: node, offset } = p);
  }
  if (!node || !pre.contains(node)) return null;
  const text = pre.textContent;
  let at = 0;
  for (const n of pre.childNodes) {
    if (n === node || n.contains(node)) break;
    at += n.textContent.length;
  }
  at += offset;
  const start = text.lastIndexOf('\n', at - 1) + 1;
  const end = text.indexOf('\n', at);
  const line = text.slice(start, end < 0 ? text.length : end);
  const m = /^\s*([0-9A-Fa-f]{4})\b/.exec(line);
  return m ? parseInt(m[1], 16) : null;
}

export function initDebugger() {
  const m = page.module;
  api = {
    view: m.cwrap('kit85_debug_view', 'string', ['number']),
    run: m.cwrap('kit85_debug', 'number', ['string', 'string']),
  };
  buildHexview();
  buildRegs();
  pageOps.set('dbg-runto', () => {
    const a = readAddress($('#dbg-runto'));
    if (a !== null) command('runto', hex4(a));
  });
  pageOps.set('dbg-toggle', () => {
    const a = readAddress($('#dbg-bp-addr'));
    if (a !== null) command('toggle', hex4(a));
  });
  pageOps.set('hexview-prev', () => showPage(pageAt - 0x100));
  pageOps.set('hexview-next', () => showPage(pageAt + 0x100));
  pageOps.set('hexview-pc', () => showPage(view ? view.pointer & 0xffff : pageAt));
  $('#hexview-at').addEventListener('input', (ev) => {
    const a = readAddress(ev.target);
    if (a === null) return;
    pageAt = a & 0xff00;
    lastText = '';
    update(true);
  });
  for (const id of ['#dbg-runto', '#dbg-bp-addr']) {
    $(id).addEventListener('keydown', (ev) => {
      if (ev.key !== 'Enter') return;
      ev.preventDefault();
      pageOps.get(id === '#dbg-runto' ? 'dbg-runto' : 'dbg-toggle')();
    });
  }
  $('#dbg-bps').addEventListener('click', (ev) => {
    const b = ev.target.closest('button[data-bp]');
    if (b) command('unbreak', hex4(Number(b.dataset.bp)));
  });
  const memview = $('#memview');
  if (memview) {
    memview.addEventListener('click', (ev) => {
      const row = ev.target.closest('.mem-row');
      if (!row) return;
      const a = parseInt((row.querySelector('.mem-addr') || row).textContent, 16);
      if (Number.isFinite(a)) command('toggle', hex4(a));
    });
  }
  const listing = $('#listing');
  if (listing) {
    listing.addEventListener('click', (ev) => {
      if (String(window.getSelection && window.getSelection()).length > 0) return;  // selecting text
      const a = listingAddressAt(ev);
      if (a !== null) command('toggle', hex4(a));
    });
  }
  frameHooks.push(() => update());
}
