// The program editor's panel: 8085 source in a code editor (editor.js,
// bundled at build time with its TOML reader), assembled by the kit into memory
// through the same cell writes as keying, run with the kit's own GO, start
// address and EXEC; example programs, files to open and save, and links
// that carry a program.
//
// The source is kept in local storage under the kit's prefix, as
// "kit85:page.source"; the kit's store leaves the page's entries alone, and
// its memory reset does not touch them. Tabs of the page share that copy:
// a tab follows the source another tab stored (see followOtherTab).
//
// Assembling and loading a HEX file put a program into memory as one unit,
// in the store's turn (withStoreLock): another tab's writes land wholly
// before or after it, and a store too full for any of it takes none of it.
import { page, $, pageOps, frameHooks } from './context.js';
import { apply } from './changes.js';
import { click } from './sound.js';
import { selectTab, placeTabPanel } from './input.js';
import { SHARE_PREFIX, ShareError, encodeProgram, decodeProgram } from './share.js';
import { withStoreLock, sourceRefused } from './store-sync.js';
import { benchAvailable, benchEmpty, benchFile, benchStatus, loadBench } from './bench.js';
import { chooseProcessor, processorNow } from './processor.js';

const SOURCE_KEY = 'kit85:page.source';
// "1" while the source holds edits that are saved nowhere but here: no
// file, example or link has exactly this text.
const DIRTY_KEY = 'kit85:page.dirty';

const NEW_SOURCE = `; An 8085 program: Assemble puts it into memory, Run runs it.
	ORG 2000H
	MVI A,05H	; A := 5
	HLT
`;

let editor = null; // the editor (editor.js), once its module has loaded
let fallbackText = ''; // the source while there is no editor
let assembled = null; // {text, model} of the last assembly written to memory
let fileName = 'program.asm'; // what Save .asm calls the file: the name it came as

// --- the kit's entry points that take and give text -----------------------

// Calls a kit function with a UTF-8 string in the kit's heap (not on its
// small stack, which a long source would overflow) and returns its text.
function callWithText(name, text, ...rest) {
  const m = page.module;
  const n = m.lengthBytesUTF8(text) + 1;
  const ptr = m._malloc(n);
  try {
    m.stringToUTF8(text, ptr, n);
    return m.UTF8ToString(m['_' + name](ptr, ...rest));
  } finally {
    m._free(ptr);
  }
}

export function kitCall(name, ...args) {
  return page.module.UTF8ToString(page.module['_' + name](...args));
}

export function kitModel() {
  try {
    return JSON.parse(page.kit.state()).model === '8085' ? 1 : 0;
  } catch (e) {
    return 0;
  }
}

// --- storage -----------------------------------------------------------------

function store(key, value) {
  try {
    localStorage.setItem(key, value);
  } catch (e) {
    // Told where it stays in view until dismissed: the status line is the
    // next assembly's.
    sourceRefused();
  }
}

function stored(key) {
  try {
    return localStorage.getItem(key);
  } catch (e) {
    return null;
  }
}

// --- the editor's text ---------------------------------------------------------

export function sourceText() {
  return editor ? editor.text() : fallbackText;
}

function isDirty() {
  return stored(DIRTY_KEY) === '1' && sourceText().trim() !== '';
}

// True while the editor takes the text another tab stored: that is no
// edit of this tab's.
let following = false;

function onEdited(text) {
  if (following) return;
  store(SOURCE_KEY, text);
  store(DIRTY_KEY, '1');
}

// Another tab stored its source: this tab's editor takes it (an undoable
// change, so Undo brings this tab's text back), as every tab shows the
// same memory. The unsaved flag is the other tab's, stored with it.
function followOtherTab(text) {
  if (text === null || text === sourceText()) return;
  following = true;
  try {
    if (editor) editor.setText(text);
    else {
      fallbackText = text;
      const ta = $('#editor textarea');
      if (ta) ta.value = text;
    }
  } finally {
    following = false;
  }
  clearErrors();
  status('The source was changed in another tab of the kit: this tab shows it too (Undo brings back the text it had).', '');
}

