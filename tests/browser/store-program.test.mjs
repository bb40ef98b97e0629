// Programs and the browser store: a run's writes survive a reload or a
// closed tab however soon after the run; a store too full for a program
// takes none of it and says so; a program goes into memory whole, before
// or after another tab's; many errors are shown as the first ones and a
// count; tabs share the editor's source.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  useKit, enterSimulator, press, frames, seedStore, storedEntries, isVisible, asmSettled,
} from './harness.mjs';

const kit = useKit();

const hex2 = (v) => v.toString(16).toUpperCase().padStart(2, '0');
const hex4 = (v) => v.toString(16).toUpperCase().padStart(4, '0');

// Memory from `from` for `n` cells as the kit holds it (null: no entry).
const kitCells = (page, from, n) =>
  page.evaluate(([f, k]) => Array.from({ length: k }, (_, i) => window.kit85.load(f + i)), [from, n]);
// The same cells as local storage holds them.
async function storedCells(page, from, n) {
  const e = await storedEntries(page);
  return Array.from({ length: n }, (_, i) => {
    const v = e[`${hex4(from + i)}.dat`];
    return v === undefined ? null : v.slice(1);
  });
}

// Seeds `bytes` (hex texts) from `address` on, and the terms accepted.
function programEntries(address, bytes) {
  const e = { agree01: 'i1', chkv03: 'i1' };
  bytes.forEach((b, i) => { e[`${hex4(address + i)}.dat`] = 's' + b; });
  return e;
}

// 2000: LXI H,3000; MVI M,5A; INX H; MOV A,H; CPI 34; JNZ 2003; HLT:
// 5Ah into 3000h-33FFh.
const FILL_3000 = '21 00 30 36 5A 23 7C FE 34 C2 03 20 76'.split(' ');

// A program source of `n` bytes of `byte` from `address`.
function dbSource(address, byte, n) {
  const lines = [`\tORG ${hex4(address)}H`];
  for (let i = 0; i < n; i += 16) lines.push('\tDB ' + Array(Math.min(16, n - i)).fill(`0${hex2(byte)}H`).join(','));
  return lines.join('\n') + '\n';
}

// The same bytes as Intel HEX.
function hexFile(address, byte, n) {
  const out = [];
  for (let i = 0; i < n; i += 16) {
    const len = Math.min(16, n - i);
    const a = address + i;
    const rec = [len, a >> 8, a & 0xff, 0, ...Array(len).fill(byte)];
    const sum = (0x100 - (rec.reduce((x, y) => x + y, 0) & 0xff)) & 0xff;
    out.push(':' + rec.map(hex2).join('') + hex2(sum));
  }
  out.push(':00000001FF');
  return out.join('\n') + '\n';
}

// Fills local storage with another site's entries until not one more
// character fits.
async function fillStorage(page) {
  const n = await page.evaluate(() => {
    let k = 0;
    for (let size = 1 << 20; size >= 1; size = Math.floor(size / 2)) {
      for (;;) {
        try {
          localStorage.setItem(`filler-${k}`, 'x'.repeat(size));
          k++;
        } catch (e) {
          break;
        }
      }
    }
    return k;
  });
  assert.ok(n > 0);
}

const clearStorageFill = (page) =>
  page.evaluate(() => {
    for (const k of Object.keys(localStorage)) if (k.startsWith('filler-')) localStorage.removeItem(k);
  });

async function openProgramTab(page) {
  await page.click('#tab-program');
  await page.locator('#editor .cm-content').waitFor();
}

test('a run that wrote memory loses nothing to a reload or a closed tab straight after it', async () => {
  for (const how of ['reload', 'close']) {
    const s = await kit.open();
    await seedStore(s.context, { ...programEntries(0x2000, FILL_3000), cpumodel: 's8085', cpuspeed: 'sreal' });
    await s.page.reload();
    await enterSimulator(s.page);
    // Cells stored one a key (the seed writes them so, as older pages did)
    // are folded into their page of 256.
    await s.page.waitForFunction(() => localStorage.getItem('kit85:2000.dat') === null && localStorage.getItem('kit85:mem.20') !== null);
    assert.deepEqual(await kitCells(s.page, 0x2000, FILL_3000.length), FILL_3000);
    await press(s.page, 'GO', '2', '0', '0', '0');
    if (how === 'reload') {
      // The reload comes in the very frame that ends the run, before any
      // flush of its own could.
      await s.page.evaluate(() => {
        document.querySelector('button[data-op="Fill"]').click();
        const tick = () => {
          if (!window.kit85.state().RunExecute) location.reload();
          else requestAnimationFrame(tick);
        };
        requestAnimationFrame(tick);
        return new Promise(() => {});
      }).catch(() => {});
      await enterSimulator(s.page);
      assert.deepEqual(await kitCells(s.page, 0x3000, 1024), Array(1024).fill('5A'), 'the kit after the reload');
      assert.deepEqual(await storedCells(s.page, 0x3000, 1024), Array(1024).fill('5A'), 'local storage');
    } else {
      await s.page.click('button[data-op="Fill"]');
      await s.page.waitForFunction(() => !window.kit85.state().RunExecute);
      await s.page.close();
      const again = await s.context.newPage();
      await again.goto(s.url);
      await enterSimulator(again);
      assert.deepEqual(await kitCells(again, 0x3000, 1024), Array(1024).fill('5A'), 'a new tab after the closed one');
    }
    await kit.close(s);
  }
});

