// The processor's working on the page: the opcode reference's timing
// diagram of an instruction, the Debug tab's diagram of the instruction
// just stepped with the bus's real values, the flags' working after an ADD
// with carries, the shadow 8085's notice on a program that parts the two
// models (none on one that does not), and the delay calculator.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { useKit, enterSimulator, state, frames, press, enterProgram, runFrom, waitForRunEnd, axeViolations } from './harness.mjs';

const kit = useKit();

const cyclesOf = (page, sel) =>
  page.$$eval(`${sel} g[data-cycle]`, (gs) => gs.map((g) => g.dataset.cycle));

test('the opcode reference draws an instruction\'s timing diagram, scrolling inside its frame on a phone', async () => {
  const { page } = await kit.open({ viewport: { width: 360, height: 740 }, contextOptions: { isMobile: true, hasTouch: true } });
  await enterSimulator(page);
  await page.click('#tab-ref');
  await page.fill('#ref-filter', 'CALL');
  const row = page.locator('#ref-results tr[data-code="cd"]');
  await row.click();
  const svg = '#ref-results tr.ref-timing svg';
  await page.waitForSelector(svg);
  assert.deepEqual(await cyclesOf(page, svg), ['OF', 'MR', 'MR', 'MW', 'MW']);
  const text = await page.textContent('#ref-results tr.ref-timing');
  // The kit's model keeps return addresses on a stack of its own.
  for (const name of ['PC', 'PC+1', 'PC+2', 'kit stack', 'lo', 'hi', 'PCH', 'T6']) assert.ok(text.includes(name), `${name} in ${text}`);
  // The diagram is wider than the phone: its frame scrolls, the page not.
  const widths = await page.evaluate(() => {
    const f = document.querySelector('#ref-results tr.ref-timing .timing-frame');
    return { frame: f.clientWidth, inner: f.scrollWidth, page: document.documentElement.scrollWidth, view: innerWidth };
  });
  assert.ok(widths.inner > widths.frame, JSON.stringify(widths));
  assert.ok(widths.page <= widths.view, JSON.stringify(widths));
  assert.deepEqual(await axeViolations(page), []);

  // The 8085's pushes the return address below SP.
  await page.selectOption('#model', '8085');
  await page.fill('#ref-filter', '');
  await page.fill('#ref-filter', 'CALL');
  await page.locator('#ref-results tr[data-code="cd"]').click();
  await page.waitForSelector(svg);
  const exact = await page.textContent('#ref-results tr.ref-timing');
  for (const name of ['SP-1', 'SP-2', 'PCL']) assert.ok(exact.includes(name), `${name} in ${exact}`);

  // A conditional call shows both sequences.
  await page.fill('#ref-filter', 'CNZ');
  await page.locator('#ref-results tr[data-code="c4"]').click();
  await page.waitForSelector('#ref-results tr.ref-timing svg');
  const both = await page.$$eval('#ref-results tr.ref-timing svg', (ss) =>
    ss.map((s) => [...s.querySelectorAll('g[data-cycle]')].map((g) => g.dataset.cycle).join(' ')));
  assert.deepEqual(both, ['OF MR', 'OF MR MR MW MW']);
});