// Puts text into the editor (an undoable change); `clean` when the text is
// saved elsewhere too (an example, a file, a link).
function setSource(text, clean) {
  text = String(text).replace(/\r\n?/g, '\n');
  if (editor) editor.setText(text);
  else fallbackText = text;
  store(SOURCE_KEY, text);
  store(DIRTY_KEY, clean ? '0' : '1');
  clearErrors();
}

// Asks before the editor's own unsaved text is replaced.
function confirmReplace(what) {
  if (!isDirty() || sourceText() === what.text) return Promise.resolve(true);
  const dlg = $('#confirm-replace');
  // One question at a time: a second program while one is asked about is
  // not opened.
  if (dlg.open) return Promise.resolve(false);
  $('#confirm-replace-what').textContent = what.label;
  dlg.returnValue = '';
  dlg.showModal();
  return new Promise((done) => {
    dlg.addEventListener('close', () => done(dlg.returnValue === 'replace'), { once: true });
  });
}

// --- status, errors, listing ----------------------------------------------------

function status(text, kind = '', { keepWatch = false } = {}) {
  const el = $('#asm-status');
  el.textContent = text;
  el.dataset.kind = kind;
  if (!keepWatch) runWatch = null;
  // Told on the bench too while it is on show and the editor is not (a
  // run started from the Bench tab).
  if (!el.offsetParent && $('#bench').offsetParent) benchStatus(text, kind);
}

function clearErrors() {
  $('#asm-errors').textContent = '';
  $('#asm-warnings').textContent = '';
  if (editor) editor.setErrors([]);
}

const hex4 = (v) => v.toString(16).toUpperCase().padStart(4, '0');

// The assembler counts columns in the bytes of a line's UTF-8; the editor
// in its UTF-16 units.
function editorColumn(lines, line, col) {
  const l = lines[line - 1];
  if (l === undefined || col <= 1) return col;
  // A line of plain ASCII counts the same either way.
  if (!/[^\x00-\x7f]/.test(l)) return col;
  const bytes = new TextEncoder().encode(l).subarray(0, col - 1);
  return new TextDecoder().decode(bytes).length + 1;
}

// The kit sends the first errors (about a hundred) and the count of all;
// the rest are told as a count.
// The errors, and the warnings beside them (an address written in
// decimal, say), each a button to its place in the editor; warnings never
// stop an assembly.
function showErrors(errors, text, count = errors.length, warnings = []) {
  const list = $('#asm-errors');
  list.textContent = '';
  $('#asm-warnings').textContent = '';
  const marks = [];
  const lines = text.split('\n');
  const item = (e, warning) => {
    const col = editorColumn(lines, e.line, e.col);
    marks.push({ line: e.line, col, message: e.message, warning });
    const li = document.createElement('li');
    const b = document.createElement('button');
    b.type = 'button';
    b.className = warning ? 'asm-error asm-warning' : 'asm-error';
    b.dataset.line = String(e.line);
    b.dataset.col = String(col);
    b.textContent = `Line ${e.line}, column ${col}: ${warning ? 'warning: ' : ''}${e.message}`;
    li.appendChild(b);
    (warning ? $('#asm-warnings') : list).appendChild(li);
  };
  for (const e of errors) item(e, false);
  for (const w of warnings) item(w, true);
  if (count > errors.length) {
    const li = document.createElement('li');
    li.className = 'asm-error-more';
    const more = count - errors.length;
    li.textContent = `… and ${more} more error${more === 1 ? '' : 's'} after line ${errors[errors.length - 1].line}.`;
    list.appendChild(li);
  }
  if (editor) editor.setErrors(marks);
}

