// The bench: chips (8255, 8253) and lab boards on the processor's ports.
// The kit holds the bench and runs it with the processor; the page keeps
// its file (the chips, the wiring and the boards' inputs) with the
// program: in local storage as "kit85:page.bench", beside the editor's
// source, and in share links. The Bench tab's view (bench-view.js) loads
// the first time there is a bench to show.
import { page, $, frameHooks } from './context.js';
import { placeTabPanel } from './input.js';

const BENCH_KEY = 'kit85:page.bench';
// A bench file is a few hundred characters; a longer one did not come
// from Kit85 (a crafted link) and is not handed to the kit.
export const MAX_BENCH_CHARS = 16384;

let view = null; // bench-view.js, once loaded
let viewLoading = null;
const changeHooks = []; // called after the wiring or the chips changed

function withText(name, text) {
  const m = page.module;
  const n = m.lengthBytesUTF8(text) + 1;
  const ptr = m._malloc(n);
  try {
    m.stringToUTF8(text, ptr, n);
    return m.UTF8ToString(m['_' + name](ptr));
  } finally {
    m._free(ptr);
  }
}

export function benchAvailable() {
  return !!(page.module && typeof page.module._kit85_bench === 'function');
}

export function benchState() {
  return JSON.parse(page.module.UTF8ToString(page.module._kit85_bench()));
}

// The bench file, as `bench PATH` reads it.
export function benchFile() {
  return page.module.UTF8ToString(page.module._kit85_bench_save());
}

export function benchEmpty(file = benchFile()) {
  try {
    const b = JSON.parse(file);
    return !(b.devices && b.devices.length) && !(b.wires && b.wires.length);
  } catch (e) {
    return true;
  }
}

function keep() {
  const file = benchFile();
  try {
    if (benchEmpty(file)) localStorage.removeItem(BENCH_KEY);
    else localStorage.setItem(BENCH_KEY, file);
  } catch (e) {
    // The source's own store writes say so; a bench not kept is rebuilt
    // from the example or the link it came from.
  }
}

// After a change: the file kept, and the view rebuilt unless only a
// board's input moved (a knob being turned).
function changed(rewired = true) {
  keep();
  if (!rewired) return;
  for (const hook of changeHooks) hook();
  if (!benchEmpty()) showView();
}

export function onBenchChange(hook) {
  changeHooks.push(hook);
}

// One command of the script's bench set (device, wire, unwire, remove,
// set, reset, clear): "ok" or what is wrong.
export function benchLine(text) {
  if (!benchAvailable()) return 'this kit has no bench';
  const line = String(text);
  if (line.length > 512) return 'the line is too long for a bench command';
  const r = withText('kit85_bench_line', line);
  if (r === 'ok') changed(!/^\s*set\s/.test(line));
  return r;
}

// Replaces the bench by a bench file's: "ok" or what is wrong with it.
export function loadBench(file) {
  if (!benchAvailable()) return 'this kit has no bench';
  const text = String(file);
  if (text.length > MAX_BENCH_CHARS) return `the bench is too long (${text.length} characters, at most ${MAX_BENCH_CHARS})`;
  const r = withText('kit85_bench_load', text);
  if (r === 'ok') changed();
  return r;
}

export function benchStatus(text, kind = '') {
  const el = $('#bench-status');
  el.textContent = text;
  el.dataset.kind = kind;
}

function showView() {
  if (!viewLoading) {
    viewLoading = import('./bench-view.js').then((m) => {
      view = m;
      m.initView();
    }).catch((e) => {
      console.error('Kit85: the bench could not be shown:', e);
      benchStatus('The bench could not be shown in this browser.', 'error');
    });
  }
  return viewLoading;
}

// On a wide screen the bench has a column of its own; on a narrower one
// it is a tab of the deck.
const WIDE = '(min-width: 1900px)';

function placePanel(wide) {
  placeTabPanel({ pane: $('#bench'), tab: $('#tab-bench'), column: $('#bench-column'), home: (p) => $('#pane-memory').before(p) }, wide);
  if (wide) showView();
}

export function benchShown() {
  return !$('#bench').hidden && (!$('#bench-column').hidden || $('#tab-bench').getAttribute('aria-selected') === 'true');
}

// The bench is the simulator's: it is there once the simulator's scene
// is (past the terms and the loading screen).
function whenSimulator(fn) {
  const hook = () => {
    if (page.scene !== 'darkmode') return;
    frameHooks.splice(frameHooks.indexOf(hook), 1);
    fn();
  };
  if (page.scene === 'darkmode') fn();
  else frameHooks.push(hook);
}

export function initBench() {
  if (!benchAvailable()) return;
  whenSimulator(setUp);
}

function setUp() {
  let saved = null;
  try {
    saved = localStorage.getItem(BENCH_KEY);
  } catch (e) {
    saved = null;
  }
  if (saved) {
    const r = loadBench(saved);
    if (r !== 'ok') benchStatus(`The bench kept with the program could not be set up again: ${r}.`, 'error');
  }
  $('#tab-bench').addEventListener('click', showView);
  const wide = window.matchMedia(WIDE);
  placePanel(wide.matches);
  wide.addEventListener('change', (ev) => placePanel(ev.matches));
}

// Members of window.kit85.
export const benchHook = {
  bench: () => benchState(),
  benchLine: (text) => benchLine(text),
};
