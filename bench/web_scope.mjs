// The DAC scope on the page: the sine wave experiment runs on the exact
// 8085 at its real speed while the Bench tab shows its DAC and scope, and
// the cost of each frame is measured in Chromium: the kit's frame (a
// sixtieth of a second of the processor, the 8255 and the DAC), the
// page's changes, the bench's boards and the scope's trace redrawn, and
// the style and layout they cause. Then the page's own animation frames
// are counted for a few seconds. Needs build/kit85 and build-web/web
// (make native web) and tests/browser's npm packages. Exits 1 when a
// frame's work does not fit a frame at 60 a second (p95 over 16.7 ms).
//
//   node bench/web_scope.mjs [frames]
import { startServer, launchBrowser } from '../tests/browser/harness.mjs';

const frames = Number(process.argv[2]) || 1200;
const BUDGET_MS = 1000 / 60;

const server = await startServer();
const browser = await launchBrowser();
try {
  const context = await browser.newContext({ viewport: { width: 1366, height: 800 } });
  await context.addInitScript(() => {
    localStorage.setItem('kit85:agree01', 'i1');
    localStorage.setItem('kit85:chkv03', 'i1');
  });
  const page = await context.newPage();
  await page.goto(server.url);
  await page.waitForFunction(() => window.kit85 && window.kit85.scene() === 'darkmode', null, { timeout: 20000 });
  await page.click('#tab-bench');
  await page.selectOption('#bench-examples', 'io-dac-sine.asm');
  await page.waitForSelector('[data-board="dac"] .trace', { state: 'attached' });
  await page.click('button[data-op="benchrun"]');
  await page.waitForFunction(() => window.kit85.bench().dac.samples > 10000);

  await page.evaluate(() => window.kit85.timeFrames(120, true)); // warm up
  const before = await page.evaluate(() => window.kit85.bench().dac.samples);
  const times = await page.evaluate((n) => window.kit85.timeFrames(n, true), frames);
  const after = await page.evaluate(() => window.kit85.bench().dac.samples);
  const path = await page.getAttribute('[data-board="dac"] .trace', 'd');
  if (!(await page.evaluate(() => window.kit85.state().RunExecute))) throw new Error('the program stopped running during the measurement');
  if (!path || path.length < 100) throw new Error('the scope drew no trace');

  times.sort((a, b) => a - b);
  const at = (q) => times[Math.min(times.length - 1, Math.floor(q * times.length))];
  const mean = times.reduce((a, b) => a + b, 0) / times.length;
  console.log(`DAC scope, frame cost (kit85_frame at 3.072 MHz + repaint + bench and scope) over ${times.length} frames:`);
  console.log(`  median ${at(0.5).toFixed(3)} ms   p95 ${at(0.95).toFixed(3)} ms   p99 ${at(0.99).toFixed(3)} ms   mean ${mean.toFixed(3)} ms   max ${times[times.length - 1].toFixed(3)} ms`);
  console.log(`  ${Math.round((after - before) / times.length)} DAC samples a frame, a trace of ${path.length} characters`);

  // The page's own frames, as the browser paces them.
  const rate = await page.evaluate(() => new Promise((done) => {
    let n = 0;
    const start = performance.now();
    const tick = (now) => {
      n++;
      if (now - start >= 3000) done((n * 1000) / (now - start));
      else requestAnimationFrame(tick);
    };
    requestAnimationFrame(tick);
  }));
  console.log(`  the page's animation frames while it runs: ${rate.toFixed(1)} a second`);
  if (at(0.95) > BUDGET_MS) {
    console.error(`the DAC scope does not fit a frame at 60 a second: p95 ${at(0.95).toFixed(2)} ms > ${BUDGET_MS.toFixed(1)} ms`);
    process.exitCode = 1;
  }
  await context.close();
} finally {
  await browser.close();
  await server.stop();
}
