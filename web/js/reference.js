// The reference pages: the kit's opcode table (exported by the kit) laid
// out as the five pages the kit switches between, and the finder that
// looks through them all.
import { page, $ } from './context.js';

let referenceBuilt = false;

export function buildReference() {
  if (referenceBuilt) return;
  referenceBuilt = true;
  const data = JSON.parse(page.kit.opcodes());
  const byGroup = new Map(data.groups.map((g) => [g, []]));
  for (const op of data.opcodes) {
    if (!byGroup.has(op.group)) byGroup.set(op.group, []);
    byGroup.get(op.group).push(op);
  }
  const placed = new Set();
  for (const pg of document.querySelectorAll('.ref-page')) {
    pg.textContent = '';
    for (const g of pg.dataset.groups.split('|')) {
      if (!byGroup.has(g)) continue;
      placed.add(g);
      pg.appendChild(groupTable(g, byGroup.get(g)));
    }
  }
  // A group that no page names goes on the last page of the four.
  for (const [g, ops] of byGroup) if (!placed.has(g) && ops.length) $('#code4').appendChild(groupTable(g, ops));
  refPageShown();
}

function groupTable(name, ops) {
  const sec = document.createElement('section');
  sec.className = 'ref-group';
  const h = document.createElement('h3');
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
    tr.dataset.search = `${op.code} ${op.mnemonic} ${op.summary}`.toLowerCase();
    tr.dataset.code = op.code.toLowerCase();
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

// The finder looks through every page at once and lists the matches in
// place of the pages; clearing it shows the kit's current page again.
export function onFilter() {
  const q = $('#ref-filter').value.trim().toLowerCase();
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
  const table = document.createElement('table');
  table.className = 'ref-table';
  const body = table.createTBody();
  let n = 0;
  for (const tr of pages.querySelectorAll('tbody tr')) {
    const s = tr.dataset.search;
    if (tr.dataset.code === q || s.includes(q)) {
      body.appendChild(tr.cloneNode(true));
      n++;
    }
  }
  if (n) results.appendChild(table);
  else {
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
