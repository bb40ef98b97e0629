// The cost of the page's frames while a program runs forever, measured in
// Chromium. Needs build/kit85 and build-web/web (make native web) and
// tests/browser's npm packages.
//
//   node bench/web_frame.mjs [frames]      (QUICK=1: fewer frames and tabs;
//                                           PARTS=3: only the third measure)
//
// Three measures, each against its goal:
// 1. The kit's model at the kit's own pace (ten steps a frame): the kit's
//    frame and the repaint of its changes.
// 2. The exact 8085 at `real` (51,200 T-states a frame), in every tab of
//    the deck, on this machine and with Chromium's CPU slowed four times
//    (a phone-class processor): median and 95th percentile of the frame.
// 3. Both models at `max`, live on the animation frames: instructions a
//    second, against the page before memory was written once a frame; the
//    median of several one-second windows, so that a window in which the
//    machine was busy elsewhere does not make the figure.
//
// The frames of 1 and 2 run back to back (kit85.timeFrames), each a
// sixtieth of a second on from the last; 3 runs on the page's own frames.
import { startServer, launchBrowser } from '../tests/browser/harness.mjs';

const quick = !!process.env.QUICK;
const parts = new Set((process.env.PARTS || '1,2,3').split(',').map(Number));
const frames = Number(process.argv[2]) || (quick ? 600 : 3000);

// The default loop touches registers, memory, the panel and the console:
// 2000: INR A; INX H; MOV M,A; JMP 2000 (every iteration a new cell).
const kitProgram = (process.env.PROGRAM || '3C 23 77 C3 00 20').split(' ');
// For the faster speeds, a loop that keeps writing memory without ever
// reaching its own code: B into 3000h-3FFFh, a new cell every iteration.
// 2000: LXI H,3000; 2003: INR B; MOV M,B; INX H; MOV A,H; ANI 0F; ORI 30;
// MOV H,A; JMP 2003. 49 T-states and 8 instructions an iteration.
const sweepProgram = '21 00 30 04 70 23 7C E6 0F F6 30 67 C3 03 20'.split(' ');
const SWEEP_T_PER_INSTRUCTION = 49 / 8;

// Instructions a second at `max` of the page that wrote every cell to
// local storage as the program wrote it (measured on the development
// machine with this benchmark): the goal is five times as many.
const MAX_BEFORE = { kit: 0.40e6, '8085': 0.58e6 };

const TABS = ['console', 'program', 'memory', 'debug', 'convert', 'ref', 'keys'];

const server = await startServer();
const browser = await launchBrowser();

const ms = (v) => v.toFixed(2).padStart(6);

function quantiles(times) {
  const t = [...times].sort((a, b) => a - b);
  const at = (q) => t[Math.min(t.length - 1, Math.floor(q * t.length))];
  return { median: at(0.5), p95: at(0.95), p99: at(0.99), max: t[t.length - 1], mean: t.reduce((a, b) => a + b, 0) / t.length };
}

// A page with the program at 2000h, the model and the speed in its store,
// running from 2000h.
async function runningPage({ program, model = 'kit', speed = 'kit' }) {
  const context = await browser.newContext({ viewport: { width: 1366, height: 800 } });
  await context.addInitScript(({ bytes, model, speed }) => {
    if (sessionStorage.getItem('seeded')) return;
    sessionStorage.setItem('seeded', '1');
    localStorage.setItem('kit85:agree01', 'i1');
    localStorage.setItem('kit85:chkv03', 'i1');
    localStorage.setItem('kit85:cpumodel', 's' + model);
    localStorage.setItem('kit85:cpuspeed', 's' + speed);
    bytes.forEach((b, i) => localStorage.setItem(`kit85:${(0x2000 + i).toString(16).toUpperCase()}.dat`, 's' + b));
  }, { bytes: program, model, speed });
  const page = await context.newPage();
  await page.goto(server.url);
  await page.waitForFunction(() => window.kit85 && window.kit85.scene() === 'darkmode', null, { timeout: 20000 });
  const st = await page.evaluate(() => window.kit85.state());
  if (st.model !== model) throw new Error(`the page runs the ${st.model} model, not ${model}`);
  for (const k of ['GO', '2', '0', '0', '0', 'Fill']) {
    await page.click(/^[0-9A-F]$/.test(k) ? `button[data-key="${k}"]` : `button[data-op="${k}"]`);
  }
  await page.waitForFunction(() => window.kit85.state().RunExecute);
  return { context, page };
}

async function timed(page, n) {
  await page.evaluate(() => window.kit85.timeFrames(60)); // warm up
  const times = await page.evaluate((k) => window.kit85.timeFrames(k), n);
  if (!(await page.evaluate(() => window.kit85.state().RunExecute))) {
    throw new Error('the program stopped running during the measurement');
  }
  return quantiles(times);
}

