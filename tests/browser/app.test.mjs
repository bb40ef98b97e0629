// The whole app: terms, loading, the tools around the kit, settings and
// the house adverts.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  useKit, waitForKit, enterSimulator, press, frames, state, enterProgram, runFrom, waitForRunEnd, storedEntries, waitForStored,
  isVisible, seedStore,
} from './harness.mjs';

const kit = useKit();

const SCENE_IDS = ['#scene-terms', '#scene-loadi', '#scene-darkmode'];
async function shownScenes(page) {
  const out = [];
  for (const id of SCENE_IDS) if (await isVisible(page, id)) out.push(id);
  return out;
}

test('first start: the terms; quit leaves no acceptance behind and shows the closed notice', async () => {
  const s = await kit.open();
  const { page } = s;
  await waitForKit(page);
  assert.equal(await page.evaluate(() => window.kit85.scene()), 'terms');
  assert.deepEqual(await shownScenes(page), ['#scene-terms']);

  // The links open the kit's own pages in a new tab.
  const [popup] = await Promise.all([s.context.waitForEvent('page'), page.click('#viewPrivacyPolicy')]);
  await popup.waitForLoadState();
  assert.equal(new URL(popup.url()).pathname, '/privacy.html');
  await popup.close();
  assert.deepEqual(await shownScenes(page), ['#scene-terms']);

  await page.click('#quit');
  assert.equal(await isVisible(page, '#closed-notice'), true);
  assert.deepEqual(await shownScenes(page), []);
  assert.equal('agree01' in (await storedEntries(page)), false);
  await page.reload();
  await waitForKit(page);
  assert.equal(await page.evaluate(() => window.kit85.scene()), 'terms');
  await kit.close(s);
});

test('accept leads through the loading screen, its slider reaching 1, to the kit; a reload skips the terms', async () => {
  const s = await kit.open({ goto: false });
  // Every value the slider shows, from the first one on.
  await s.context.addInitScript(() => {
    window.sliderValues = [];
    document.addEventListener('DOMContentLoaded', () => {
      const bar = document.getElementById('loadi');
      new MutationObserver(() => window.sliderValues.push(Number(bar.getAttribute('aria-valuenow'))))
        .observe(bar, { attributes: true, attributeFilter: ['aria-valuenow'] });
    });
  });
  await s.page.goto(s.url);
  const { page } = s;
  await waitForKit(page);
  await page.click('#accept');
  await page.waitForFunction(() => window.kit85.scene() === 'loadi');
  assert.deepEqual(await shownScenes(page), ['#scene-loadi']);
  await page.waitForFunction(() => window.kit85.scene() === 'darkmode');
  assert.deepEqual(await shownScenes(page), ['#scene-darkmode']);
  const values = await page.evaluate(() => window.sliderValues);
  assert.equal(Math.max(...values), 1, `slider values ${values}`);
  assert.ok(values.every((v, i) => v >= 0 && v <= 1 && (i === 0 || v >= values[i - 1])), `slider values ${values}`);
  assert.equal(await waitForStored(page, 'agree01', 'i1'), 'i1');
  // The reference tables were built while loading.
  assert.ok(await page.$$eval('#cod1 tbody tr', (r) => r.length) > 50);

  await page.reload();
  await waitForKit(page);
  assert.notEqual(await page.evaluate(() => window.kit85.scene()), 'terms');
  assert.equal(await isVisible(page, '#scene-terms'), false);
  await page.waitForFunction(() => window.kit85.scene() === 'darkmode');
  await kit.close(s);
});

test('the converter converts as the user types and refuses a wrong last character', async () => {
  const s = await kit.open();
  const { page } = s;
  await enterSimulator(page);
  await page.click('#tab-convert');
  const fields = () => page.evaluate(() => ['bincode', 'decicode', 'hexcode'].map((id) => document.getElementById(id).value));
  const cases = [
    // field, keys typed, then [bin, dec, hex]
    ['#bincode', '101', ['101', '5', '5']],
    ['#bincode', '1012', ['101', '5', '5']],
    ['#hexcode', 'FF', ['11111111', '255', 'FF']],
    ['#hexcode', 'FFa', ['11111111', '255', 'FF']],
    ['#decicode', '1000', ['1111101000', '1000', '3E8']],
    ['#decicode', '-26', ['-11010', '-26', '-1A']],
  ];
  for (const [field, keys, want] of cases) {
    await page.fill(field, '');
    await page.click(field);
    await page.keyboard.type(keys);
    await frames(page, 1);
    assert.deepEqual(await fields(), want, `${keys} typed into ${field}`);
    // The caret stays at the end of the field the user types in.
    const caret = await page.$eval(field, (e) => [e.selectionStart, e.value.length]);
    assert.equal(caret[0], caret[1]);
  }
  await kit.close(s);
});

test('each reference page button shows its page alone; the finder looks through every page', async () => {
  const s = await kit.open();
  const { page } = s;
  await enterSimulator(page);
  await page.click('#tab-ref');
  const pages = ['#cod1', '#code2', '#cod3', '#code4', '#csm'];
  assert.deepEqual(await Promise.all(pages.map((p) => isVisible(page, p))), [true, false, false, false, false]);
  for (const [i, op] of ['load1', 'load2', 'load3', 'load4', 'loadcsm', 'load2'].entries()) {
    await page.click(`button[data-op="${op}"]`);
    const want = pages.map((_, j) => j === [0, 1, 2, 3, 4, 1][i]);
    assert.deepEqual(await Promise.all(pages.map((p) => isVisible(page, p))), want, op);
  }
  await page.click('button[data-op="loadcsm"]');
  const own = await page.$$eval('#csm td.op', (c) => c.map((e) => e.textContent));
  assert.deepEqual(own.sort(), ['08', 'ED', 'FD']);
  assert.match(await page.textContent('#cod1'), /MVI A/);

  await page.fill('#ref-filter', 'jnz');
  const found = await page.$$eval('#ref-results td.op', (c) => c.map((e) => e.textContent));
  assert.deepEqual(found, ['C2']);
  await page.click('button[data-op="load3"]');
  assert.equal(await page.inputValue('#ref-filter'), '');
  assert.equal(await isVisible(page, '#cod3'), true);
  await kit.close(s);
});

