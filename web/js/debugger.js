// The Debug tab: step back and step over (buttons of the kit), run to an
// address, the breakpoints, the registers and flags (changed between
// steps), the stacks (the kit model's two, or the exact model's memory at
// SP) and one 256-byte page of memory in hex and ASCII, the cells that the
// last step, run or step back changed marked, each cell typed into in
// place. A tap on a row of the Memory tab's view or of the Program tab's
// listing sets or clears a breakpoint at its address; each such row marks
// its breakpoint and has two actions, the breakpoint switch and run to here. The kit owns all of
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
let drawnText = '';
let view = null;
const cells = [];
const ascii = [];
const regInputs = new Map();
let bpShown = '';
let memviewMarked = null;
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

// The page of memory, sixteen cells a row; where the width is short of
// that (a phone), eight a row, so that every cell is a finger's width and
// the page never scrolls sideways.
const NARROW_HEX = '(max-width: 599px)';
let hexCols = 16;

function buildHexview() {
  const table = $('#hexview');
  table.replaceChildren();
  cells.length = 0;
  ascii.length = 0;
  const head = el('tr', {}, [el('th', { scope: 'col', text: 'Addr' })]);
  for (let c = 0; c < hexCols; c++) head.append(el('th', { scope: 'col', text: c.toString(16).toUpperCase() }));
  head.append(el('th', { scope: 'col', text: 'ASCII' }));
  table.append(el('thead', {}, [head]));
  table.classList.toggle('hexview-narrow', hexCols < 16);
  const body = el('tbody');
  for (let r = 0; r < 256 / hexCols; r++) {
    const tr = el('tr');
    const th = el('th', { scope: 'row', className: 'hex-addr', text: hex4(pageAt + r * hexCols) });
    tr.append(th);
    for (let c = 0; c < hexCols; c++) {
      const i = r * hexCols + c;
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
  labelledPage = -1;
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
    // The kit puts "ACBD" at the bottom of its data stack when it starts:
    // a mark under the program's entries (a POP too many takes it), shown
    // as that rather than as a value the program pushed.
    const atBottom = v.MPstack.length === v.MPsize;
    const mark = atBottom && v.MPsize > 0 && v.MPstack[v.MPsize - 1] === 'ACBD';
    const pushed = v.MPsize - (mark ? 1 : 0);
    parts.push(el('p', { className: 'dbg-sub', text: `Data stack (PUSH, POP): ${pushed} pushed, top first` }));
    const entries = (mark ? v.MPstack.slice(0, -1) : v.MPstack).map((e) => el('li', { text: e }));
    if (mark) {
      entries.push(el('li', { className: 'dbg-stack-mark', title: 'The kit puts ACBD under the first entry when it starts' },
        [el('span', { text: 'ACBD' }), el('small', { text: " the kit's bottom-of-stack mark" })]));
    }
    parts.push(el('ol', { 'aria-label': 'Data stack' }, entries));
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
  $('#dbg-history').textContent = String(v.history);
  for (const name of REGS) setIfIdle(regInputs.get(name), v.regs[name]);
  for (const name of FLAGS) setIfIdle(regInputs.get(name), String(v.flags[name]));
  const changed = new Set(v.changed);
  const bps = new Set(v.breakpoints);
  for (let r = 0; r < 256 / hexCols; r++) {
    const th = $('#hexview').tBodies[0].rows[r].cells[0];
    const a = hex4(v.page + r * hexCols);
    if (th.textContent !== a) th.textContent = a;
    let text = '';
    for (let c = 0; c < hexCols; c++) {
      const i = r * hexCols + c;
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

// The row actions of the Memory tab's view and of the listing: a breakpoint
// switch (pressed while one is set at the row's address) and run to here.
function rowActs() {
  const box = el('span', { className: 'row-acts' });
  box.append(
    el('button', { type: 'button', className: 'row-act row-bp', 'data-act': 'bp', 'aria-pressed': 'false' }),
    el('button', { type: 'button', className: 'row-act row-run', 'data-act': 'runto' }),
  );
  return box;
}

function markRow(row, a, bps) {
  const on = bps.has(a);
  row.classList.toggle('bp', on);
  let acts = row.querySelector('.row-acts');
  if (!acts) {
    acts = rowActs();
    row.prepend(acts);
  }
  const [bp, run] = acts.children;
  const label = `Breakpoint at ${hex4(a)}`;
  if (bp.getAttribute('aria-label') !== label) {
    bp.setAttribute('aria-label', label);
    run.setAttribute('aria-label', `Run to ${hex4(a)}`);
    run.title = `Run to here (${hex4(a)}) in single step`;
  }
  bp.setAttribute('aria-pressed', on ? 'true' : 'false');
  bp.title = on ? `Clear the breakpoint at ${hex4(a)}` : `Set a breakpoint at ${hex4(a)}`;
}

const rowAddress = (row) => parseInt((row.querySelector('.mem-addr') || row).textContent, 16);

// The Memory tab's rows: the breakpoints marked on them.
function markMemview(bpList) {
  const rows = document.querySelectorAll('#memview .mem-row');
  if (!rows.length) return;
  let key = bpList.join(',');
  for (const row of rows) key += '|' + (row.querySelector('.mem-addr') || row).textContent;
  if (key === memviewMarked) return;
  memviewMarked = key;
  const bps = new Set(bpList);
  for (const row of rows) {
    const a = rowAddress(row);
    if (Number.isFinite(a)) markRow(row, a, bps);
  }
}

// The listing is plain text as the assembler gives it; its rows that put
// bytes at an address become rows of their own, marked and with actions.
const LISTED = /^([0-9A-F]{4})  [0-9A-F]{2}\b/;
let listingRows = [];
let listingMarked = null;

function splitListing() {
  const pre = $('#listing');
  const text = pre.textContent;
  listingRows = [];
  listingMarked = null;
  if (!text) return;
  const parts = [];
  for (const line of text.split(/(?<=\n)/)) {
    const m = LISTED.exec(line);
    if (!m) {
      parts.push(el('span', { className: 'lst-row' }, [el('span', { className: 'row-acts', 'aria-hidden': 'true' }), line]));
      continue;
    }
    const row = el('span', { className: 'lst-row', 'data-addr': String(parseInt(m[1], 16)) }, [line]);
    listingRows.push(row);
    parts.push(row);
  }
  pre.replaceChildren(...parts);
}

// The listing's rows marked with their breakpoints, and, while single
// stepping or stopped, the row of the instruction about to run
// (aria-current="step"), scrolled into the listing's view.
function markListing(bpList, pointer, running) {
  const pre = $('#listing');
  if (!pre) return;
  // A new listing is one text node again.
  if (pre.firstChild && pre.firstChild.nodeType === Node.TEXT_NODE) splitListing();
  const stepping = !running && !$('#singlerunpannel').hidden;
  const next = stepping ? pointer & 0xffff : -1;
  const key = bpList.join(',') + '@' + next;
  if (key === listingMarked) return;
  listingMarked = key;
  const bps = new Set(bpList);
  let current = null;
  for (const row of listingRows) {
    const a = Number(row.dataset.addr);
    markRow(row, a, bps);
    const here = a === next && current === null;
    if (here) current = row;
    if (here !== (row.getAttribute('aria-current') === 'step')) {
      if (here) row.setAttribute('aria-current', 'step');
      else row.removeAttribute('aria-current');
    }
  }
  if (current) {
    const box = pre.getBoundingClientRect();
    const r = current.getBoundingClientRect();
    if (r.top < box.top || r.bottom > box.bottom) pre.scrollTop += r.top - box.top - box.height / 3;
  }
}

// Only a row's own controls act: its switch sets or clears the
// breakpoint, its \u25B6 runs to it; a tap elsewhere on the row (scrolling,
// selecting its text) changes nothing.
function rowAction(ev, row, a) {
  const b = ev.target.closest('button[data-act]');
  if (!b) return;
  if (b.dataset.act === 'runto') command('runto', hex4(a));
  else command('toggle', hex4(a));
}

function update(force = false) {
  if (page.scene !== 'darkmode' || !api) return;
  const shown = (id) => $(id) && !$(id).hidden;
  const debugShown = shown('#pane-debug');
  const memShown = shown('#pane-memory');
  const progShown = shown('#pane-program');
  if (!debugShown && !memShown && !progShown && !force) return;
  const text = api.view(pageAt);
  if (text === 'null') return;
  if (text !== lastText) {
    lastText = text;
    view = JSON.parse(text);
    drawnText = '';
  }
  if ((debugShown || force) && drawnText !== text) {
    drawnText = text;
    draw(view);
  }
  if (memShown || force) markMemview(view.breakpoints);
  if (progShown || force) markListing(view.breakpoints, view.pointer, view.running);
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

export function initDebugger() {
  const m = page.module;
  api = {
    view: m.cwrap('kit85_debug_view', 'string', ['number']),
    run: m.cwrap('kit85_debug', 'number', ['string', 'string']),
  };
  const narrow = window.matchMedia(NARROW_HEX);
  hexCols = narrow.matches ? 8 : 16;
  buildHexview();
  narrow.addEventListener('change', (ev) => {
    hexCols = ev.matches ? 8 : 16;
    buildHexview();
    lastText = '';
    drawnText = '';
    update(true);
  });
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
      const a = rowAddress(row);
      if (Number.isFinite(a)) rowAction(ev, row, a);
    });
  }
  const listing = $('#listing');
  if (listing) {
    listing.addEventListener('click', (ev) => {
      const row = ev.target.closest('.lst-row[data-addr]');
      if (row) rowAction(ev, row, Number(row.dataset.addr));
    });
  }
  frameHooks.push(() => update());
}
