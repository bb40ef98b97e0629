// Offline use: the service worker keeps every file of the page, the kit
// starts and runs a program with the network off and the server gone, a new
// build replaces the old cache, and the manifest is one that Chromium accepts.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { cpSync, mkdtempSync, readFileSync, readdirSync, rmSync, appendFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, relative, resolve } from 'node:path';
import {
  repoRoot, webRoot, startServer, launchBrowser, assertSameOrigin, enterSimulator, press, state,
} from './harness.mjs';

// Every file of a built page, as paths relative to its folder; FILE.gz is
// the server's compressed copy of FILE, not a file of the page.
function pageFiles(root) {
  const out = [];
  const walk = (dir) => {
    for (const entry of readdirSync(dir, { withFileTypes: true })) {
      if (entry.name.startsWith('.') || entry.name.endsWith('.gz')) continue;
      const path = join(dir, entry.name);
      if (entry.isDirectory()) walk(path);
      else out.push(relative(root, path).split('\\').join('/'));
    }
  };
  walk(root);
  return out.sort();
}

function swVersion(root) {
  const m = readFileSync(join(root, 'sw.js'), 'utf8').match(/version: '([0-9a-f]+)'/);
  assert.ok(m, 'the built sw.js carries a cache version');
  return m[1];
}

// The kit's caches and the files in each, as paths relative to the page.
async function cachedFiles(page) {
  return page.evaluate(async () => {
    const base = new URL('./', location.href).href;
    const result = {};
    for (const name of await caches.keys()) {
      const cache = await caches.open(name);
      result[name] = (await cache.keys()).map((r) => r.url.slice(base.length)).sort();
    }
    return result;
  });
}

// Resolves once the service worker is installed (its cache complete) and in
// control of the page; an install that fails shows as a timeout here.
async function waitForWorker(page, timeout = 15000) {
  const controlled = await page.evaluate(async (ms) => {
    const control = (async () => {
      await navigator.serviceWorker.ready;
      if (!navigator.serviceWorker.controller) {
        await new Promise((done) => navigator.serviceWorker.addEventListener('controllerchange', done, { once: true }));
      }
      return true;
    })();
    return Promise.race([control, new Promise((done) => setTimeout(() => done(false), ms))]);
  }, timeout);
  assert.ok(controlled, 'the service worker installs and takes control of the page');
}

let browser;
before(async () => {
  browser = await launchBrowser();
});
after(async () => {
  if (browser) await browser.close();
});

async function openSession(server) {
  const context = await browser.newContext({ viewport: { width: 360, height: 740 } });
  const page = await context.newPage();
  const session = { context, page, requests: [], problems: [] };
  context.on('request', (r) => session.requests.push(r.url()));
  page.on('pageerror', (e) => session.problems.push(String(e)));
  await page.goto(server.url);
  return session;
}

test('first visit caches every file; offline, with the server gone, the kit runs a program', { timeout: 90000 }, async () => {
  const server = await startServer();
  let session;
  try {
    session = await openSession(server);
    const { page, context } = session;
    await enterSimulator(page);
    await waitForWorker(page);

    const caches = await cachedFiles(page);
    assert.deepEqual(Object.keys(caches), [`kit85-${swVersion(webRoot)}`], 'one cache, of this build');
    const missing = pageFiles(webRoot).filter((f) => !Object.values(caches)[0].includes(f));
    assert.deepEqual(missing, [], 'files of the page missing from the cache');

    await context.setOffline(true);
    await server.stop();
    await page.reload();
    await enterSimulator(page);
    await press(page, '2', '0', '0', '0', 'next', '3', 'E', 'next', '0', '5', 'next', '7', '6', 'next');
    await press(page, 'GO', '2', '0', '0', '0', 'Fill');
    await page.waitForFunction(() => window.kit85.state().MemDisp === 'E   ', null, { timeout: 10000 });
    const s = await state(page);
    assert.equal(s.A, '05');
    assert.equal(s.pointer, 0x2002);

    // The kit's own pages open offline too.
    await page.goto(server.url + 'help.html');
    assert.match(await page.title(), /Help/);
  } finally {
    if (session) {
      await session.context.close();
      assertSameOrigin(session, server.origin);
    }
    await server.stop();
  }
});

