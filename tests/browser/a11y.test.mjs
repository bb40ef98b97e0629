// Accessibility: axe-core finds no violation on any scene of the kit, any
// tab, dialog or sheet of the simulator, or any of the kit's own pages;
// and a screen reader hears the key presses and the panel.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { useKit, waitForKit, enterSimulator, press, frames, seedStore, axeViolations } from './harness.mjs';

const kit = useKit();

async function assertClean(page, where) {
  assert.deepEqual(await axeViolations(page), [], `axe violations on ${where}`);
}

test('the terms, loading and closed scenes have no axe violation', async () => {
  const s = await kit.open();
  const { page } = s;
  await waitForKit(page);
  await assertClean(page, 'the terms screen');
  // The loading screen stays while a picture of the main scene is slow.
  await page.route('**/img/pcb.svg', async (route) => {
    await new Promise((done) => setTimeout(done, 4000));
    await route.continue();
  });
  await page.click('#accept');
  await page.waitForFunction(() => window.kit85.scene() === 'loadi');
  await assertClean(page, 'the loading screen');
  await kit.close(s);

  const q = await kit.open();
  await waitForKit(q.page);
  await q.page.click('#quit');
  await q.page.waitForSelector('#closed-notice', { state: 'visible' });
  await assertClean(q.page, 'the closed notice');
  await kit.close(q);
});

test('every tab, sheet and dialog of the simulator has no axe violation, at phone and desktop sizes', async () => {
  for (const viewport of [{ width: 360, height: 740 }, { width: 1280, height: 800 }]) {
    const s = await kit.open({ viewport, goto: false });
    await seedStore(s.context, { agree01: 'i1' });
    await s.page.goto(s.url);
    const { page } = s;
    await enterSimulator(page);
    await press(page, 'Reset', '2', '0', '0', '0', 'SingleStepGo');
    await frames(page, 2);
    const size = `${viewport.width}x${viewport.height}`;
    await assertClean(page, `the simulator (console tab, single step) at ${size}`);
    for (const tab of await page.$$eval('[role="tab"]', (ts) => ts.map((t) => t.id))) {
      await page.click(`#${tab}`);
      await frames(page, 1);
      await assertClean(page, `the ${tab} tab at ${size}`);
    }
    await page.click('#tab-ref');
    await page.fill('#ref-filter', 'MVI');
    await assertClean(page, `the opcode finder's results at ${size}`);
    await page.click('button[data-op="opensettings"]');
    await frames(page, 2);
    await assertClean(page, `the settings at ${size}`);
    await page.click('button[data-op="resetmenm"]');
    await assertClean(page, `the memory reset dialog at ${size}`);
    await page.click('#confirm-cancel');
    await page.click('button[data-op="closesettings"]');
    await frames(page, 2);
    await kit.close(s);
  }
});

// The kit shows its full-screen advert only after minutes of use; its markup
// is checked as the page shows it.
test('the full-screen advert has no axe violation', async () => {
  const s = await kit.open({ goto: false });
  await seedStore(s.context, { agree01: 'i1' });
  await s.page.goto(s.url);
  const { page } = s;
  await enterSimulator(page);
  await page.evaluate(() => {
    document.getElementById('interstitial').hidden = false;
  });
  await assertClean(page, 'the full-screen advert');
  await kit.close(s);
});

test('the help, terms and privacy pages have no axe violation, at phone and desktop sizes', async () => {
  for (const viewport of [{ width: 360, height: 740 }, { width: 1280, height: 800 }]) {
    for (const path of ['help.html', 'terms.html', 'privacy.html']) {
      const s = await kit.open({ viewport, path });
      await assertClean(s.page, `${path} at ${viewport.width}x${viewport.height}`);
      await kit.close(s);
    }
  }
});

test('a key press and the panel are announced to screen readers, the address and data as hex digits', async () => {
  const s = await kit.open();
  const { page } = s;
  await enterSimulator(page);
  assert.equal(await page.getAttribute('#announce', 'aria-live'), 'polite');
  await press(page, 'Reset', '2', '0');
  await frames(page, 2);
  assert.equal(await page.textContent('#announce'), '0: address 0 0 2 0, data 0 0; keys type into the address');
  await press(page, 'next');
  await frames(page, 2);
  assert.equal(await page.textContent('#announce'), 'NEXT: address 0 0 2 0, data 0 0; keys type into the data');
  await page.keyboard.press('e');
  await frames(page, 2);
  assert.equal(await page.textContent('#announce'), 'E: address 0 0 2 0, data 0 E; keys type into the data');
  await kit.close(s);
});
