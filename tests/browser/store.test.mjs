// The browser store under stress: two tabs of the kit on one store stay in
// step, the help page returns to the kit that opened it, and a store that
// the browser refuses to grow is told to the user, the kit claiming nothing
// that was not saved.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { useKit, enterSimulator, press, frames, state, isVisible, storedCell, waitForStored } from './harness.mjs';

const kit = useKit();

// A tab in the background gets no animation frames to speak of: the page
// pressed or read comes to the front first.
const pressIn = async (page, ...keys) => {
  await page.bringToFront();
  await press(page, ...keys);
};
const stored = storedCell;
const storedSoon = (page, cell, expected) => waitForStored(page, `${cell}.dat`, expected);
const panel = async (page) => {
  await page.bringToFront();
  await frames(page, 2);
  const s = await state(page);
  return s.MemDisp + s.DatDisp;
};

test('two tabs on one store: each shows and stores what the other wrote', async () => {
  const s = await kit.open();
  const a = s.page;
  await enterSimulator(a);
  const b = await s.context.newPage();
  await b.goto(s.url);
  await enterSimulator(b);

  // B is looking at 2000h when A keys its program there.
  await pressIn(b, 'Reset', '2', '0', '0', '0', 'next');
  assert.equal(await panel(b), '200000');
  await pressIn(a, 'Reset', '2', '0', '0', '0', 'next', '3', 'E', 'next', '0', '5', 'next', '7', '6', 'next');
  assert.equal(await panel(b), '20003E', "B's data field follows the store");

  // B walks the program with NEXT: it sees A's bytes and stores them back.
  await pressIn(b, 'next');
  assert.equal(await panel(b), '200105');
  await pressIn(b, 'next');
  assert.equal(await panel(b), '200276');
  await pressIn(b, 'next');

  // A byte typed over a shown one is the user's: it is what NEXT stores.
  await pressIn(a, 'Reset', '2', '0', '1', '0', 'next');
  await pressIn(b, 'Reset', '2', '0', '1', '0', 'next', 'A', 'A');
  await pressIn(a, 'B', 'B', 'next');
  assert.equal(await panel(b), '2010AA');
  await pressIn(b, 'next');
  assert.equal(await storedSoon(a, '2010', 'sAA'), 'sAA');

  await a.reload();
  await enterSimulator(a);
  assert.deepEqual(
    [await stored(a, '2000'), await stored(a, '2001'), await stored(a, '2002')],
    ['s3E', 's05', 's76'],
  );
  await pressIn(a, 'Reset', '2', '0', '0', '0', 'next');
  assert.equal(await panel(a), '20003E');

  // A memory reset in one tab empties the other's memory too.
  await b.evaluate(() => localStorage.removeItem('kit85:mem.20'));
  await pressIn(a, 'next');
  assert.equal(await panel(a), '200100');
  await kit.close(s);
});

test('the help page returns to the kit that opened it instead of opening another', async () => {
  const s = await kit.open();
  const { page, context } = s;
  await enterSimulator(page);
  const [help] = await Promise.all([context.waitForEvent('page'), page.click('button[data-op="help"]')]);
  await help.waitForLoadState();
  assert.equal(new URL(help.url()).pathname, '/help.html');
  await Promise.all([help.waitForEvent('close'), help.click('header a.back')]);
  assert.deepEqual(context.pages(), [page], 'one kit, no second tab');

  // Reached on its own, the link goes to the kit as a link does.
  const alone = await context.newPage();
  await alone.goto(s.url + 'help.html');
  await Promise.all([alone.waitForURL(s.url), alone.click('header a.back')]);
  await alone.close();
  await kit.close(s);
});

test('a full browser store: the refusal is shown at once and nothing unsaved is claimed', async () => {
  const s = await kit.open();
  const { page } = s;
  await enterSimulator(page);
  await press(page, 'Reset', '2', '0', '0', '0', 'next', '1', '1', 'next');
  assert.equal(await isVisible(page, '#store-error'), false);

  // Fill local storage with someone else's entries until not one more
  // character fits.
  const fillers = await page.evaluate(() => {
    let n = 0;
    for (let size = 1 << 20; size >= 1; size = Math.floor(size / 2)) {
      for (;;) {
        try {
          localStorage.setItem(`filler-${n}`, 'x'.repeat(size));
          n++;
        } catch (e) {
          break;
        }
      }
    }
    return n;
  });
  assert.ok(fillers > 0);

  // New cells cannot be stored (a byte over an old one of the same size
  // may still be).
  await press(page, 'Reset', '2', '1', '0', '0', 'next', '3', 'E', 'next', '0', '5', 'next');
  await page.waitForSelector('#store-error', { state: 'visible' });
  assert.equal(await page.getAttribute('#store-error', 'role'), 'alert');
  const text = await page.textContent('#store-error');
  assert.match(text, /Not saved: 2 memory cells 2100h, 2101h/);
  assert.match(text, /full/);
  assert.match(text, /Free some space/);
  // The export is named only where the page has one.
  const exporter = (await page.$('[data-op="hexsave"]')) !== null;
  assert.equal(/Intel HEX/.test(text), exporter);
  // The kit does not pretend: PREV shows what the store holds.
  await press(page, 'Pre');
  assert.equal(await panel(page), '210100');
  await press(page, 'Pre');
  assert.equal(await panel(page), '210000');

  // It stays until dismissed.
  await frames(page, 10);
  assert.equal(await isVisible(page, '#store-error'), true);
  await page.click('#store-error button');
  assert.equal(await isVisible(page, '#store-error'), false);

  await page.reload();
  await enterSimulator(page);
  assert.equal(await stored(page, '2000'), 's11');
  assert.equal(await stored(page, '2100'), null);
  assert.equal(await stored(page, '2101'), null);
  await press(page, 'Reset', '2', '1', '0', '0', 'next');
  assert.equal(await panel(page), '210000');
  await page.evaluate(() => {
    for (const k of Object.keys(localStorage)) if (k.startsWith('filler-')) localStorage.removeItem(k);
  });
  await kit.close(s);
});
