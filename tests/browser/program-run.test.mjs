// The Program tab's run of a program as a student follows it: the status
// line says running, then halted (where), stopped at a breakpoint (where)
// or the kit's error; where Run starts when a source has several ORGs; a
// New program, asked for first when the source holds unsaved edits.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { useKit, enterSimulator, state, waitForRunEnd } from './harness.mjs';

const kit = useKit();

async function openProgram() {
  const s = await kit.open();
  await enterSimulator(s.page);
  await s.page.click('#tab-program');
  await s.page.locator('#editor .cm-content').waitFor();
  return s;
}

// Runs the source with Run; resolves with the first status that Run wrote
// (a short program may have halted by the time the test looks again).
async function runSource(page, source) {
  await page.evaluate((src) => {
    window.kit85.setSource(src);
    const el = document.getElementById('asm-status');
    window.statusSeen = [];
    new MutationObserver(() => window.statusSeen.push(el.textContent)).observe(el, { childList: true, characterData: true, subtree: true });
  }, source);
  await page.click('button[data-op="runprogram"]');
  await page.waitForFunction(() => window.statusSeen.some((t) => /^Running|error/.test(t)));
  return page.evaluate(() => window.statusSeen.find((t) => /^Running|error/.test(t)));
}

function waitStatus(page, re, timeout = 10000) {
  return page.waitForFunction((source) => new RegExp(source).test(document.getElementById('asm-status').textContent),
    re.source, { timeout });
}

