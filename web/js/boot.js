// The page's renderer starts here: it boots the kit (kit85.wasm, loaded by
// kit85.js before this module), runs its frames on animation frames, and
// gives tests and automation the window.kit85 hook.
import { page, $, frameHooks } from './context.js';
import { apply, initDigits, setFlagNames } from './changes.js';
import { buildKeypad } from './keypad.js';
import { afterFrame, installInput } from './input.js';
import { host } from './host.js';
import { installStoreSync } from './store-sync.js';
import { installProcessor } from './processor.js';
import { initProgram, programHook } from './program.js';
import { initMemview } from './memview.js';
import { initDebugger } from './debugger.js';
import { installScope } from './scope.js';
import { initCheck } from './check.js';
import { initBench, benchHook } from './bench.js';

let lastT = 0;
let t0 = 0;

function frame(now) {
  if (!page.running) return;
  requestAnimationFrame(frame);
  const t = Math.max(lastT, (now - t0) / 1000);
  lastT = t;
  page.kit.frame(t);
  apply();
  afterFrame();
  for (const hook of frameHooks.slice()) hook();
}

// The cost of the kit's frames: runs n frames back to back, each a
// sixtieth of a second on from the last, as the animation frames would,
// and returns what each cost in milliseconds (the kit's frame, the flush
// of its writes to local storage, applying its changes to the page and
// the style and layout they cause; with `hooks`, the page's own frame work
// too: the bench's boards, the debugger's views).
function timeFrames(n, hooks = false) {
  const times = new Float64Array(Math.max(0, n | 0));
  const probe = $('#display');
  for (let i = 0; i < times.length; i++) {
    const start = performance.now();
    lastT += 1 / 60;
    page.kit.frame(lastT);
    page.module._kit85_store_flush();
    apply();
    if (hooks) for (const hook of frameHooks.slice()) hook();
    void probe.offsetWidth;
    times[i] = performance.now() - start;
  }
  return Array.from(times);
}

async function boot() {
  initDigits();
  installInput();
  installStoreSync();

  if (typeof createKit85 !== 'function') throw new Error('kit85.js did not load');
  const module = await createKit85({ kit85Host: host });
  page.module = module;
  page.kit = {
    frame: module.cwrap('kit85_frame', null, ['number']),
    press: module.cwrap('kit85_press', 'number', ['string']),
    type: module.cwrap('kit85_type', 'number', ['string', 'string']),
    changes: module.cwrap('kit85_changes', 'string', []),
    state: module.cwrap('kit85_state', 'string', []),
    console: module.cwrap('kit85_console', 'string', []),
    scene: module.cwrap('kit85_scene', 'string', []),
    opcodes: module.cwrap('kit85_opcodes', 'string', []),
    panel: module.cwrap('kit85_panel', 'string', []),
  };
  const keypad = JSON.parse(module.cwrap('kit85_keypad', 'string', [])());
  buildKeypad(keypad.keys);
  setFlagNames(keypad.flags);
  module._kit85_boot();
  t0 = performance.now();
  apply();
  // The editor's module loads first: everything after it up to the frames'
  // start runs in one go (the processor bar's ticks begin with the frames).
  initMemview();
  initDebugger();
  await initProgram();
  initCheck();
  installProcessor();
  installScope();
  initBench();
  window.kit85 = Object.freeze({
    state: () => JSON.parse(page.kit.state()),
    console: () => page.kit.console(),
    scene: () => page.kit.scene(),
    timeFrames,
    ...programHook,
    ...benchHook,
  });
  page.running = true;
  requestAnimationFrame(frame);
}

// A module runs once the document is parsed, after the deferred kit85.js.
boot().catch((e) => {
  console.error('Kit85 could not start:', e);
  const p = document.createElement('p');
  p.className = 'noscript';
  p.textContent = 'Kit85 could not start in this browser: ' + e.message;
  document.body.prepend(p);
});