function rangesText(segments) {
  const parts = segments.filter((s) => s.length).map((s) => {
    const end = (s.address + s.length - 1) & 0xffff;
    return s.length === 1 ? `${hex4(s.address)}h` : `${hex4(s.address)}h–${hex4(end)}h`;
  });
  return parts.length > 3 ? `${parts.slice(0, 3).join(', ')} and ${parts.length - 3} more` : parts.join(', ');
}

function startOf(result) {
  return result.run ? result.run.address : null;
}

// Why Run starts where it does, when the source does not say it with END.
function startReason(result) {
  if (!result.run) return '';
  if (result.run.from === 'label') return ', the label START';
  const orgs = result.segments.filter((seg) => seg.length).length;
  if (result.run.from === 'first' && orgs > 1) {
    return ', the first bytes of the source: with several ORGs, a label START (or END START) says where Run starts';
  }
  return '';
}

// Why a program did not go into memory, for the status line.
function refusal(result) {
  if (!result.refusedCells) return `Not written to memory: ${result.refused}.`;
  return `Not written to memory: ${result.refused}, so nothing of this program was written ` +
    `(${result.refusedCells} cell${result.refusedCells === 1 ? '' : 's'} would not fit); memory is as it was.`;
}

// Runs fn (which puts a program into memory) in the store's turn, the
// status saying so until then; resolves with fn's result. Turns come in
// the order asked, this tab's and the others'.
function inStoreTurn(what, fn) {
  status(what, 'busy');
  return withStoreLock(fn).catch((e) => {
    console.error('Kit85:', e);
    status(`Nothing was written to memory: ${e.message}.`, 'error');
    return null;
  });
}

// Assembles the source; with `write`, into memory (in the store's turn,
// so a promise of the result then). Returns the result, or null when it
// could not go into memory.
function assemble(write) {
  if (!write) return assembleNow(false);
  return inStoreTurn('Assembling…', () => assembleNow(true));
}

function assembleNow(write) {
  const text = sourceText();
  const model = kitModel();
  const result = JSON.parse(callWithText('kit85_assemble', text, model, write ? 1 : 0));
  $('#listing').textContent = result.listing;
  if (!result.ok) {
    const n = result.errorCount ?? result.errors.length;
    showErrors(result.errors, text, n, result.warnings || []);
    status(`${n} error${n === 1 ? '' : 's'}: nothing was written to memory.`, 'error');
    return null;
  }
  clearErrors();
  const warnings = result.warnings || [];
  if (warnings.length) showErrors([], text, 0, warnings);
  if (result.refused) {
    apply();
    status(refusal(result), 'error');
    return null;
  }
  if (write) assembled = { text, model };
  apply();
  const start = startOf(result);
  status(
    result.bytes
      ? `Assembled: ${result.bytes} byte${result.bytes === 1 ? '' : 's'} in memory at ${rangesText(result.segments)}` +
          (start !== null ? `; start ${hex4(start)}h${startReason(result)}.` : '.') +
          (warnings.length ? ` ${warnings.length} warning${warnings.length === 1 ? '' : 's'} below.` : '')
      : 'Assembled: the source holds no bytes.',
    'ok',
  );
  return result;
}

// GO, the four digits of the start address, then EXEC: the kit's own
// operations, as the keypad makes them.
function runFrom(address) {
  for (const id of ['GO', ...hex4(address).split('').map((d) => 'key' + d), 'Fill']) page.kit.press(id);
  apply();
}

function onAssemble() {
  click();
  assemble(true);
}

async function onRun() {
  click();
  const st = JSON.parse(page.kit.state());
  if (st.RunExecute) {
    status('A program is running: stop it first (STOP).', 'error');
    return;
  }
  const text = sourceText();
  let result;
  if (!assembled || assembled.text !== text || assembled.model !== kitModel()) result = await assemble(true);
  else result = JSON.parse(callWithText('kit85_assemble', text, kitModel(), 0));
  if (!result || !result.ok) return;
  const start = startOf(result);
  if (start === null) {
    status('Nothing to run: the source holds no bytes.', 'error');
    return;
  }
  runFrom(start);
  status(`Running from ${hex4(start)}h (GO ${hex4(start)} EXEC)${startReason(result)}.`, 'ok');
  runWatch = { running: true };
}

