// The debugger in the page: a breakpoint set on a row of the listing stops
// a run there; three steps back give the registers, the stack and memory
// back, in the Debug tab's views and in the kit; the memory view's rows set
// and clear breakpoints; registers and cells are changed in place.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { useKit, enterSimulator, state, frames } from './harness.mjs';

const kit = useKit();

const SOURCE = [
  '\tORG 2000H',
  '\tMVI A,01H',      // 2000
  'LOOP:\tSTA 3000H', // 2002
  '\tINR A',          // 2005
  '\tPUSH PSW',       // 2006
  '\tCPI 04H',        // 2007
  '\tJNZ LOOP',       // 2009
  '\tHLT',            // 200C
].join('\n');

// Clicks the listing's line that holds `text`, where its characters are.
async function clickListingLine(page, text) {
  const box = await page.evaluate((wanted) => {
    const pre = document.querySelector('#listing');
    const all = pre.textContent;
    const at = all.indexOf(wanted);
    const node = pre.firstChild;
    const range = document.createRange();
    range.setStart(node, at);
    range.setEnd(node, at + wanted.length);
    const r = range.getBoundingClientRect();
    return { x: r.left + r.width / 2, y: r.top + r.height / 2 };
  }, text);
  await page.mouse.click(box.x, box.y);
}

const regValue = (page, name) => page.inputValue(`#dbg-regs input[data-reg="${name}"]`);
const cell = (page, offset) => page.locator(`#hexview input[data-offset="${offset}"]`);

test('a breakpoint on a listing row stops the run there; three steps back restore registers, stack and memory', async () => {
  const s = await kit.open({ viewport: { width: 1280, height: 900 } });
  const { page } = s;
  await enterSimulator(page);
  await page.click('#tab-program');
  await page.locator('#editor .cm-content').waitFor();
  await page.evaluate((src) => window.kit85.setSource(src), SOURCE);
  await page.click('button[data-op="assemble"]');
  await page.waitForFunction(() => /2007/.test(document.querySelector('#listing').textContent));

  await page.locator('#listing').scrollIntoViewIfNeeded();
  await clickListingLine(page, 'CPI 04H');
  assert.deepEqual((await state(page)).breakpoints, [0x2007]);

  // GO 2000 EXEC: the run stops before the CPI, in single stepping there.
  for (const op of ['GO', 'key2', 'key0', 'key0', 'key0', 'Fill']) {
    const sel = op.startsWith('key') ? `button[data-key="${op[3]}"]` : `button[data-op="${op}"]`;
    await page.click(sel);
  }
  await page.waitForFunction(() => !window.kit85.state().RunExecute);
  let st = await state(page);
  assert.equal(st.pointer, 0x2007);
  assert.equal(st.A, '2');
  assert.deepEqual(st.MPstack, ['ACBD', '0200']);
  assert.equal(st.singlerunpannel, true);
  assert.equal(await page.evaluate(() => window.kit85.load(0x3000)), '01');

  // The Debug tab, on the page of 3000h.
  await page.click('#tab-debug');
  await page.fill('#hexview-at', '3000');
  await frames(page, 3);
  assert.equal(await cell(page, 0).inputValue(), '01');
  assert.equal(await regValue(page, 'A'), '2');
  assert.match(await page.textContent('#dbg-stack'), /0200/);
  assert.equal(await page.textContent('#dbg-history'), '4');

  // Three steps back: PUSH, INR and STA undone.
  for (let i = 0; i < 3; i++) await page.click('button[data-op="stepback"]');
  await frames(page, 3);
  st = await state(page);
  assert.equal(st.pointer, 0x2002);
  assert.equal(st.A, '01');
  assert.deepEqual(st.MPstack, ['ACBD']);
  assert.equal(st.history, 1);
  // The cell that the STA created is gone from the store again.
  assert.equal(await page.evaluate(() => window.kit85.load(0x3000)), null);
  assert.equal(await regValue(page, 'A'), '01');
  assert.equal(await cell(page, 0).inputValue(), '00');
  assert.match(await cell(page, 0).getAttribute('class'), /changed/);
  assert.doesNotMatch(await page.textContent('#dbg-stack'), /0200/);
  assert.equal(await page.textContent('#dbg-history'), '1');

  // Once more back is the first step; a fourth step back is refused.
  await page.click('button[data-op="stepback"]');
  await page.click('button[data-op="stepback"]');
  await frames(page, 2);
  assert.match(await page.textContent('#debugmsg'), /start of the history/);
  assert.equal((await state(page)).pointer, 0x2000);

  // STEP goes forward again; EXEC continues the run to the breakpoint.
  await page.click('button[data-op="snglnext"]');
  await page.click('button[data-op="Fill"]');
  await page.waitForFunction(() => !window.kit85.state().RunExecute);
  assert.equal((await state(page)).pointer, 0x2007);
  await kit.close(s);
});

test('rows of the memory view set and clear breakpoints; registers and cells change in place', async () => {
  const s = await kit.open({ viewport: { width: 1280, height: 900 } });
  const { page } = s;
  await enterSimulator(page);
  await page.click('#tab-debug');
  await page.fill('#hexview-at', '2000');
  await frames(page, 2);
  // Typed into the memory page, as NEXT stores a byte.
  await cell(page, 5).fill('3c');
  await cell(page, 5).press('Enter');
  assert.equal(await page.evaluate(() => window.kit85.load(0x2005)), '3C');
  await page.fill('#dbg-regs input[data-reg="B"]', '7');
  await page.press('#dbg-regs input[data-reg="B"]', 'Enter');
  assert.equal((await state(page)).B, '07');
  await page.fill('#dbg-regs input[data-reg="B"]', 'XY');
  await page.press('#dbg-regs input[data-reg="B"]', 'Enter');
  assert.equal(await page.getAttribute('#dbg-regs input[data-reg="B"]', 'aria-invalid'), 'true');
  assert.equal((await state(page)).B, '07');

  await page.click('#tab-memory');
  await page.fill('#memview-from', '2000');
  await frames(page, 3);
  const row = page.locator('#memview .mem-row').nth(5);
  assert.equal(await row.locator('.mem-addr').textContent(), '2005');
  await row.click();
  await frames(page, 2);
  assert.deepEqual((await state(page)).breakpoints, [0x2005]);
  assert.match(await row.getAttribute('class'), /\bbp\b/);
  await row.click();
  await frames(page, 2);
  assert.deepEqual((await state(page)).breakpoints, []);
  assert.doesNotMatch(await row.getAttribute('class'), /\bbp\b/);

  // A breakpoint by address, and its entry in the Debug tab clears it.
  await page.click('#tab-debug');
  await page.fill('#dbg-bp-addr', '2010');
  await page.click('button[data-op="dbg-toggle"]');
  assert.deepEqual((await state(page)).breakpoints, [0x2010]);
  await page.click('#dbg-bps button');
  assert.deepEqual((await state(page)).breakpoints, []);
  await kit.close(s);
});
