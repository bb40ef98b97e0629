// The exact 8085 in Chromium: the benchmark's program on a bare memory
// through the WebAssembly build of the processor (kit85_bench_exact, in
// build-web/bench/, compiled as the page compiles its processors), against
// the same model natively (build/bench/exact_bench) in the same run. The
// target: WebAssembly at least half the native figure. Needs build/ and
// build-web/ (make native web) and tests/browser's npm packages.
//
//   node bench/exact_web.mjs [millions of instructions]
import { execFileSync } from 'node:child_process';
import { fileURLToPath } from 'node:url';
import path from 'node:path';
import { startServer, launchBrowser } from '../tests/browser/harness.mjs';

const millions = Number(process.argv[2]) || 200;
const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');

const json = JSON.parse(execFileSync(path.join(root, 'build/bench/exact_bench'),
  ['--benchmark_format=json', '--benchmark_min_time=1'], { encoding: 'utf8' }));
const nativeMips = json.benchmarks[0].exact_MIPS;

const server = await startServer({ root: path.join(root, 'build-web', 'bench') });
const browser = await launchBrowser();
try {
  const page = await browser.newPage();
  await page.goto(server.url);
  await page.waitForFunction(() => typeof window.createKit85Bench === 'function', null, { timeout: 20000 });
  const best = await page.evaluate(async (n) => {
    const m = await window.createKit85Bench();
    m._kit85_bench_exact(20); // warm up
    let ms = Infinity;
    for (let i = 0; i < 3; ++i) ms = Math.min(ms, m._kit85_bench_exact(n));
    return ms;
  }, millions);
  if (best < 0) throw new Error('the model did not run every instruction');
  const webMips = millions / (best / 1000);
  console.log(`exact 8085, benchmark program, bare memory:`);
  console.log(`  native ${nativeMips.toFixed(1)} M instructions/s`);
  console.log(`  WebAssembly (Chromium) ${webMips.toFixed(1)} M instructions/s`);
  console.log(`  WebAssembly / native ${(webMips / nativeMips).toFixed(2)} (target 0.5 or more)`);
} finally {
  await browser.close();
  await server.stop();
}
