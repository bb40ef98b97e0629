// The debugger in the page: a breakpoint set on a row of the listing stops
// a run there; three steps back give the registers, the stack and memory
// back, in the Debug tab's views and in the kit; the memory view's rows set
// and clear breakpoints by their switches; registers and cells are changed in place; rows of
// the listing and the memory view mark their breakpoints and run to here.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { useKit, enterSimulator, state, frames, press, axeViolations, asmSettled } from './harness.mjs';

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
    const walk = document.createTreeWalker(pre, NodeFilter.SHOW_TEXT);
    let node = walk.nextNode();
    while (node && !node.textContent.includes(wanted)) node = walk.nextNode();
    const at = node.textContent.indexOf(wanted);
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
  await asmSettled(page);
  await page.waitForFunction(() => /2007/.test(document.querySelector('#listing').textContent));

  await page.locator('#listing').scrollIntoViewIfNeeded();
  // A tap on the row's text sets nothing (a stray tap while scrolling);
  // the row's switch does.
  await clickListingLine(page, 'CPI 04H');
  assert.deepEqual((await state(page)).breakpoints, []);
  await page.click('#listing .lst-row[data-addr="8199"] button[data-act="bp"]');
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
  await row.locator('.mem-text').click();
  await frames(page, 2);
  assert.deepEqual((await state(page)).breakpoints, [], 'a tap on the row itself sets nothing');
  await row.locator('button[data-act="bp"]').click();
  await frames(page, 2);
  assert.deepEqual((await state(page)).breakpoints, [0x2005]);
  assert.match(await row.getAttribute('class'), /\bbp\b/);
  await row.locator('button[data-act="bp"]').click();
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

test('rows of the listing and the memory view mark breakpoints, however set, and run to here', async () => {
  const s = await kit.open({ viewport: { width: 1280, height: 900 } });
  const { page } = s;
  await enterSimulator(page);
  await page.click('#tab-program');
  await page.locator('#editor .cm-content').waitFor();
  await page.evaluate((src) => window.kit85.setSource(src), SOURCE);
  await page.click('button[data-op="assemble"]');
  await asmSettled(page);
  await page.waitForFunction(() => /2007/.test(document.querySelector('#listing').textContent));
  await frames(page, 2);
  const lstBp = (a) => page.locator(`#listing .lst-row[data-addr="${a}"] button[data-act="bp"]`);
  const memRow = (n) => page.locator('#memview .mem-row').nth(n);
  // The listing's rows hold nothing that is not the assembler's text.
  assert.match(await page.textContent('#listing'), /^ADDR  BYTES/);
  assert.equal(await lstBp(0x2007).getAttribute('aria-pressed'), 'false');

  // Set by address in the Debug tab: marked in the listing and the memory view.
  await page.click('#tab-debug');
  await page.fill('#dbg-bp-addr', '2007');
  await page.click('button[data-op="dbg-toggle"]');
  await page.click('#tab-program');
  await frames(page, 2);
  assert.equal(await lstBp(0x2007).getAttribute('aria-pressed'), 'true');
  assert.equal(await lstBp(0x2007).getAttribute('aria-label'), 'Breakpoint at 2007');
  assert.match(await page.locator('#listing .lst-row[data-addr="8199"]').getAttribute('class'), /\bbp\b/);
  assert.deepEqual(await axeViolations(page), [], 'axe violations on the marked listing');
  await page.click('#tab-memory');
  await page.fill('#memview-from', '2000');
  await frames(page, 3);
  // Rows: 2000 MVI, 2002 STA, 2005 INR, 2006 PUSH, 2007 CPI.
  assert.equal(await memRow(4).locator('.mem-addr').textContent(), '2007');
  assert.equal(await memRow(4).locator('button[data-act="bp"]').getAttribute('aria-pressed'), 'true');
  assert.equal(await memRow(3).locator('button[data-act="bp"]').getAttribute('aria-pressed'), 'false');
  assert.deepEqual(await axeViolations(page), [], 'axe violations on the marked memory view');

  // The memory view's switch clears it; the listing follows.
  await memRow(4).locator('button[data-act="bp"]').click();
  assert.deepEqual((await state(page)).breakpoints, []);
  assert.equal(await memRow(4).locator('button[data-act="bp"]').getAttribute('aria-pressed'), 'false');
  await page.click('#tab-program');
  await frames(page, 2);
  assert.equal(await lstBp(0x2007).getAttribute('aria-pressed'), 'false');

  // Run to here from a listing row, by keyboard: single step at 2000 first.
  await press(page, 'Reset', '2', '0', '0', '0', 'SingleStepGo');
  await frames(page, 2);
  assert.equal((await state(page)).pointer, 0x2000);
  const runRow = page.locator('#listing .lst-row[data-addr="8198"] button[data-act="runto"]');
  assert.equal(await runRow.getAttribute('aria-label'), 'Run to 2006');
  // By keyboard: from the row's breakpoint switch, Tab, then Enter.
  await page.locator('#listing .lst-row[data-addr="8198"] button[data-act="bp"]').focus();
  await page.keyboard.press('Tab');
  assert.equal(await runRow.evaluate((b) => b === document.activeElement), true);
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => !window.kit85.state().RunExecute && window.kit85.state().pointer === 0x2006);
  let st = await state(page);
  assert.match(st.A, /^0?2$/);
  assert.equal(st.singlerunpannel, true);
  assert.deepEqual(st.breakpoints, []);

  // And from a row of the memory view: through PUSH, CPI and JNZ to the
  // STA of the next pass.
  await page.click('#tab-memory');
  await frames(page, 3);
  const row = page.locator('#memview .mem-row', { has: page.locator('.mem-addr', { hasText: '2002' }) });
  await row.hover();
  await row.locator('button[data-act="runto"]').click();
  await page.waitForFunction(() => !window.kit85.state().RunExecute && window.kit85.state().pointer === 0x2002);
  st = await state(page);
  assert.match(st.A, /^0?2$/);
  assert.equal(st.MPstack.length, 2);
  await kit.close(s);
});