// --- how the run that Run started goes ------------------------------------------
// The status line follows it: running, halted, stopped at a breakpoint or
// by the user, or ended by one of the kit's errors. Another status ends
// the watch. The run block's light says cheaply whether the kit runs; the
// state is read only when that changes.
let runWatch = null;

function haltAddress(st) {
  // The kit's model leaves its counter on the HLT; the 8085's steps past it.
  const at = st.pointer & 0xffff;
  const cell = (a) => JSON.parse(kitCall('kit85_load', a & 0xffff));
  if (st.model === '8085' && cell(at - 1) === '76') return (at - 1) & 0xffff;
  return at;
}

function kitErrorLine() {
  const lines = page.kit.console().split('\n');
  for (let i = lines.length - 1; i >= 0; i--) if (/^Error:/.test(lines[i])) return lines[i];
  return '';
}

function endOfRun(st) {
  const at = hex4(st.pointer & 0xffff);
  if (st.MemDisp === 'Err-') {
    const line = kitErrorLine();
    return [`Stopped by the kit's error ${st.DatDisp}${line ? ` (${line.replace(/\s*:\s*/g, ': ').replace(/:\s*$/, '')})` : ''}.`, 'error'];
  }
  if (st.compileSucess) {
    const where = haltAddress(st);
    return [`Halted at ${hex4(where)}h (HLT). EXEC now runs from E000h, as the kit does after a halt: Run, or GO and an address, starts again.`, 'ok'];
  }
  if (st.breakpoints.includes(st.pointer & 0xffff)) {
    return [`Stopped at the breakpoint at ${at}h, before its instruction: step it in the Debug tab, or EXEC to go on.`, 'ok'];
  }
  if (st.singlerunpannel) return [`Stopped at ${at}h: single stepping from here (STEP), or EXEC to go on.`, 'ok'];
  return [`The run was stopped at ${at}h.`, ''];
}

function watchRun() {
  if (!runWatch || page.scene !== 'darkmode') return;
  const running = !$('#prgmrunblock').hidden;
  if (running === runWatch.running) return;
  runWatch.running = running;
  const st = JSON.parse(page.kit.state());
  if (st.RunExecute) {
    status(`Running on from ${hex4(st.pointer & 0xffff)}h.`, 'ok', { keepWatch: true });
    return;
  }
  const [text, kind] = endOfRun(st);
  status(text, kind, { keepWatch: true });
}

// --- a new program --------------------------------------------------------------

async function onNewSource() {
  click();
  if (!(await confirmReplace({ text: '', label: 'an empty program' }))) return;
  setSource('', true);
  fileName = 'program.asm';
  assembled = null;
  $('#listing').textContent = '';
  status('A new, empty program: write it from ORG 2000H; Assemble puts it into memory.', 'ok');
  if (editor) editor.focus();
}

// --- files ---------------------------------------------------------------------

function download(name, text, type) {
  const url = URL.createObjectURL(new Blob([text], { type }));
  const a = document.createElement('a');
  a.href = url;
  a.download = name;
  document.body.appendChild(a);
  a.click();
  a.remove();
  setTimeout(() => URL.revokeObjectURL(url), 10000);
}

function onSaveAsm() {
  click();
  download(fileName, sourceText(), 'text/plain');
  store(DIRTY_KEY, '0');
  status(`Saved as ${fileName}.`, 'ok');
}

function readAddress(input) {
  const v = input.value.trim().toUpperCase();
  if (!/^[0-9A-F]{1,4}$/.test(v)) return null;
  return parseInt(v, 16);
}

