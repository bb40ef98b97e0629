// The reference pages: the kit's opcode table (exported by the kit) laid
// out as the five pages the kit switches between, and the finder that
// looks through them all.
import { page, $ } from './context.js';

// The processor model changed: the pages show the other instruction set.
export function rebuildReference() {
  for (const step of referenceSteps()) step();
}

// The tables are built in steps, one page a step, so that the loading
// screen can show the work as it goes.
export function referenceSteps() {
  let byGroup = null;
  const placed = new Set();
  const steps = [() => {
    const data = JSON.parse(page.kit.opcodes());
    byGroup = new Map(data.groups.map((g) => [g, []]));
    for (const op of data.opcodes) {
      if (!byGroup.has(op.group)) byGroup.set(op.group, []);
      byGroup.get(op.group).push(op);
    }
  }];
  for (const pg of document.querySelectorAll('.ref-page')) {
    steps.push(() => {
      pg.textContent = '';
      for (const g of pg.dataset.groups.split('|')) {
        if (!byGroup.has(g)) continue;
        placed.add(g);
        pg.appendChild(groupTable(g, byGroup.get(g)));
      }
    });
  }
  steps.push(() => {
    // A group that no page names goes on the last page of the four.
    for (const [g, ops] of byGroup) if (!placed.has(g) && ops.length) $('#code4').appendChild(groupTable(g, ops));
    refPageShown();
  });
  return steps;
}

function groupTable(name, ops) {
  const sec = document.createElement('section');
  sec.className = 'ref-group';
  const h = document.createElement('h2');
  h.textContent = `${name} · ${ops.length}`;
  sec.appendChild(h);
  const table = document.createElement('table');
  table.className = 'ref-table';
  const head = table.createTHead().insertRow();
  for (const t of ['Hex', 'Instruction', 'Bytes', 'What it does']) {
    const th = document.createElement('th');
    th.textContent = t;
    head.appendChild(th);
  }
  const body = table.createTBody();
  const sorted = ops.slice().sort((a, b) => a.mnemonic.localeCompare(b.mnemonic) || a.code.localeCompare(b.code));
  for (const op of sorted) {
    const tr = body.insertRow();
    tr.dataset.search = normalise(`${op.code} ${op.mnemonic} ${op.summary} ${wordsOf(op.mnemonic)}`);
    tr.dataset.code = op.code.toLowerCase();
    tr.dataset.mnemonic = normalise(op.mnemonic);
    tr.tabIndex = 0;
    tr.title = 'Its timing diagram';
    for (const [cls, text] of [['op', op.code], ['mn', op.mnemonic], ['by', String(op.bytes)], ['what', op.summary]]) {
      const td = tr.insertCell();
      td.className = cls;
      td.textContent = text;
    }
  }
  sec.appendChild(table);
  return sec;
}

// The page chips follow the page the kit shows.
export function refPageShown() {
  const map = { cod1: 'load1', code2: 'load2', cod3: 'load3', code4: 'load4', csm: 'loadcsm' };
  for (const [pg, op] of Object.entries(map)) {
    const chip = document.querySelector(`button[data-op="${op}"]`);
    const shown = !document.getElementById(pg).hidden;
    chip.classList.toggle('current', shown);
    chip.setAttribute('aria-pressed', shown ? 'true' : 'false');
  }
}