test('the status line follows the run: running, halted where, stopped at a breakpoint where, the kit\'s error', async () => {
  const s = await openProgram();
  const { page } = s;
  const delay = ['\tORG 2000H', '\tLXI D,0040H', 'DLY:\tDCX D', '\tMOV A,D', '\tORA E', '\tJNZ DLY', '\tHLT'].join('\n');
  for (const model of ['kit', '8085']) {
    await page.selectOption('#model', model);
    assert.match(await runSource(page, delay), /^Running from 2000h/);
    await waitStatus(page, /^Halted at 2009h \(HLT\)/);
    assert.match(await page.textContent('#asm-status'), /E000h/, 'the status says where EXEC goes on after a halt');
    assert.equal(await page.getAttribute('#asm-status', 'data-kind'), 'ok');
  }

  // A breakpoint on the loop: the run stops before DCX D.
  await page.selectOption('#model', 'kit');
  await page.click('#tab-debug');
  await page.fill('#dbg-bp-addr', '2003');
  await page.click('button[data-op="dbg-toggle"]');
  await page.click('#tab-program');
  await runSource(page, delay);
  await waitStatus(page, /^Stopped at the breakpoint at 2003h/);
  assert.equal((await state(page)).pointer, 0x2003);
  await page.click('#tab-debug');
  await page.click('#dbg-bps button[data-bp]');
  await page.click('#tab-program');

  // A byte the kit's model has no instruction for: its error 03, said.
  await runSource(page, '\tORG 2000H\n\tNOP\n\tDB 10H\n');
  await waitStatus(page, /^Stopped by the kit's error 03/);
  assert.match(await page.textContent('#asm-status'), /Hexcode error at: 2001/);
  assert.equal(await page.getAttribute('#asm-status', 'data-kind'), 'error');
  await kit.close(s);
});

test('Run starts at END\'s address, else at a label START, else at the first bytes, and says so for several ORGs', async () => {
  const s = await openProgram();
  const { page } = s;
  const vectorsFirst = ['\tORG 0024H', '\tJMP TRAPPED', '\tORG 2000H', 'MAIN:\tMVI A,05H', '\tHLT', 'TRAPPED:\tHLT'];
  const cases = [
    { lines: vectorsFirst, start: 0x0024, status: /^Running from 0024h .*first bytes of the source: with several ORGs, a label START/ },
    { lines: vectorsFirst.map((l) => l.replace('MAIN:', 'START:')), start: 0x2000, status: /^Running from 2000h .*, the label START\.$/ },
    { lines: [...vectorsFirst, '\tEND MAIN'], start: 0x2000, status: /^Running from 2000h \(GO 2000 EXEC\)\.$/ },
    { lines: ['\tORG 2000H', '\tMVI A,05H', '\tHLT'], start: 0x2000, status: /^Running from 2000h \(GO 2000 EXEC\)\.$/ },
  ];
  for (const c of cases) {
    assert.match(await runSource(page, c.lines.join('\n')), c.status);
    await waitForRunEnd(page);
    const st = await state(page);
    // Either start ends at a HLT: 2002h from MAIN, 2003h from the vector.
    assert.equal(st.pointer, c.start === 0x0024 ? 0x2003 : 0x2002, JSON.stringify(c.lines));
  }
  await kit.close(s);
});

test('New empties the source, asking first when it holds unsaved edits', async () => {
  const s = await openProgram();
  const { page } = s;
  // The source as it came (saved nowhere else than here, but not edited): no question.
  await page.click('button[data-op="newsource"]');
  await page.waitForFunction(() => window.kit85.source() === '');
  assert.match(await page.textContent('#asm-status'), /new, empty program/);

  await page.click('#editor .cm-content');
  await page.keyboard.type('\tMVI A,01H');
  await page.click('button[data-op="newsource"]');
  await page.locator('#confirm-replace').waitFor();
  assert.match(await page.textContent('#confirm-replace'), /an empty program/);
  await page.click('#confirm-replace button[value="keep"]');
  assert.match(await page.evaluate(() => window.kit85.source()), /MVI A,01H/);

  await page.click('button[data-op="newsource"]');
  await page.locator('#confirm-replace').waitFor();
  await page.click('#confirm-replace-ok');
  await page.waitForFunction(() => window.kit85.source() === '');
  // Nothing of it is kept as unsaved: the next New asks nothing.
  await page.reload();
  await enterSimulator(page);
  assert.equal(await page.evaluate(() => window.kit85.source()), '');
  await kit.close(s);
});

test('assembler hints in the error list, and a warning that shows in the editor without stopping the assembly', async () => {
  const s = await openProgram();
  const { page } = s;
  await page.evaluate(() => window.kit85.setSource('\tORG 2000H\n\tMOV A,05H\n'));
  await page.click('button[data-op="assemble"]');
  await page.locator('#asm-errors li').first().waitFor();
  assert.match(await page.textContent('#asm-errors'), /to load a value, write MVI A,05H/);

  await page.evaluate(() => window.kit85.setSource('\tORG 2000H\n\tLDA 2050\n\tHLT\n'));
  await page.click('button[data-op="assemble"]');
  await page.locator('#asm-warnings li').first().waitFor();
  assert.equal(await page.getAttribute('#asm-status', 'data-kind'), 'ok');
  assert.match(await page.textContent('#asm-status'), /^Assembled: 4 bytes .* 1 warning below\.$/);
  assert.equal(await page.locator('#asm-errors li').count(), 0);
  assert.match(await page.textContent('#asm-warnings'), /Line 2, column 6: warning: 2050 is decimal, the address 0802h/);
  const marked = await page.evaluate(() => {
    const root = document.querySelector('#editor .asm-editor-host').shadowRoot;
    return { warningLines: root.querySelectorAll('.cm-warning-line').length, errorLines: root.querySelectorAll('.cm-error-line').length };
  });
  assert.deepEqual(marked, { warningLines: 1, errorLines: 0 });
  assert.equal(await page.evaluate(() => window.kit85.load(0x2001)), '02');
  await kit.close(s);
});

test('the examples menu says which model an example needs, and opening one chooses that model', async () => {
  const s = await openProgram();
  const { page } = s;
  await page.waitForFunction(() => document.querySelectorAll('#asm-examples option').length > 5);
  const labels = await page.$$eval('#asm-examples option', (os) => Object.fromEntries(os.map((o) => [o.value, o.textContent])));
  assert.match(labels['delay.asm'], /\(the kit's own model\)$/);
  assert.match(labels['bcdcount.asm'], /\(the kit's own model\)$/);
  assert.match(labels['delay-counted.asm'], /\(the 8085 at real speed\)$/);
  assert.doesNotMatch(labels['add8.asm'], /model|8085/);

  // The counted loop chooses the 8085 at its real speed; the kit's pause
  // example chooses the kit's model back, and assembles there.
  await page.selectOption('#asm-examples', 'delay-counted.asm');
  await page.waitForFunction(() => /^Example: Delay loop of counted T-states, for the 8085 at real speed: the model and speed are set/.test(document.getElementById('asm-status').textContent));
  assert.equal(await page.inputValue('#model'), '8085');
  assert.equal(await page.inputValue('#speed'), 'real');
  await page.selectOption('#asm-examples', 'delay.asm');
  await page.waitForFunction(() => /for the kit's own model: the model and speed are set/.test(document.getElementById('asm-status').textContent));
  assert.equal(await page.inputValue('#model'), 'kit');
  await page.click('button[data-op="assemble"]');
  await page.waitForFunction(() => /^Assembled/.test(document.getElementById('asm-status').textContent));
  await kit.close(s);
});