test('a full store: a run\'s refused cells are reported, and a program too big for it is written nowhere', async () => {
  const s = await kit.open({ viewport: { width: 1280, height: 900 } });
  const { page } = s;
  // 2000: MVI A,5A; STA 2400; HLT. And 512 cells at 2200h-23FFh.
  const old = Array.from({ length: 512 }, (_, i) => hex2(i & 0xff));
  await seedStore(s.context, { ...programEntries(0x2000, ['3E', '5A', '32', '00', '24', '76']), ...programEntries(0x2200, old) });
  await page.reload();
  await enterSimulator(page);
  await frames(page, 2);
  await fillStorage(page);

  // The run's write into a page of memory the store has no room for.
  await press(page, 'GO', '2', '0', '0', '0', 'Fill');
  await page.waitForFunction(() => !window.kit85.state().RunExecute);
  await page.waitForSelector('#store-error', { state: 'visible' });
  assert.match(await page.textContent('#store-error'), /Not saved: memory cell 2400h/);
  assert.equal(await page.evaluate(() => window.kit85.load(0x2400)), null, 'the kit claims no byte it could not store');
  await page.click('#store-error button');

  // 1,024 bytes over the 512 cells and 512 the store has no room for: none
  // of them goes in, the status says so, and so does the notice, which
  // also keeps the warning that the new source was not kept.
  await openProgramTab(page);
  await page.evaluate((t) => window.kit85.setSource(t), dbSource(0x2200, 0xee, 1024));
  await page.click('button[data-op="assemble"]');
  await asmSettled(page);
  const status = await page.textContent('#asm-status');
  assert.match(status, /Not written to memory: the browser's storage for the kit is full, so nothing of this program was written/);
  assert.match(status, /memory is as it was/);
  assert.deepEqual(await kitCells(page, 0x2200, 512), old);
  assert.deepEqual(await kitCells(page, 0x2400, 512), Array(512).fill(null));
  assert.deepEqual(await storedCells(page, 0x2200, 1024), [...old, ...Array(512).fill(null)]);
  assert.equal(await isVisible(page, '#store-error'), true);
  const notice = await page.textContent('#store-error');
  assert.match(notice, /memory cells 2200h/);
  assert.match(notice, /the program’s latest source/);
  assert.match(notice, /Save \.asm/);

  // A HEX file the same.
  await page.setInputFiles('#asm-file', { name: 'big.hex', mimeType: 'text/plain', buffer: Buffer.from(hexFile(0x2200, 0xdd, 1024)) });
  await page.waitForFunction(() => /big\.hex/.test(document.querySelector('#asm-status').textContent));
  assert.match(await page.textContent('#asm-status'), /big\.hex: not written to memory: .*nothing of this program was written/);
  assert.deepEqual(await kitCells(page, 0x2200, 512), old);

  await clearStorageFill(page);
  await page.click('button[data-op="assemble"]');
  await asmSettled(page);
  assert.match(await page.textContent('#asm-status'), /Assembled: 1024 bytes/);
  assert.deepEqual(await storedCells(page, 0x2200, 1024), Array(1024).fill('EE'));
  await kit.close(s);
});

test('two tabs putting programs over one another at once: the overlap holds one of them whole', async () => {
  const s = await kit.open({ viewport: { width: 1280, height: 900 } });
  const a = s.page;
  await enterSimulator(a);
  const b = await s.context.newPage();
  await b.goto(s.url);
  await enterSimulator(b);
  await openProgramTab(a);
  await openProgramTab(b);
  for (let round = 0; round < 5; round++) {
    const mine = 0xa0 + round, theirs = 0xb0 + round;
    await a.evaluate((t) => window.kit85.setSource(t), dbSource(0x2000, mine, 1024));
    // A assembles as B loads a HEX file over the same cells.
    await Promise.all([
      a.evaluate(() => document.querySelector('button[data-op="assemble"]').click()),
      b.setInputFiles('#asm-file', { name: `r${round}.hex`, mimeType: 'text/plain', buffer: Buffer.from(hexFile(0x2000, theirs, 1024)) }),
    ]);
    await asmSettled(a);
    await b.waitForFunction((n) => document.querySelector('#asm-status').textContent.includes(n), `r${round}.hex: 1024 bytes`);
    assert.match(await a.textContent('#asm-status'), /Assembled: 1024 bytes/);
    // Once the news has crossed, both tabs and the store agree, on one
    // program's bytes throughout.
    let cells;
    for (let i = 0; i < 60; i++) {
      const views = [await kitCells(a, 0x2000, 1024), await kitCells(b, 0x2000, 1024), await storedCells(a, 0x2000, 1024)];
      cells = views.map((v) => v.join(' '));
      if (cells[0] === cells[1] && cells[1] === cells[2]) break;
      await frames(a, 1);
    }
    assert.equal(cells[1], cells[0], 'the two tabs agree');
    assert.equal(cells[2], cells[0], 'the tabs agree with the store');
    const distinct = [...new Set(cells[0].split(' '))];
    assert.equal(distinct.length, 1, `round ${round}: the overlap mixes ${distinct.join(', ')}`);
    assert.ok([hex2(mine), hex2(theirs)].includes(distinct[0]));
  }
  await kit.close(s);
});

test('many errors: the first hundred are listed, the rest counted', async () => {
  const s = await kit.open({ viewport: { width: 1280, height: 900 } });
  const { page } = s;
  await enterSimulator(page);
  await openProgramTab(page);
  await page.evaluate(() => window.kit85.setSource('\tBOGUS\n'.repeat(5000)));
  await page.click('button[data-op="assemble"]');
  await asmSettled(page);
  assert.match(await page.textContent('#asm-status'), /^5000 errors: nothing was written to memory/);
  assert.equal(await page.locator('#asm-errors button.asm-error').count(), 100);
  assert.match(await page.textContent('#asm-errors li:last-child'), /and 4900 more errors after line 100/);
  assert.match(await page.textContent('#asm-errors li:first-child'), /^Line 1, column 2: /);
  await kit.close(s);
});

test('two tabs share the editor\'s source: a tab follows what the other typed', async () => {
  const s = await kit.open({ viewport: { width: 1280, height: 900 } });
  const a = s.page;
  await enterSimulator(a);
  const b = await s.context.newPage();
  await b.goto(s.url);
  await enterSimulator(b);
  await a.evaluate(() => window.kit85.setSource('; typed in A\n\tHLT\n'));
  await b.waitForFunction(() => window.kit85.source() === '; typed in A\n\tHLT\n');
  assert.match(await b.textContent('#asm-status'), /changed in another tab/);
  await b.evaluate(() => window.kit85.setSource('; then B\n'));
  await a.waitForFunction(() => window.kit85.source() === '; then B\n');
  await a.reload();
  await enterSimulator(a);
  assert.equal(await a.evaluate(() => window.kit85.source()), '; then B\n');
  await kit.close(s);
});

test('cells an older page stored one a key: folded into pages, on a full store too; an entry no page holds keeps its key', async () => {
  const s = await kit.open();
  const { page } = s;
  await enterSimulator(page);
  // As an older page left them: 128 cells at 3000h one a key, an integer
  // under a cell key (no write of the kit makes one), and the store full.
  await page.evaluate(() => {
    for (let i = 0; i < 128; i++) localStorage.setItem(`kit85:30${i.toString(16).toUpperCase().padStart(2, '0')}.dat`, 's' + (i % 10) + 'A');
    localStorage.setItem('kit85:3105.dat', 'i7');
  });
  await fillStorage(page);
  await page.reload();
  await enterSimulator(page);
  await page.waitForFunction(() => localStorage.getItem('kit85:3000.dat') === null);
  const e = await storedEntries(page);
  assert.ok(Object.keys(await page.evaluate(() => ({ ...localStorage }))).includes('kit85:mem.30'), 'the page is there');
  assert.deepEqual(Array.from({ length: 128 }, (_, i) => e[`30${hex2(i)}.dat`]), Array.from({ length: 128 }, (_, i) => 's' + (i % 10) + 'A'));
  assert.deepEqual(await kitCells(page, 0x3000, 3), ['0A', '1A', '2A']);
  assert.equal(await page.evaluate(() => localStorage.getItem('kit85:3105.dat')), 'i7');
  assert.equal(await page.evaluate(() => window.kit85.load(0x3105)), 7);
  assert.equal(await isVisible(page, '#store-error'), false);
  await clearStorageFill(page);

  // Keyed over, the odd cell goes into its page and its key goes.
  await press(page, 'Reset', '3', '1', '0', '5', 'next', '4', '4', 'next');
  await page.waitForFunction(() => localStorage.getItem('kit85:3105.dat') === null);
  assert.equal((await storedEntries(page))['3105.dat'], 's44');
  await page.reload();
  await enterSimulator(page);
  assert.deepEqual(await kitCells(page, 0x3104, 2), [null, '44']);
  await kit.close(s);
});