test('the sound switch survives a reload', async () => {
  const s = await kit.open();
  const { page } = s;
  await enterSimulator(page);
  assert.equal(await page.getAttribute('#spriternd', 'data-state'), 'on');
  await page.click('button[data-op="change"]');
  assert.equal(await page.getAttribute('#spriternd', 'data-state'), 'off');
  assert.equal(await waitForStored(page, 'audio', 'i0'), 'i0');
  await page.reload();
  await enterSimulator(page);
  await frames(page, 2);
  assert.equal(await page.getAttribute('#spriternd', 'data-state'), 'off');
  await page.click('button[data-op="change"]');
  assert.equal(await page.getAttribute('#spriternd', 'data-state'), 'on');
  await kit.close(s);
});

test('the memory reset asks first: cancel keeps the memory, confirming empties it', async () => {
  const s = await kit.open();
  const { page } = s;
  await enterSimulator(page);
  await enterProgram(page, '2000', ['3E']);
  assert.equal(await waitForStored(page, '2000.dat', 's3E'), 's3E');

  await page.click('button[data-op="opensettings"]');
  assert.equal(await isVisible(page, '#settings'), true);
  await page.click('button[data-op="resetmenm"]');
  assert.equal(await isVisible(page, '#confirm-reset'), true);
  await page.click('#confirm-cancel');
  assert.equal(await isVisible(page, '#confirm-reset'), false);
  assert.equal((await storedEntries(page))['2000.dat'], 's3E');
  assert.equal(await isVisible(page, '#settings'), true);

  await page.click('button[data-op="resetmenm"]');
  await page.click('#confirm-ok');
  await frames(page, 2);
  assert.equal(await isVisible(page, '#settings'), false);
  await waitForStored(page, 'chkv03', 'i1');
  assert.deepEqual(await storedEntries(page), { agree01: 'i1', chkv03: 'i1' });
  await press(page, 'Reset', '2', '0', '0', '0', 'next');
  assert.equal((await state(page)).DatDisp, '00');
  await kit.close(s);
});

test('the banner shows the kit\'s own adverts; told to fail, it stays away', async () => {
  for (const fail of [false, true]) {
    const s = await kit.open({ path: fail ? '?adfail=banner' : '' });
    const { page } = s;
    await enterSimulator(page);
    await frames(page, 2);
    assert.equal(await isVisible(page, '#banner'), !fail);
    if (!fail) assert.ok((await page.textContent('#banner')).length > 10);
    await kit.close(s);
  }
});

const HLT_AT_2000 = { agree01: 'i1', chkv03: 'i1', '2000.dat': 's76' };

async function runHalt(page) {
  await runFrom(page, '2000');
  await waitForRunEnd(page);
  await frames(page, 2);
}

test('the full-screen advert: only when a run ends after 240 s, at most one per 200 s', async () => {
  const s = await kit.open({ clock: true, goto: false });
  await seedStore(s.context, HLT_AT_2000);
  await s.page.goto(s.url);
  const { page } = s;
  await enterSimulator(page);

  await runHalt(page);
  assert.equal(await isVisible(page, '#interstitial'), false, 'no advert in the first 240 s');
  await page.clock.fastForward(240000);
  await frames(page, 3);
  assert.equal(await isVisible(page, '#interstitial'), false, 'an advert only when a run ends');
  await runHalt(page);
  assert.equal(await isVisible(page, '#interstitial'), true);
  await page.click('#interstitial-close');
  await frames(page, 2);
  assert.equal(await isVisible(page, '#interstitial'), false);

  await runHalt(page);
  assert.equal(await isVisible(page, '#interstitial'), false, 'one advert per interval');
  await page.clock.fastForward(200000);
  await frames(page, 3);
  await runHalt(page);
  assert.equal(await isVisible(page, '#interstitial'), true, 'the next interval brings the next one');
  await kit.close(s);
});

test('a failed full-screen advert load is retried at the next interval, not sooner', async () => {
  const s = await kit.open({ clock: true, goto: false });
  await seedStore(s.context, HLT_AT_2000);
  await s.context.addInitScript(() => {
    if (!sessionStorage.getItem('seeded')) {
      sessionStorage.setItem('seeded', '1');
      sessionStorage.setItem('kit85AdFail', 'interstitial');
    }
  });
  await s.page.goto(s.url);
  const { page } = s;
  await enterSimulator(page);

  // The load at start fails, and so does the retry at 240 s.
  await page.clock.fastForward(241000);
  await frames(page, 3);
  await runHalt(page);
  assert.equal(await isVisible(page, '#interstitial'), false);
  // Adverts fill again, but nothing asks for one before the next interval.
  await page.evaluate(() => sessionStorage.removeItem('kit85AdFail'));
  await page.clock.fastForward(100000);
  await frames(page, 3);
  await runHalt(page);
  assert.equal(await isVisible(page, '#interstitial'), false);
  await page.clock.fastForward(100000);
  await frames(page, 3);
  await runHalt(page);
  assert.equal(await isVisible(page, '#interstitial'), true);
  await kit.close(s);
});
