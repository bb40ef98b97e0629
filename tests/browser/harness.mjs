// Shared set-up of the browser tests: one `kit85 serve` for the whole test
// file, Debian's Chromium through playwright-core, a fresh context per test,
// and a record of every request the page makes. Any request to another
// origin fails the test that made it.
import { spawn } from 'node:child_process';
import { existsSync } from 'node:fs';
import { dirname, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { after, before } from 'node:test';
import assert from 'node:assert/strict';
import { chromium } from 'playwright-core';

const here = dirname(fileURLToPath(import.meta.url));
export const repoRoot = resolve(here, '..', '..');
export const kit85Binary = process.env.KIT85_BIN || resolve(repoRoot, 'build', 'kit85');
export const webRoot = process.env.KIT85_WEB_ROOT || resolve(repoRoot, 'build-web', 'web');

function findChromium() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  for (const dir of (process.env.PATH || '').split(':')) {
    for (const name of ['chromium', 'chromium-browser']) {
      const candidate = resolve(dir || '.', name);
      if (existsSync(candidate)) return candidate;
    }
  }
  throw new Error('no chromium on PATH (scripts/setup.sh installs it)');
}

// Starts `kit85 serve` on a port the system picks; resolves with its base
// address ("http://127.0.0.1:PORT/") and a stop function.
export function startServer({ root = webRoot } = {}) {
  return new Promise((resolvePromise, reject) => {
    const child = spawn(kit85Binary, ['serve', '--port', '0', '--root', root], {
      stdio: ['ignore', 'pipe', 'pipe'],
    });
    let out = '';
    let err = '';
    const timer = setTimeout(() => {
      child.kill('SIGTERM');
      reject(new Error(`kit85 serve did not start: ${err}`));
    }, 10000);
    child.stdout.on('data', (chunk) => {
      out += chunk;
      const m = out.match(/http:\/\/[^\s/]+\//);
      if (m) {
        clearTimeout(timer);
        resolvePromise({
          url: m[0],
          origin: new URL(m[0]).origin,
          stop: () =>
            new Promise((done) => {
              if (child.exitCode !== null) return done();
              child.once('exit', () => done());
              child.kill('SIGTERM');
            }),
        });
      }
    });
    child.stderr.on('data', (chunk) => {
      err += chunk;
    });
    child.once('error', (e) => {
      clearTimeout(timer);
      reject(e);
    });
    child.once('exit', (code) => {
      clearTimeout(timer);
      if (!out.includes('http://')) reject(new Error(`kit85 serve exited (${code}): ${err}`));
    });
  });
}

export async function launchBrowser() {
  const args = ['--disable-gpu', '--no-first-run', '--no-default-browser-check', '--mute-audio'];
  if (typeof process.getuid === 'function' && process.getuid() === 0) args.push('--no-sandbox');
  return chromium.launch({ executablePath: findChromium(), headless: true, args });
}

// Call once at the top of a test file. Returns an object whose members are
// filled in before the first test:
//   kit.server  { url, origin, stop }
//   kit.browser the Chromium instance
//   kit.open(opts) -> { context, page, requests, url } a fresh context and page
//     (opts: viewport, path, clock (true: page.clock.install before load),
//      goto (default true), contextOptions)
//   kit.close(session) closes the context and asserts that every request
//     stayed on the server's origin.
export function useKit() {
  const kit = {};
  const sessions = new Set();
  before(async () => {
    kit.server = await startServer();
    kit.browser = await launchBrowser();
  });
  after(async () => {
    for (const s of sessions) await s.context.close().catch(() => {});
    if (kit.browser) await kit.browser.close();
    if (kit.server) await kit.server.stop();
  });
  kit.open = async ({ viewport = { width: 360, height: 740 }, path = '', clock = false, goto = true,
    contextOptions = {} } = {}) => {
    const context = await kit.browser.newContext({ viewport, ...contextOptions });
    const page = await context.newPage();
    const requests = [];
    const problems = [];
    context.on('request', (r) => requests.push(r.url()));
    const log = [];
    page.on('pageerror', (e) => problems.push(String(e)));
    page.on('console', (m) => log.push(`${m.type()}: ${m.text()}`));
    const session = { context, page, requests, problems, log, url: kit.server.url + path };
    page.kit85Log = log;
    sessions.add(session);
    if (clock) await page.clock.install();
    if (goto) await page.goto(session.url);
    return session;
  };
  kit.close = async (session) => {
    sessions.delete(session);
    await session.context.close();
    assertSameOrigin(session, kit.server.origin);
  };
  return kit;
}

export function assertSameOrigin(session, origin) {
  const foreign = session.requests.filter((u) => {
    if (u.startsWith('data:') || u.startsWith('blob:')) return false;
    try {
      return new URL(u).origin !== origin;
    } catch {
      return true;
    }
  });
  assert.deepEqual(foreign, [], 'requests to another origin');
  assert.deepEqual(session.problems, [], 'uncaught errors on the page');
}

// --- helpers for driving the page -------------------------------------------

// Waits until the simulator takes input (window.kit85 is there).
export async function waitForKit(page, timeout = 15000) {
  try {
    await page.waitForFunction(() => !!window.kit85, null, { timeout });
  } catch (e) {
    e.message += `\npage console:\n${(page.kit85Log || []).join('\n')}`;
    throw e;
  }
}

// Accepts the terms if shown and waits for the simulator.
export async function enterSimulator(page) {
  await waitForKit(page);
  const scene = await page.evaluate(() => window.kit85.scene());
  if (scene === 'terms') await page.click('#accept');
  await page.waitForFunction(() => window.kit85.scene() === 'darkmode', null, { timeout: 15000 });
}

// Waits for n animation frames.
export async function frames(page, n = 2) {
  await page.evaluate(
    (count) =>
      new Promise((done) => {
        let left = count;
        const tick = () => (--left <= 0 ? done() : requestAnimationFrame(tick));
        requestAnimationFrame(tick);
      }),
    n,
  );
}

// Presses a sequence of keypad keys: hex digits by data-key, other names by data-op.
export async function press(page, ...names) {
  for (const name of names) {
    const sel = /^[0-9A-F]$/.test(name) ? `button[data-key="${name}"]` : `button[data-op="${name}"]`;
    await page.click(sel);
    await frames(page, 1);
  }
}

// Assemble, Run and a HEX file put a program into memory in the store's
// turn, a moment after the press: waits until the Program tab's status
// says how it went.
export async function asmSettled(page) {
  await page.waitForFunction(() => document.querySelector('#asm-status').dataset.kind !== 'busy');
}

export function state(page) {
  return page.evaluate(() => window.kit85.state());
}

export async function digits(page) {
  return page.evaluate(() =>
    ['M1', 'M2', 'M3', 'M4', 'D1', 'D2'].map((id) => {
      const el = document.getElementById(id);
      return { char: el.dataset.char, font: el.dataset.font };
    }),
  );
}

// Types bytes into memory from `address` with the keypad: RESET, the four
// address digits, NEXT, then two digits and NEXT per byte.
export async function enterProgram(page, address, bytes) {
  await press(page, 'Reset', ...address.split(''), 'next');
  for (const b of bytes) await press(page, b[0], b[1], 'next');
}

// Runs from `address` with GO, the address and the run key.
export async function runFrom(page, address) {
  await press(page, 'GO', ...address.split(''), 'Fill');
}

// Waits until the run in progress (if any) has ended.
export async function waitForRunEnd(page, timeout = 10000) {
  await page.waitForFunction(() => !window.kit85.state().RunExecute, null, { timeout });
}

// Local-storage entries of the kit (key without the "kit85:" prefix),
// written before the page's own scripts on every load of the context.
export async function seedStore(context, entries) {
  await context.addInitScript((e) => {
    for (const [k, v] of Object.entries(e)) localStorage.setItem('kit85:' + k, v);
  }, entries);
}

// The kit's local-storage entries, prefix removed. Memory cells, which
// local storage keeps in pages of 256 ("mem.20": "c" and two characters a
// cell, U+0100 twice for a cell without an entry), are given one a key as
// the kit names them: "2000.dat": "s3E".
export function storedEntries(page) {
  return page.evaluate(() => {
    const out = {};
    for (let i = 0; i < localStorage.length; i++) {
      const k = localStorage.key(i);
      if (!k.startsWith('kit85:')) continue;
      const v = localStorage.getItem(k);
      const p = /^kit85:mem\.([0-9A-F]{2})$/.exec(k);
      if (!p || v[0] !== 'c') {
        out[k.slice(6)] = v;
        continue;
      }
      for (let c = 0; c < 256; c++) {
        const text = v.substr(1 + 2 * c, 2);
        if (text[0] === '\u0100') continue;
        const key = p[1] + c.toString(16).toUpperCase().padStart(2, '0') + '.dat';
        if (!(key in out)) out[key] = 's' + text;
      }
    }
    return out;
  });
}

// The kit's writes reach local storage with the flush after them (a frame
// at most), another tab's a moment later: the entry under key (as
// storedEntries names it) once it is `expected`, or what it is after a
// second of frames.
export async function waitForStored(page, key, expected) {
  let v;
  for (let i = 0; i < 60; i++) {
    v = (await storedEntries(page))[key] ?? null;
    if (v === expected) break;
    await frames(page, 1);
  }
  return v;
}

// The stored entry of memory cell HHHH, as storedEntries gives it, or null.
export async function storedCell(page, address) {
  const entries = await storedEntries(page);
  return entries[`${address}.dat`] ?? null;
}

export function isVisible(page, selector) {
  return page.locator(selector).isVisible();
}

// --- accessibility ------------------------------------------------------------

// axe-core's source, evaluated in the page over the debugging protocol: the
// page's Content-Security-Policy allows no injected script tag, and it is
// not loosened for the check.
let axeSource = null;
async function loadAxe(page) {
  if (!axeSource) {
    const { readFile } = await import('node:fs/promises');
    axeSource = await readFile(resolve(here, 'node_modules', 'axe-core', 'axe.min.js'), 'utf8');
  }
  if (!(await page.evaluate(() => !!window.axe))) await page.evaluate(axeSource);
}

// The axe-core violations of what the page shows now (WCAG 2.1 A and AA and
// axe's best practices), each as "rule: selector, selector".
export async function axeViolations(page) {
  await loadAxe(page);
  const violations = await page.evaluate(async () => {
    const result = await window.axe.run(document, {
      runOnly: { type: 'tag', values: ['wcag2a', 'wcag2aa', 'wcag21a', 'wcag21aa', 'best-practice'] },
      resultTypes: ['violations'],
    });
    return result.violations.map((v) => `${v.id}: ${v.nodes.map((n) => n.target.join(' ')).join(', ')}`);
  });
  return violations;
}