function onSaveHex() {
  click();
  const from = readAddress($('#hex-from'));
  const to = readAddress($('#hex-to'));
  if (from === null || to === null) {
    status('The range takes two addresses of up to four hexadecimal digits, such as 2000 and 20FF.', 'error');
    return;
  }
  if (from > to) {
    status(`The range ends before it starts (${hex4(from)}h to ${hex4(to)}h).`, 'error');
    return;
  }
  const text = kitCall('kit85_hex_export', from, to);
  const name = `memory-${hex4(from)}-${hex4(to)}.hex`;
  download(name, text, 'text/plain');
  status(`Saved ${to - from + 1} bytes of memory, ${hex4(from)}h to ${hex4(to)}h, as ${name}.`, 'ok');
}

function loadHex(text, name) {
  return inStoreTurn("Loading the file into memory…", () => loadHexNow(text, name));
}

function loadHexNow(text, name) {
  const r = JSON.parse(callWithText('kit85_hex_import', text));
  if (r.error) {
    status(`${name}: line ${r.error.line}: ${r.error.message}. Nothing was written to memory.`, 'error');
    return;
  }
  if (r.refused) {
    apply();
    status(`${name}: ${refusal(r).replace(/^N/, 'n')}`, 'error');
    return;
  }
  apply();
  status(`${name}: ${r.written} bytes in memory at ${rangesText(r.segments)}` +
    (r.start !== null ? `; start ${hex4(r.start)}h.` : '.'), 'ok');
}

async function onFileChosen(ev) {
  const file = ev.target.files && ev.target.files[0];
  ev.target.value = '';
  if (!file) return;
  if (file.size > 1 << 20) {
    status(`${file.name} is too large for a program (${file.size} bytes; at most 1 MiB).`, 'error');
    return;
  }
  let text;
  try {
    text = await file.text();
  } catch (e) {
    status(`${file.name} could not be read (${e.message}).`, 'error');
    return;
  }
  if (/\.(hex|ihx)$/i.test(file.name) || /^\s*:/.test(text)) {
    loadHex(text, file.name);
    return;
  }
  if (/\.json$/i.test(file.name) && benchAvailable()) {
    const r = loadBench(text);
    status(r === 'ok' ? `${file.name}: the bench is set up.` : `${file.name}: not a bench: ${r}.`, r === 'ok' ? 'ok' : 'error');
    return;
  }
  if (!(await confirmReplace({ text, label: file.name }))) return;
  setSource(text, true);
  fileName = /\.asm$/i.test(file.name) ? file.name : file.name.replace(/\.[^.]*$/, '') + '.asm';
  status(`Opened ${file.name}.`, 'ok');
}

// --- examples -------------------------------------------------------------------

// The examples by file. An interfacing experiment holds its bench (`bench`,
// a bench file's object) and names the processor and speed it is written
// for (`model`, `speed`): its delays count the real 8085's T-states.
const examples = new Map();

// What an example needs of the processor, in the menu's words.
function needs(ex) {
  if (ex.model === 'kit') return "the kit's own model";
  if (ex.model === '8085') return 'the 8085' + (ex.speed === 'real' ? ' at real speed' : '');
  return '';
}

// The Bench's own menu leaves out what every one of its experiments needs.
function option(ex, withNeeds = true) {
  const o = document.createElement('option');
  o.value = ex.file;
  o.textContent = ex.title + (withNeeds && needs(ex) ? ` (${needs(ex)})` : '');
  return o;
}

async function loadExamples() {
  const select = $('#asm-examples');
  try {
    const list = await (await fetch('examples/index.json')).json();
    const lab = document.createElement('optgroup');
    lab.label = 'Interfacing (the Bench)';
    for (const ex of list) {
      if (ex.bench && !benchAvailable()) continue;
      examples.set(ex.file, ex);
      (ex.bench ? lab : select).appendChild(option(ex));
      if (ex.bench) $('#bench-examples').appendChild(option(ex, false));
    }
    if (lab.children.length) select.appendChild(lab);
  } catch (e) {
    console.warn('Kit85: the example programs could not be listed:', e);
  }
}

