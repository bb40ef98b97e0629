// The Program tab on large inputs, in Chromium: how long the page takes
// from the press to the answer (the status line), and the longest frame
// gap meanwhile, for a source with tens of thousands of errors, a 1 MiB
// source of NOPs, and a 1 MiB Intel HEX file. Goal: each answered in well
// under a second (0.5 s here), the HEX file without a frame gap of more
// than 100 ms. Needs build/kit85 and build-web/web (make native web) and
// tests/browser's npm packages.
//
//   node bench/web_program.mjs
import { startServer, launchBrowser } from '../tests/browser/harness.mjs';

const hex2 = (v) => v.toString(16).toUpperCase().padStart(2, '0');

// 1 MiB of Intel HEX: records of 16 bytes over the 64 KiB again and again.
function hexFile(bytes) {
  const out = [];
  let size = 0;
  for (let i = 0; size + 44 + 12 <= bytes; i++) {
    const a = (i * 16) & 0xffff;
    const rec = [16, a >> 8, a & 0xff, 0, ...Array.from({ length: 16 }, (_, k) => (i + k) & 0xff)];
    const sum = (0x100 - (rec.reduce((x, y) => x + y, 0) & 0xff)) & 0xff;
    const line = ':' + rec.map(hex2).join('') + hex2(sum) + '\n';
    out.push(line);
    size += line.length;
  }
  out.push(':00000001FF\n');
  return out.join('');
}

const server = await startServer();
const browser = await launchBrowser();
let failures = 0;
try {
  const context = await browser.newContext({ viewport: { width: 1366, height: 800 } });
  await context.addInitScript(() => {
    localStorage.setItem('kit85:agree01', 'i1');
    localStorage.setItem('kit85:chkv03', 'i1');
  });
  const page = await context.newPage();
  await page.goto(server.url);
  await page.waitForFunction(() => window.kit85 && window.kit85.scene() === 'darkmode', null, { timeout: 20000 });
  await page.click('#tab-program');
  await page.locator('#editor .cm-content').waitFor();

  // Presses `selector` (or hands the file to the file input) and waits for
  // the status line to answer; the time and the longest frame gap.
  async function answer(act) {
    await page.evaluate(() => {
      window.benchGap = 0;
      let last = performance.now();
      const tick = (t) => {
        window.benchGap = Math.max(window.benchGap, t - last);
        last = t;
        if (window.benchTicking) requestAnimationFrame(tick);
      };
      window.benchTicking = true;
      requestAnimationFrame(tick);
      window.benchStart = performance.now();
      window.benchStatus = document.querySelector('#asm-status').textContent;
    });
    await act();
    await page.waitForFunction(() => {
      const el = document.querySelector('#asm-status');
      return el.dataset.kind !== 'busy' && el.textContent !== window.benchStatus;
    }, null, { timeout: 600000 });
    return page.evaluate(() => {
      window.benchTicking = false;
      return { ms: performance.now() - window.benchStart, gap: window.benchGap, status: document.querySelector('#asm-status').textContent };
    });
  }

  const cases = [
    ['39,464 errors', '\tBOGUS\n'.repeat(39464)],
    ['1 MiB source of NOPs', '\tNOP\n'.repeat((1 << 20) / 5)],
  ];
  for (const [name, source] of cases) {
    await page.evaluate((t) => window.kit85.setSource(t), source);
    // Pressed from a task of the page's own: a page that froze on its
    // answer would hold the driver's click too.
    const r = await answer(() => page.evaluate(() => setTimeout(() => document.querySelector('button[data-op="assemble"]').click())));
    const ok = r.ms < 500;
    if (!ok) failures++;
    console.log(`${name.padEnd(24)} answered in ${r.ms.toFixed(0).padStart(5)} ms (longest frame gap ${r.gap.toFixed(0)} ms)   ${ok ? 'ok' : 'MISSED'}`);
    console.log(`  ${r.status.slice(0, 100)}`);
    await page.evaluate(() => window.kit85.setSource(''));
  }
  const hex = hexFile(1 << 20);
  const r = await answer(() => page.setInputFiles('#asm-file', { name: 'big.hex', mimeType: 'text/plain', buffer: Buffer.from(hex) }));
  const ok = r.ms < 500 && r.gap < 100;
  if (!ok) failures++;
  console.log(`${'1 MiB HEX file'.padEnd(24)} answered in ${r.ms.toFixed(0).padStart(5)} ms (longest frame gap ${r.gap.toFixed(0)} ms)   ${ok ? 'ok' : 'MISSED'}`);
  console.log(`  ${r.status.slice(0, 100)}`);
  await context.close();
} finally {
  await browser.close();
  await server.stop();
}
if (failures) console.log(`${failures} figure(s) missed their goal`);
