// Loading the simulator's scene: what it needs beyond the page's frame, its
// pictures and the opcode tables. Progress goes to the kit, which drives
// the loading screen's slider.
import { page } from './context.js';
import { buildReference } from './reference.js';

const MAIN_PICTURES = ['img/sndon.svg', 'img/sndoff.svg', 'img/gear.svg', 'img/pcb.svg', 'img/logo.svg'];
const kept = [];

function nextFrame() { return new Promise((done) => requestAnimationFrame(() => done())); }

export async function loadMain() {
  const module = page.module;
  const steps = MAIN_PICTURES.length + 1;
  let done = 0;
  const report = () => module._kit85_load_progress(0.9 * (done / steps), 0);
  try {
    report();
    await Promise.all(MAIN_PICTURES.map(async (src) => {
      const img = new Image();
      img.src = src;
      kept.push(img);
      try { await img.decode(); } catch (e) { console.warn('Kit85: could not load', src); }
      done++;
      report();
    }));
    await nextFrame();
    buildReference();
    done++;
    report();
    // Let the loading screen show its full slider before the switch.
    await nextFrame();
    await nextFrame();
  } catch (e) {
    // The kit runs without what failed; the loading screen must not hang.
    console.error('Kit85: loading the simulator:', e);
  } finally {
    module._kit85_load_progress(1, 1);
  }
}