test('a new build of the page replaces the old cache', { timeout: 90000 }, async () => {
  const root = mkdtempSync(join(tmpdir(), 'kit85-web-'));
  let server;
  let session;
  try {
    cpSync(webRoot, root, { recursive: true });
    server = await startServer({ root });
    session = await openSession(server);
    const { page } = session;
    await waitForWorker(page);
    const oldVersion = swVersion(root);
    assert.deepEqual(Object.keys(await cachedFiles(page)), [`kit85-${oldVersion}`]);

    // A changed file and the build's precache step, as a rebuild runs it.
    appendFileSync(join(root, 'help.html'), '<!-- rebuilt -->\n');
    execFileSync('cmake', [
      `-DWEB_DIR=${root}`, `-DSW_SOURCE=${resolve(repoRoot, 'web', 'sw.js')}`,
      '-P', resolve(repoRoot, 'platform', 'web', 'precache.cmake'),
    ], { stdio: 'ignore' });
    const newVersion = swVersion(root);
    assert.notEqual(newVersion, oldVersion, 'a changed file changes the cache version');

    await page.reload();
    const wanted = [`kit85-${newVersion}`];
    for (let tries = 0; ; tries++) {
      const names = await page.evaluate(() => caches.keys());
      if (names.join() === wanted.join()) break;
      assert.ok(tries < 100, `caches after the rebuild: ${names.join(', ')}`);
      await new Promise((done) => setTimeout(done, 100));
    }
    const help = await page.evaluate(async () => (await (await caches.match('help.html')).text()));
    assert.match(help, /<!-- rebuilt -->/);
  } finally {
    if (session) {
      await session.context.close();
      assertSameOrigin(session, server.origin);
    }
    if (server) await server.stop();
    rmSync(root, { recursive: true, force: true });
  }
});

// Width and height from a PNG's IHDR chunk.
function pngSize(buffer) {
  assert.equal(buffer.subarray(1, 4).toString('latin1'), 'PNG', 'a PNG file');
  return `${buffer.readUInt32BE(16)}x${buffer.readUInt32BE(20)}`;
}

test('the manifest parses, names icons that exist at their sizes, and the page is installable', { timeout: 90000 }, async () => {
  const server = await startServer();
  let session;
  try {
    session = await openSession(server);
    const { page } = session;
    await waitForWorker(page);
    const cdp = await session.context.newCDPSession(page);
    const { errors, data } = await cdp.send('Page.getAppManifest');
    assert.deepEqual(errors, [], 'manifest errors reported by Chromium');
    const manifest = JSON.parse(data);
    assert.equal(manifest.name, 'Kit85');
    assert.equal(manifest.display, 'standalone');

    const purposes = new Set();
    for (const icon of manifest.icons) {
      const response = await fetch(new URL(icon.src, server.url + 'manifest.webmanifest'));
      assert.equal(response.status, 200, icon.src);
      assert.equal(response.headers.get('content-type'), icon.type, icon.src);
      const body = Buffer.from(await response.arrayBuffer());
      if (icon.type === 'image/png') assert.equal(pngSize(body), icon.sizes, icon.src);
      else assert.match(body.toString('utf8'), /<svg[^>]*viewBox=/, icon.src);
      for (const p of (icon.purpose || 'any').split(' ')) purposes.add(`${p} ${icon.sizes}`);
    }
    for (const need of ['any 192x192', 'any 512x512', 'maskable 512x512', 'any any']) {
      assert.ok(purposes.has(need), `an icon for ${need}`);
    }

    // A test context is a private one, which alone keeps Chromium from
    // offering the install; any other reason counts.
    const { installabilityErrors } = await cdp.send('Page.getInstallabilityErrors');
    const reasons = installabilityErrors.map((e) => e.errorId).filter((id) => id !== 'in-incognito');
    assert.deepEqual(reasons, [], 'Chromium finds the page installable');
  } finally {
    if (session) {
      await session.context.close();
      assertSameOrigin(session, server.origin);
    }
    await server.stop();
  }
});
