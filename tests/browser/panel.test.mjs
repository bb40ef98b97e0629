// The register panel and the processor bar as a student reads them: the
// panel follows a run of the exact model at every speed, the model and
// speed choices say what they mean, and the Debug tab shows the kit's
// bottom-of-stack mark as a mark.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { useKit, enterSimulator, state, waitForRunEnd, axeViolations } from './harness.mjs';

const kit = useKit();
const PHONE = { viewport: { width: 360, height: 740 }, contextOptions: { hasTouch: true, isMobile: true } };

// B counts about twice a second on a 3.072 MHz 8085.
const COUNTER = [
  '\tORG 2000H',
  '\tMVI B,00H',
  'LOOP:\tINR B',
  '\tLXI D,0FFFFH',
  'DLY:\tDCX D',
  '\tMOV A,D',
  '\tORA E',
  '\tJNZ DLY',
  '\tJMP LOOP',
].join('\n');

test('the register panel follows a run of the exact 8085 at the real and the maximum speed', async () => {
  for (const speed of ['real', 'max']) {
    const s = await kit.open(PHONE);
    const { page } = s;
    await enterSimulator(page);
    await page.selectOption('#model', '8085');
    await page.selectOption('#speed', speed);
    await page.evaluate((src) => window.kit85.setSource(src), COUNTER);
    await page.click('#tab-program');
    await page.click('button[data-op="runprogram"]');
    // Well past the trace's 150 lines, with the run going on, the panel
    // shows the B the processor holds.
    await page.waitForFunction(() => {
      const st = window.kit85.state();
      return st.RunExecute && st.executionCount >= 150 && parseInt(st.B, 16) >= 3;
    }, null, { timeout: 15000 });
    await page.waitForFunction(() => {
      const st = window.kit85.state();
      const shown = document.getElementById('Be').textContent;
      return st.RunExecute && shown === st.B && shown !== '00';
    }, null, { timeout: 5000 });
    await page.click('button[data-op="ResetRunning"]');
    await waitForRunEnd(page);
    await kit.close(s);
  }
});

test('the model and speed choices say what they mean, and fit a phone', async () => {
  const s = await kit.open(PHONE);
  const { page } = s;
  await enterSimulator(page);
  const options = await page.evaluate(() => Object.fromEntries(['model', 'speed'].map((id) =>
    [id, [...document.getElementById(id).options].map((o) => [o.value, o.textContent])])));
  assert.deepEqual(options.model.map((o) => o[0]), ['kit', '8085']);
  assert.match(options.model[0][1], /trainer's own/);
  assert.match(options.model[1][1], /exact Intel 8085/);
  assert.deepEqual(options.speed.map((o) => o[0]), ['kit', 'real', 'max']);
  assert.match(options.speed[0][1], /600 instructions a second/);
  assert.match(options.speed[1][1], /8085 at 3\.072 MHz/);
  assert.match(options.speed[2][1], /as fast as this device can/);
  for (const o of [...options.model, ...options.speed]) assert.doesNotMatch(o[1], /a frame/);
  const right = await page.$$eval('#model, #speed', (els) => els.map((e) => e.getBoundingClientRect().right));
  for (const r of right) assert.ok(r <= 360, `a choice reaches ${r} px of 360`);
  await kit.close(s);
});

test("the Debug tab shows the kit's ACBD as its bottom-of-stack mark, the kit's stack unchanged", async () => {
  const s = await kit.open(PHONE);
  const { page } = s;
  await enterSimulator(page);
  await page.click('#tab-debug');
  const fresh = await page.evaluate(() => ({
    sub: document.querySelector('#dbg-stack .dbg-sub').textContent,
    items: [...document.querySelectorAll('#dbg-stack ol[aria-label="Data stack"] li')].map((li) => [li.className, li.textContent]),
  }));
  assert.match(fresh.sub, /: 0 pushed/);
  assert.equal(fresh.items.length, 1);
  assert.equal(fresh.items[0][0], 'dbg-stack-mark');
  assert.match(fresh.items[0][1], /^ACBD the kit's bottom-of-stack mark/);
  assert.deepEqual((await state(page)).MPstack, ['ACBD']);

  // A pushed pair stands above the mark, as a value.
  await page.evaluate(() => window.kit85.setSource('\tORG 2000H\n\tLXI B,1234H\n\tPUSH B\n\tHLT\n'));
  await page.click('#tab-program');
  await page.click('button[data-op="runprogram"]');
  await waitForRunEnd(page);
  await page.click('#tab-debug');
  await page.waitForFunction(() => /: 1 pushed/.test(document.querySelector('#dbg-stack .dbg-sub').textContent));
  const after = await page.$$eval('#dbg-stack ol[aria-label="Data stack"] li', (lis) => lis.map((li) => [li.className, li.textContent]));
  assert.deepEqual(after[0], ['', '1234']);
  assert.equal(after[1][0], 'dbg-stack-mark');
  assert.deepEqual((await state(page)).MPstack, ['ACBD', '1234']);
  await kit.close(s);
});

test('the help knows the Program tab, the two models and their flags, the speeds and the Debug tab; About qualifies its speed', async () => {
  const s = await kit.open({ path: 'help.html' });
  const { page } = s;
  const text = await page.textContent('main');
  for (const re of [
    /Writing a program: the Program tab/, /END \[start\]/, /a label called\s+START/, /LDA 2050/, /did you mean LOOP\?/,
    /Share/, /Intel HEX/, /Examples/, /Processor models and speeds/, /3\.072 MHz/, /as fast as this device can/,
    /IN port/, /TRAP is taken at once and goes to 0024h/, /Step over/, /EXEC after a halt runs from E000h/,
    /one-second wait/, /segment glyphs during a run/, /every 200 seconds/,
  ]) assert.match(text, re);
  // The table of where the two models set the flags differently.
  const rows = await page.$$eval('table[aria-label], .table-wrap[aria-label="Where the models\' flags differ"] tbody tr',
    (trs) => trs.filter((tr) => tr.cells).map((tr) => [...tr.cells].map((c) => c.textContent.trim())));
  const flagRows = rows.filter((r) => r.length === 3);
  assert.ok(flagRows.some((r) => /^INR, DCR$/.test(r[0]) && /change CY/.test(r[1]) && /leave CY/.test(r[2])));
  assert.ok(flagRows.some((r) => /^DAA$/.test(r[0])));
  assert.ok(flagRows.length >= 5, `${flagRows.length} rows of flag differences`);
  assert.deepEqual(await axeViolations(page), []);
  await kit.close(s);

  const k = await kit.open();
  await enterSimulator(k.page);
  const about = await k.page.textContent('#settings');
  assert.match(about, /Its own processor model runs ten instructions a frame \(600 a\s+second/);
  assert.match(about, /exact Intel 8085 model runs at the real 3\.072 MHz/);
  assert.match(about, /Debug tab/);
  await kit.close(k);
});
