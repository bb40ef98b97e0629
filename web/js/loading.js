// Loading the simulator's scene: what it needs beyond the page's frame, its
// pictures and the opcode tables. The work begins as soon as the kit's
// loading screen asks for it (during the screen's wait) and goes in steps,
// one picture or one reference page at a time, each reported to the kit,
// which drives the loading screen's slider.
import { page } from './context.js';
import { referenceSteps } from './reference.js';

const MAIN_PICTURES = ['img/sndon.svg', 'img/sndoff.svg', 'img/gear.svg', 'img/pcb.svg', 'img/logo.svg'];
const kept = [];

let work = null; // { done, steps, finished }

function nextFrame() { return new Promise((done) => requestAnimationFrame(() => done())); }

// The progress as the kit reads it: 0.9 is a full slider, 1 only with the
// finished flag.
function report() {
  if (work.finished) page.module._kit85_load_progress(1, 1);
  else page.module._kit85_load_progress(0.9 * (work.done / work.steps), 0);
}

async function picture(src) {
  const img = new Image();
  img.src = src;
  kept.push(img);
  try { await img.decode(); } catch (e) { console.warn('Kit85: could not load', src); }
}

async function run() {
  try {
    const tables = referenceSteps();
    work.steps = MAIN_PICTURES.length + tables.length;
    await Promise.all(MAIN_PICTURES.map(async (src) => {
      await picture(src);
      work.done++;
      report();
    }));
    for (const step of tables) {
      await nextFrame();
      step();
      work.done++;
      report();
    }
  } catch (e) {
    // The kit runs without what failed; the loading screen must not hang.
    console.error('Kit85: loading the simulator:', e);
  } finally {
    work.finished = true;
    report();
  }
}

function begin() {
  if (!work) {
    work = { done: 0, steps: 1, finished: false };
    run();
  }
}

// The kit's loading screen, while it waits: starts the work, tells how far.
export function prepareMain() {
  begin();
  return work.finished ? 1 : 0.9 * (work.done / work.steps);
}

// The kit's load of the scene: takes the work over (or starts it) and
// reports where it stands.
export function loadMain() {
  begin();
  report();
}
