// What the page's modules share: the kit's entry points once it has booted,
// the scene on show, and whether the frames run. The kit (kit85.wasm) owns
// every value; the modules only show its UI model and report presses.
export const page = {
  kit: null, // the wrapped entry points (boot.js)
  module: null, // the Emscripten module, for its plain exports
  scene: '',
  running: false,
};

export const $ = (sel) => document.querySelector(sel);

// The page's own operations (the program editor's buttons and the like),
// by the data-op of their buttons: these never reach the kit.
export const pageOps = new Map();

// Called after every frame's changes are drawn.
export const frameHooks = [];

// A fault of the page's wiring is told once, not every frame.
const warned = new Set();
export function warnOnce(key, ...message) {
  if (warned.has(key)) return;
  warned.add(key);
  console.warn(...message);
}