// An example's text: the built page carries it in the menu's index; a
// page served from the source folder fetches the file.
async function exampleText(ex) {
  if (typeof ex.source === 'string') return ex.source;
  const r = await fetch('examples/' + encodeURIComponent(ex.file));
  if (!r.ok) throw new Error(`${r.status} ${r.statusText}`);
  return r.text();
}

async function onExample(ev) {
  const select = ev.target;
  const ex = examples.get(select.value);
  select.value = '';
  if (!ex) return;
  let text;
  let bench = '';
  try {
    text = await exampleText(ex);
    if (ex.bench) bench = JSON.stringify(ex.bench);
  } catch (e) {
    status(`The example could not be loaded (${e.message}).`, 'error');
    return;
  }
  if (!(await confirmReplace({ text, label: `the example “${ex.title}”` }))) return;
  setSource(text, true);
  fileName = ex.file;
  if (!ex.bench) {
    // An example written for one model (the kit's PAUSE, an 8085's counted
    // T-states) opens with that model and speed chosen, and says so.
    const before = processorNow();
    if (ex.model) chooseProcessor(ex.model, ex.speed);
    const after = processorNow();
    const moved = ex.model && before !== after;
    status(`Example: ${ex.title}, for ${needs(ex) || 'either model'}` +
      (moved ? `: the model and speed are set for it` : '') + '. Assemble, then Run.', 'ok');
    return;
  }
  const r = loadBench(bench);
  if (r !== 'ok') {
    status(`Example: ${ex.title}; its bench could not be set up: ${r}.`, 'error');
    return;
  }
  chooseProcessor(ex.model, ex.speed);
  const on = ex.model === '8085' ? ' on the exact 8085' + (ex.speed === 'real' ? ' at its real speed' : '') : '';
  status(`Example: ${ex.title}, with its bench${on}. Run it here or on the Bench tab.`, 'ok');
}

// --- links ----------------------------------------------------------------------

