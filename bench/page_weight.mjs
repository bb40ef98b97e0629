// The page's weight, gzip-compressed (level 9) as a server would send it:
//   - the page as it loads: every file Chromium fetches from opening the
//     page to the simulator with the program editor ready (terms accepted);
//   - the offline cache: every file the service worker keeps, which a first
//     visit downloads in the background (the install icons and the help,
//     terms and privacy pages too);
//   - the page's files: the offline cache without the install icons and
//     the licence text, every file that the page itself reads;
//   - the program editor's share: its bundle, its licences,
//     the examples.
// Needs build/kit85 and a clean build-web/web (make native web) and
// tests/browser's npm packages. Exits 1 when the page's files are over
// their budget (250 KB).
//
//   node bench/page_weight.mjs [--budget KB]
import { readFileSync, readdirSync, statSync } from 'node:fs';
import { join, relative } from 'node:path';
import { gzipSync } from 'node:zlib';
import { startServer, launchBrowser, webRoot } from '../tests/browser/harness.mjs';

const budgetAt = process.argv.indexOf('--budget');
const budgetKB = budgetAt > 0 ? Number(process.argv[budgetAt + 1]) : 250;

const gz = (file) => gzipSync(readFileSync(join(webRoot, file)), { level: 9 }).length;
const kb = (n) => (n / 1000).toFixed(1).padStart(7) + ' KB';

function filesUnder(dir) {
  const out = [];
  for (const name of readdirSync(dir)) {
    const p = join(dir, name);
    if (statSync(p).isDirectory()) out.push(...filesUnder(p));
    else out.push(relative(webRoot, p));
  }
  return out;
}

// The service worker's list, as the build wrote it.
function precacheFiles() {
  const sw = readFileSync(join(webRoot, 'sw.js'), 'utf8');
  const block = /\/\* precache:begin \*\/([\s\S]*?)\/\* precache:end \*\//.exec(sw);
  if (!block) throw new Error('sw.js has no precache list: build the page first');
  return [...block[1].matchAll(/'((?:[^'\\]|\\.)*)'/g)].map((m) => m[1].replace(/\\(.)/g, '$1')).filter((f) => f !== block[1].match(/version: '([^']*)'/)?.[1]);
}

async function pageLoadFiles() {
  const server = await startServer();
  const browser = await launchBrowser();
  try {
    const context = await browser.newContext({ viewport: { width: 1366, height: 800 } });
    await context.addInitScript(() => {
      localStorage.setItem('kit85:agree01', 'i1');
      localStorage.setItem('kit85:chkv03', 'i1');
    });
    const files = new Set();
    const page = await context.newPage();
    // The service worker's own downloads are the offline cache, not the load.
    page.on('response', (r) => {
      const u = new URL(r.url());
      if (u.origin === server.origin) files.add(decodeURIComponent(u.pathname.slice(1)) || 'index.html');
    });
    await page.goto(server.url);
    await page.waitForFunction(() => window.kit85 && window.kit85.scene() === 'darkmode', null, { timeout: 20000 });
    await page.click('#tab-program');
    await page.locator('#editor .cm-content').waitFor();
    await page.waitForTimeout(300);
    await context.close();
    return [...files].sort();
  } finally {
    await browser.close();
    await server.stop();
  }
}

function table(title, files) {
  let total = 0;
  console.log(title);
  for (const f of files.map((f) => [f, gz(f)]).sort((a, b) => b[1] - a[1])) {
    total += f[1];
    console.log(`  ${kb(f[1])}  ${f[0]}`);
  }
  console.log(`  ${kb(total)}  in all (${files.length} files)\n`);
  return total;
}

const load = await pageLoadFiles();
const loadTotal = table('The page as it loads (to the simulator with the editor ready):', load);
const cached = precacheFiles();
// Hidden files and the server's compressed copies (NAME.gz beside NAME)
// are no files of the page.
const stray = filesUnder(webRoot).filter((f) => !cached.includes(f) && !f.split('/').some((p) => p.startsWith('.')) &&
  !(f.endsWith('.gz') && cached.includes(f.slice(0, -3))));
if (stray.length) console.log(`(not in the service worker's list, left out: ${stray.join(', ')})\n`);
const cacheTotal = table('The offline cache (every file the service worker keeps):', cached);
const pageFiles = cached.filter((f) => !f.startsWith('icons/') && !/licen[cs]es?\.txt$/.test(f));
const pageTotal = table("The page's files (the offline cache without the install icons and the licence text):", pageFiles);
// The page's own modules are bundled into js/boot.js by the build, so the
// editor's share is its bundle and the examples.
const editorFiles = cached.filter((f) => /^(editor\.|examples\/)/.test(f));
const editorTotal = table("The program editor's share:", editorFiles);

console.log(`page as it loads ${kb(loadTotal).trim()}, offline cache ${kb(cacheTotal).trim()}, ` +
  `page's files ${kb(pageTotal).trim()} (budget ${budgetKB} KB), editor ${kb(editorTotal).trim()}`);
if (pageTotal > budgetKB * 1000) {
  console.error(`the page is over its budget: ${kb(pageTotal).trim()} > ${budgetKB} KB`);
  process.exitCode = 1;
}
