// The memory view: memory disassembled from an address, read by the kit
// without creating a cell, redrawn as memory changes; while single
// stepping, the instruction the kit executes next is marked (and the view
// moves to it when it is not on show). The single-step panel gets the next
// instruction's mnemonic beside the kit's own two lines.
import { page, $, pageOps, frameHooks } from './context.js';
import { kitCall, kitModel } from './program.js';

// The processor model is read from the kit's state now and then: it
// changes only when the user picks another.
let model = 0;
let modelAge = Infinity;

const ROWS = 24;
const hex2 = (v) => v.toString(16).toUpperCase().padStart(2, '0');
const hex4 = (v) => v.toString(16).toUpperCase().padStart(4, '0');

let from = 0x2000;
let lastKey = '';
let lastMnemonic = '';
let rows = [];

function decode(address, count, model) {
  return JSON.parse(kitCall('kit85_disassemble', address, count, model));
}

function rowElement(i) {
  if (rows[i]) return rows[i];
  const li = document.createElement('li');
  li.className = 'mem-row';
  const addr = li.appendChild(document.createElement('span'));
  addr.className = 'mem-addr';
  const bytes = li.appendChild(document.createElement('span'));
  bytes.className = 'mem-bytes';
  const text = li.appendChild(document.createElement('span'));
  text.className = 'mem-text';
  $('#memview').appendChild(li);
  rows[i] = { li, addr, bytes, text };
  return rows[i];
}

function draw(list, current) {
  list.forEach((d, i) => {
    const r = rowElement(i);
    const a = hex4(d.address);
    const b = d.bytes.map(hex2).join(' ');
    if (r.addr.textContent !== a) r.addr.textContent = a;
    if (r.bytes.textContent !== b) r.bytes.textContent = b;
    if (r.text.textContent !== d.text) r.text.textContent = d.text;
    const here = d.address === current;
    if (here !== r.li.classList.contains('current')) {
      r.li.classList.toggle('current', here);
      if (here) r.li.setAttribute('aria-current', 'step');
      else r.li.removeAttribute('aria-current');
    }
  });
}

function update() {
  if (page.scene !== 'darkmode') return;
  const viewShown = !$('#pane-memory').hidden;
  const stepShown = !$('#singlerunpannel').hidden;
  if (!viewShown && !stepShown) return;
  const st = JSON.parse(kitCall('kit85_cpu_brief'));
  if (!st) return;
  const stepping = st.stepping && !st.running;
  const pc = st.pointer;
  if (++modelAge > 30) {
    model = kitModel();
    modelAge = 0;
  }

  if (stepShown) {
    const text = pc >= 0 && pc <= 0xffff ? decode(pc, 1, model)[0].text : '';
    if (text !== lastMnemonic) {
      lastMnemonic = text;
      $('#ss-mnemonic').textContent = text;
    }
  }
  if (!viewShown) return;
  let list = decode(from, ROWS, model);
  if (stepping && !list.some((d) => d.address === pc) && pc >= 0 && pc <= 0xffff) {
    // The next instruction is not on show, or not where the view's decoding
    // from its first address puts an instruction: the view moves to it.
    from = pc;
    $('#memview-from').value = hex4(from);
    list = decode(from, ROWS, model);
  }
  const key = JSON.stringify(list) + (stepping ? pc : -1);
  if (key === lastKey) return;
  lastKey = key;
  draw(list, stepping ? pc : -1);
}

function onFrom(ev) {
  const v = ev.target.value.trim().toUpperCase();
  const ok = /^[0-9A-F]{1,4}$/.test(v);
  ev.target.setAttribute('aria-invalid', ok ? 'false' : 'true');
  if (!ok) return;
  from = parseInt(v, 16);
  lastKey = '';
  update();
}

export function initMemview() {
  frameHooks.push(update);
  $('#memview-from').addEventListener('input', onFrom);
  pageOps.set('memview-pc', () => {
    const st = JSON.parse(kitCall('kit85_cpu_brief'));
    if (st && st.pointer >= 0 && st.pointer <= 0xffff) from = st.pointer;
    $('#memview-from').value = hex4(from);
    $('#memview-from').setAttribute('aria-invalid', 'false');
    lastKey = '';
    update();
  });
}