async function onShare() {
  click();
  let fragment;
  try {
    fragment = await encodeProgram(sourceText(), benchAvailable() && !benchEmpty() ? benchFile() : '', processorNow());
  } catch (e) {
    status(`No link: ${e.message}.`, 'error');
    return;
  }
  const url = location.href.replace(/#.*$/, '') + fragment;
  const field = $('#share-link');
  field.value = url;
  $('#share-row').hidden = false;
  field.select();
  try {
    await navigator.clipboard.writeText(url);
    status('The link is on the clipboard: whoever opens it gets this source.', 'ok');
  } catch (e) {
    status('The link is below: copy it to share this source.', 'ok');
  }
}

function showProgramTab() {
  const tab = $('#tab-program');
  if (tab && !tab.hidden && tab.getAttribute('aria-selected') !== 'true') selectTab(tab);
}

// A link's program goes into the editor and nowhere else: it is neither
// assembled nor run until the user says so.
async function openLink() {
  const fragment = location.hash;
  if (!fragment.startsWith(SHARE_PREFIX)) return;
  // The address loses the program, so a reload does not ask again.
  history.replaceState(null, '', location.href.replace(/#.*$/, ''));
  showProgramTab();
  let text;
  let bench;
  let cpu;
  try {
    ({ text, bench, cpu } = await decodeProgram(fragment));
  } catch (e) {
    status(`This link's program could not be opened: ${e instanceof ShareError ? e.message : 'it is corrupt'}.`, 'error');
    return;
  }
  if (!(await confirmReplace({ text, label: 'the program from the link' }))) {
    status('The program from the link was not opened; your source is as it was.', '');
    return;
  }
  setSource(text, true);
  if (cpu) chooseProcessor(cpu.model, cpu.speed);
  if (!bench) {
    status('Opened the program from the link. Assemble, then Run.', 'ok');
    return;
  }
  const r = loadBench(bench);
  status(r === 'ok' ? 'Opened the program from the link, with its bench. Assemble, then Run.'
    : `Opened the program from the link; its bench could not be set up: ${r}.`, r === 'ok' ? 'ok' : 'error');
}

// --- where the panel stands ------------------------------------------------------

// On a wide screen the program editor has a column of its own beside the
// console; on a narrower one it is a tab of the deck.
const WIDE = '(min-width: 1500px)';

function placePanel(wide) {
  placeTabPanel({ pane: $('#pane-program'), tab: $('#tab-program'), column: $('#program-column'), home: (p) => $('#pane-console').after(p) }, wide);
  if (editor) editor.refresh();
}

// --- setting up ------------------------------------------------------------------

async function createEditor(doc) {
  const { createEditor: create } = await import('../editor.js');
  const mnemonics = new Set(JSON.parse(page.kit.opcodes()).opcodes.map((o) => o.mnemonic.split(' ')[0]));
  return create($('#editor'), { doc, mnemonics: [...mnemonics], label: 'Program source', onChange: onEdited });
}

export async function initProgram() {
  const saved = stored(SOURCE_KEY);
  const doc = saved !== null ? saved : NEW_SOURCE;
  fallbackText = doc;
  try {
    editor = await createEditor(doc);
  } catch (e) {
    console.error('Kit85: the program editor could not start:', e);
    const ta = document.createElement('textarea');
    ta.className = 'editor-fallback';
    ta.value = doc;
    ta.setAttribute('aria-label', 'Program source');
    ta.spellcheck = false;
    ta.addEventListener('input', () => {
      fallbackText = ta.value;
      onEdited(ta.value);
    });
    $('#editor').appendChild(ta);
  }
  pageOps.set('assemble', onAssemble);
  pageOps.set('runprogram', onRun);
  pageOps.set('newsource', onNewSource);
  frameHooks.push(watchRun);
  pageOps.set('saveasm', onSaveAsm);
  pageOps.set('hexsave', onSaveHex);
  pageOps.set('share', onShare);
  pageOps.set('openfile', () => $('#asm-file').click());
  $('#asm-file').addEventListener('change', onFileChosen);
  $('#asm-examples').addEventListener('change', onExample);
  $('#bench-examples').addEventListener('change', onExample);
  pageOps.set('benchrun', onRun);
  pageOps.set('benchsave', () => {
    click();
    const name = fileName.replace(/\.asm$/i, '') + '.bench.json';
    download(name, benchFile(), 'application/json');
    benchStatus(`Saved the bench as ${name}.`, 'ok');
  });
  pageOps.set('benchstop', () => {
    click();
    page.kit.press('StopExecution');
    apply();
  });
  for (const list of [$('#asm-errors'), $('#asm-warnings')]) {
    list.addEventListener('click', (ev) => {
      const b = ev.target.closest('button.asm-error');
      if (b && editor) editor.goTo(Number(b.dataset.line), Number(b.dataset.col));
    });
  }
  // A shown editor measures itself again (it may have been laid out hidden).
  $('#tab-program').addEventListener('click', () => editor && editor.refresh());
  window.addEventListener('hashchange', () => whenSimulator(openLink));
  window.addEventListener('storage', (e) => {
    if (e.storageArea === window.localStorage && e.key === SOURCE_KEY) followOtherTab(stored(SOURCE_KEY));
  });
  const wide = window.matchMedia(WIDE);
  placePanel(wide.matches);
  wide.addEventListener('change', (ev) => placePanel(ev.matches));
  loadExamples();
  whenSimulator(openLink);
}

// Runs fn once the simulator is on show (past the terms and the loading
// screen), where the editor and its questions can be seen.
function whenSimulator(fn) {
  if (page.scene === 'darkmode') {
    fn();
    return;
  }
  const hook = () => {
    if (page.scene !== 'darkmode') return;
    frameHooks.splice(frameHooks.indexOf(hook), 1);
    fn();
  };
  frameHooks.push(hook);
}

// Members of window.kit85.
export const programHook = {
  source: () => sourceText(),
  setSource: (text) => setSource(text, false),
  load: (addr) => JSON.parse(kitCall('kit85_load', Number(addr))),
};