test('the Debug tab draws the stepped instruction with its real address and data; the flags\' working of an ADD', async () => {
  const { page } = await kit.open({ viewport: { width: 1280, height: 900 } });
  await enterSimulator(page);
  // MVI A,8Fh; STA 2050h; MVI B,91h; ADD B; HLT
  await enterProgram(page, '2000', ['3E', '8F', '32', '50', '20', '06', '91', '80', '76']);
  await press(page, 'Reset', '2', '0', '0', '0', 'SingleStepGo', 'snglnext', 'snglnext');
  await page.click('#tab-debug');
  await page.waitForFunction(() => document.querySelectorAll('#timing g[data-cycle]').length === 4);
  assert.deepEqual(await cyclesOf(page, '#timing'), ['OF', 'MR', 'MR', 'MW']);
  // The write goes to 2050h with A's 8Fh: A15-A8 20, AD7-AD0 50 then 8F.
  const mw = await page.textContent('#timing g[data-cycle="MW"]');
  assert.match(mw, /20.*50.*8F/);
  assert.match(await page.textContent('#timing-caption'), /STA a16 at 2002h/);

  await press(page, 'snglnext', 'snglnext');
  await page.waitForFunction(() => /ADD B/.test(document.querySelector('#flags-explain').textContent));
  const box = '#flags-explain';
  // 8Fh + 91h = 120h: carries out of bits 0-4 and 7, AC and CY set.
  assert.equal(await page.textContent(`${box} tr[data-row="carries"] .fx-bin`), '1001 1111');
  assert.equal(await page.textContent(`${box} tr[data-row="result"] .fx-bin`), '0010 0000');
  const flag = (f) => page.$$eval(`${box} tr[data-flag="${f}"] td`, (tds) => tds.map((t) => t.textContent));
  assert.deepEqual((await flag('AC')).slice(0, 2), ['AC', '1']);
  assert.deepEqual((await flag('CY')).slice(0, 2), ['CY', '1']);
  // The kit counts the ones of the unreduced sum 120h for P (two: even);
  // an 8085 those of 20h (one: odd).
  const p = await flag('P');
  assert.equal(p[1], '1');
  assert.equal(p[3], '0');
  assert.match(p[2], /unreduced sum 120h/);
  assert.equal(await page.locator(`${box} tr[data-flag="P"] .fx-differs`).count(), 1);
  assert.deepEqual(await axeViolations(page), []);
});

test('the shadow 8085 tells where a program parts the models, and nothing for one that does not', async () => {
  const { page } = await kit.open({ viewport: { width: 1280, height: 900 } });
  await enterSimulator(page);
  await page.check('#shadow');
  // MVI A,05h; ADI 03h; HLT: the two agree.
  await enterProgram(page, '2000', ['3E', '05', 'C6', '03', '76']);
  await runFrom(page, '2000');
  await waitForRunEnd(page);
  await frames(page, 3);
  assert.equal((await state(page)).diverged, null);
  assert.equal(await page.locator('#diverged').isVisible(), false);

  // MVI B,FFh; INR B; HLT: the kit's INR sets CY, an 8085's does not.
  await enterProgram(page, '2000', ['06', 'FF', '04', '76']);
  await runFrom(page, '2000');
  await waitForRunEnd(page);
  await page.locator('#diverged').waitFor({ state: 'visible' });
  const st = await state(page);
  assert.equal(st.diverged.at, 0x2002);
  assert.match(await page.textContent('#diverged'), /INR B at 2002h: the kit's model sets CY from the increment; an 8085 leaves CY as it was/);
  await page.click('#diverged button');
  await page.waitForFunction(() => window.kit85.state().model === '8085');
  await page.locator('#diverged').waitFor({ state: 'hidden' });
});

test('the delay calculator works out a loop of the program and the count for a wanted delay', async () => {
  const { page } = await kit.open({ viewport: { width: 1280, height: 900 } });
  await enterSimulator(page);
  // MVI C,FFh; DCR C; JNZ 2002h; HLT
  await enterProgram(page, '2000', ['0E', 'FF', '0D', 'C2', '02', '20', '76']);
  await page.click('#tab-program');
  await page.click('#delay-calc summary');
  await page.fill('#delay-from', '2002');
  await page.fill('#delay-to', '2003');
  await page.fill('#delay-ms', '1');
  await page.click('#delay-calc button[type="submit"]');
  const out = page.locator('#delay-out');
  await out.locator('.delay-count').waitFor();
  const text = await out.textContent();
  assert.match(text, /A pass: 14 T-states, 4\.557 µs/);
  assert.match(text, /Setup: 7 T-states loading C/);
  assert.match(await out.locator('.delay-count').textContent(), /Count for 1 ms: 219, giving 3070 T-states, 0\.999 ms/);
});