// Words a reader looks for that the terse summaries do not spell out, by
// the mnemonic's operation, so that "carry", "compare" or "increment"
// find their rows.
const WORDS = {
  MOV: 'move copy register', MVI: 'move immediate load data', LXI: 'load pair immediate 16-bit',
  LDA: 'load accumulator direct memory', STA: 'store accumulator direct memory',
  LHLD: 'load hl direct memory', SHLD: 'store hl direct memory',
  LDAX: 'load accumulator indirect memory', STAX: 'store accumulator indirect memory',
  XCHG: 'exchange swap de hl', ADD: 'add addition', ADC: 'add with carry addition',
  ADI: 'add immediate addition', ACI: 'add immediate with carry addition',
  SUB: 'subtract subtraction', SBB: 'subtract with borrow carry subtraction',
  SUI: 'subtract immediate subtraction', SBI: 'subtract immediate with borrow carry subtraction',
  INR: 'increment add one', DCR: 'decrement subtract one', INX: 'increment pair add one',
  DCX: 'decrement pair subtract one', DAD: 'double add 16-bit addition carry', DAA: 'decimal adjust bcd carry',
  ANA: 'and logical mask', ANI: 'and immediate logical mask', ORA: 'or logical', ORI: 'or immediate logical',
  XRA: 'exclusive or xor logical clear', XRI: 'exclusive or xor immediate logical',
  CMP: 'compare', CPI: 'compare immediate', CMA: 'complement invert not accumulator',
  CMC: 'complement carry flag', STC: 'set carry flag',
  RLC: 'rotate left carry', RRC: 'rotate right carry', RAL: 'rotate left through carry', RAR: 'rotate right through carry',
  JMP: 'jump branch goto', CALL: 'call subroutine', RET: 'return subroutine', RST: 'restart call',
  PCHL: 'jump to hl branch', SPHL: 'stack pointer from hl', XTHL: 'exchange top of stack hl',
  PUSH: 'push stack save', POP: 'pop stack restore', IN: 'input port read', OUT: 'output port write display',
  EI: 'enable interrupts', DI: 'disable interrupts', RIM: 'read interrupt mask serial',
  SIM: 'set interrupt mask serial', HLT: 'halt stop end', NOP: 'no operation nothing',
  PAUSE: 'pause wait delay kit', MARK: 'marker trace kit', PORT: 'preset input port kit',
};
// The condition of a conditional jump, call or return.
const CONDITIONS = {
  NZ: 'if not zero condition conditional', Z: 'if zero condition conditional',
  NC: 'if no carry not carry condition conditional', C: 'if carry condition conditional',
  PO: 'if parity odd condition conditional', PE: 'if parity even condition conditional',
  P: 'if plus positive sign condition conditional', M: 'if minus negative sign condition conditional',
};

function wordsOf(mnemonic) {
  const op = mnemonic.split(' ')[0];
  if (WORDS[op]) return WORDS[op];
  const kind = { J: 'jump branch', C: 'call subroutine', R: 'return subroutine' }[op[0]];
  const cond = CONDITIONS[op.slice(1)];
  return kind && cond ? `${kind} ${cond}` : '';
}

// A query or a mnemonic as the finder compares them: lower case, runs of
// blanks as one, no blanks around a comma ("MOV A , B" reads "mov a,b").
function normalise(text) {
  return text.toLowerCase().trim().replace(/\s+/g, ' ').replace(/ ?, ?/g, ',');
}

// How well a row matches, best first: 0 its opcode or its mnemonic (whole,
// or the operation alone), 1 the start of either, 2 a part of the
// mnemonic, 3 every word of the query in the summary or the row's words;
// -1 no match.
function rank(row, q, words) {
  const code = row.dataset.code;
  const mn = row.dataset.mnemonic;
  const op = mn.split(' ')[0];
  const bare = q.replace(/h$/, '');
  if (code === q || (/^[0-9a-f]{2}$/.test(bare) && code === bare) || mn === q || op === q) return 0;
  if (code.startsWith(q) || mn.startsWith(q)) return 1;
  if (mn.includes(q)) return 2;
  const text = row.dataset.search;
  if (words.every((w) => text.includes(w))) return 3;
  return -1;
}

// The finder looks through every page at once and lists the matches in
// place of the pages, the best first; clearing it shows the kit's current
// page again.
export function onFilter() {
  const q = normalise($('#ref-filter').value);
  let results = $('#ref-results');
  const pages = $('.ref-pages');
  if (!q) {
    if (results) results.remove();
    pages.hidden = false;
    return;
  }
  if (!results) {
    results = document.createElement('div');
    results.id = 'ref-results';
    results.className = 'ref-results';
    pages.after(results);
  }
  pages.hidden = true;
  results.textContent = '';
  const words = q.split(/[ ,]+/).filter(Boolean);
  const found = [];
  for (const tr of pages.querySelectorAll('tbody tr')) {
    const r = rank(tr, q, words);
    if (r >= 0) found.push([r, tr]);
  }
  found.sort((a, b) => a[0] - b[0] || a[1].dataset.code.localeCompare(b[1].dataset.code));
  if (found.length) {
    const table = document.createElement('table');
    table.className = 'ref-table';
    const body = table.createTBody();
    for (const [, tr] of found) body.appendChild(tr.cloneNode(true));
    results.appendChild(table);
  } else {
    const p = document.createElement('p');
    p.className = 'ref-empty';
    p.textContent = 'No opcode matches.';
    results.appendChild(p);
  }
}

export function clearFilter() {
  const f = $('#ref-filter');
  if (f.value) {
    f.value = '';
    onFilter();
  }
}
