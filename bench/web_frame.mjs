// The cost of one frame of the page while a program runs forever: the
// kit's frame (ten instruction steps) and the repaint of its changes,
// measured in Chromium over a few thousand frames. Needs build/kit85 and
// build-web/web (make native web) and tests/browser's npm packages.
//
//   node bench/web_frame.mjs [frames]
import { startServer, launchBrowser } from '../tests/browser/harness.mjs';

const frames = Number(process.argv[2]) || 5000;

// A loop that touches registers, memory, the panel and the console:
// 2000: INR A; INX H; MOV M,A; JMP 2000.
const program = (process.env.PROGRAM || '3C 23 77 C3 00 20').split(' ');

const server = await startServer();
const browser = await launchBrowser();
try {
  const context = await browser.newContext({ viewport: { width: 1366, height: 800 } });
  await context.addInitScript((bytes) => {
    localStorage.setItem('kit85:agree01', 'i1');
    localStorage.setItem('kit85:chkv03', 'i1');
    bytes.forEach((b, i) => localStorage.setItem(`kit85:${(0x2000 + i).toString(16).toUpperCase()}.dat`, 's' + b));
  }, program);
  const page = await context.newPage();
  await page.goto(server.url);
  await page.waitForFunction(() => window.kit85 && window.kit85.scene() === 'darkmode', null, { timeout: 20000 });
  for (const k of ['GO', '2', '0', '0', '0', 'Fill']) {
    await page.click(/^[0-9A-F]$/.test(k) ? `button[data-key="${k}"]` : `button[data-op="${k}"]`);
  }
  await page.waitForFunction(() => window.kit85.state().RunExecute);
  await page.evaluate(() => window.kit85.timeFrames(300)); // warm up
  const times = await page.evaluate((n) => window.kit85.timeFrames(n), frames);
  const st = await page.evaluate(() => window.kit85.state());
  if (!st.RunExecute) throw new Error('the program stopped running during the measurement');
  times.sort((a, b) => a - b);
  const at = (q) => times[Math.min(times.length - 1, Math.floor(q * times.length))];
  const mean = times.reduce((a, b) => a + b, 0) / times.length;
  console.log(`web frame (kit85_frame, 10 steps, + repaint) over ${times.length} frames:`);
  console.log(`  median ${at(0.5).toFixed(3)} ms   p95 ${at(0.95).toFixed(3)} ms   p99 ${at(0.99).toFixed(3)} ms   mean ${mean.toFixed(3)} ms   max ${times[times.length - 1].toFixed(3)} ms`);
  await context.close();
} finally {
  await browser.close();
  await server.stop();
}