async function showTab(page, name) {
  // A click through the page's own event: a page that misses its frames
  // may never look still enough for the driver's click.
  const shown = await page.evaluate((id) => {
    const b = document.getElementById(id);
    if (!b || b.hidden || !b.checkVisibility()) return false;
    b.click();
    return true;
  }, `tab-${name}`);
  if (!shown) return false;
  await page.waitForFunction((id) => document.getElementById(id).getAttribute('aria-selected') === 'true', `tab-${name}`);
  return true;
}

let failures = 0;
const verdict = (ok) => {
  if (!ok) failures++;
  return ok ? 'ok' : 'MISSED';
};

try {
  // 1. The kit's pace.
  if (parts.has(1)) {
    const { context, page } = await runningPage({ program: kitProgram });
    const q = await timed(page, frames);
    console.log(`kit model at the kit's pace (10 steps a frame + repaint), ${frames} frames:`);
    console.log(`  median ${ms(q.median)} ms   p95 ${ms(q.p95)} ms   p99 ${ms(q.p99)} ms   mean ${ms(q.mean)} ms   max ${ms(q.max)} ms`);
    await context.close();
  }

  // 2. The exact 8085 at real, every tab, then slowed four times.
  for (const rate of parts.has(2) ? [1, 4] : []) {
    const { context, page } = await runningPage({ program: sweepProgram, model: '8085', speed: 'real' });
    const cdp = await context.newCDPSession(page);
    await cdp.send('Emulation.setCPUThrottlingRate', { rate });
    const n = rate === 1 ? frames : Math.max(200, Math.floor(frames / 4));
    console.log(rate === 1
      ? `exact 8085 at real, ${n} frames a tab (goal: median <= 2 ms, p95 <= 4 ms):`
      : `exact 8085 at real, CPU slowed 4x, ${n} frames a tab (goal: p95 < 16.7 ms):`);
    for (const tab of quick && rate === 4 ? ['console', 'program'] : TABS) {
      if (!(await showTab(page, tab))) {
        console.log(`  ${tab.padEnd(8)} (not a tab at this width)`);
        continue;
      }
      const q = await timed(page, n);
      const ok = rate === 1 ? q.median <= 2 && q.p95 <= 4 : q.p95 < 16.7;
      console.log(`  ${tab.padEnd(8)} median ${ms(q.median)} ms   p95 ${ms(q.p95)} ms   max ${ms(q.max)} ms   ${verdict(ok)}`);
    }
    await cdp.send('Emulation.setCPUThrottlingRate', { rate: 1 });
    await context.close();
  }

  // 3. Max, live.
  if (parts.has(3)) console.log('both models at max, live on the animation frames, the median of one-second windows (goal: 5x the page that wrote every cell at once):');
  for (const model of parts.has(3) ? ['kit', '8085'] : []) {
    const { context, page } = await runningPage({ program: sweepProgram, model, speed: 'max' });
    const windows = quick ? 3 : 7;
    const r = await page.evaluate(async (n) => {
      const frame = () => new Promise((done) => requestAnimationFrame(done));
      for (let i = 0; i < 30; i++) await frame(); // warm up
      const out = [];
      for (let w = 0; w < n; w++) {
        const c0 = window.kit85.state().cycles;
        const t0 = performance.now();
        let frames = 0;
        while (performance.now() - t0 < 1000) {
          await frame();
          frames++;
        }
        out.push({ cycles: window.kit85.state().cycles - c0, ms: performance.now() - t0, frames });
      }
      return out;
    }, windows);
    if (!(await page.evaluate(() => window.kit85.state().RunExecute))) throw new Error('the program stopped running');
    const rates = r.map((w) => ({ ips: w.cycles / SWEEP_T_PER_INSTRUCTION / (w.ms / 1000), fps: w.frames / (w.ms / 1000) }))
      .sort((a, b) => a.ips - b.ips);
    const mid = rates[Math.floor(rates.length / 2)];
    const ratio = mid.ips / MAX_BEFORE[model];
    console.log(`  ${model.padEnd(5)} ${(mid.ips / 1e6).toFixed(2).padStart(7)} M instructions/s (${mid.fps.toFixed(0)} frames/s;` +
      ` windows ${(rates[0].ips / 1e6).toFixed(2)} to ${(rates[rates.length - 1].ips / 1e6).toFixed(2)})` +
      `   ${ratio.toFixed(1)}x the page before   ${verdict(ratio >= 5)}`);
    await context.close();
  }
} finally {
  await browser.close();
  await server.stop();
}
if (failures) console.log(`${failures} figure(s) missed their goal`);
