// The kit in the browser: programs typed on the keypad, runs, the panel's
// digits, registers and console, single stepping, memory across reloads.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { resolve } from 'node:path';
import {
  useKit, enterSimulator, press, state, digits, enterProgram, runFrom, waitForRunEnd, frames, seedStore,
  isVisible, repoRoot,
} from './harness.mjs';

const kit = useKit();

const MVI_HLT = ['3E', '05', '76']; // MVI A,05h; HLT

// XRA A; OUT 19h (right entry); loop: OUT 18h; INR A; INR A; JMP loop
const COUNTER = ['AF', 'D3', '19', 'D3', '18', '3C', '3C', 'C3', '03', '20'];

test('a program typed on the keypad runs with GO and the run key, by clicks and by keyboard', async () => {
  const s = await kit.open();
  const { page } = s;
  await enterSimulator(page);
  await enterProgram(page, '2000', MVI_HLT);

  await runFrom(page, '2000');
  await waitForRunEnd(page);
  await frames(page, 2);
  let st = await state(page);
  assert.equal(st.A, '05');
  assert.equal(await page.textContent('#Ae'), '05');
  assert.equal(await page.textContent('#Flge'), ': 0\n: 0\n: 0\n: 0\n: 0');
  assert.deepEqual(await digits(page), [
    { char: 'E', font: 'digit' }, { char: ' ', font: 'digit' }, { char: ' ', font: 'digit' },
    { char: ' ', font: 'digit' }, { char: ' ', font: 'digit' }, { char: ' ', font: 'digit' },
  ]);
  const text = await page.evaluate(() => window.kit85.console());
  assert.match(text, /^\n1 \| Executed: 2000 \| 3E \| A:05, B:00/);
  assert.match(text, /\n2 \| Executed: 2002 \| 76 \|/);
  assert.equal(await page.textContent('#console'), text);

  // The same run from the physical keyboard: G, the address, X.
  await press(page, 'ResetRunning');
  await page.keyboard.press('g');
  for (const k of '2000') await page.keyboard.press(k);
  await page.keyboard.press('x');
  await waitForRunEnd(page);
  st = await state(page);
  assert.equal(st.executionCount, 2);
  assert.equal(st.MemDisp, 'E   ');
  await kit.close(s);
});

test('a counting loop that writes to port 18h: segment font while running, the output when stepped', async () => {
  const s = await kit.open();
  const { page } = s;
  await enterSimulator(page);
  await enterProgram(page, '2000', COUNTER);

  await runFrom(page, '2000');
  await page.waitForFunction(() => window.kit85.state().font === 'segment');
  assert.equal(await isVisible(page, '#prgmrunblock'), true);
  const a1 = (await state(page)).A;
  await frames(page, 3);
  const a2 = (await state(page)).A;
  assert.notEqual(a1, a2, 'A counts while the loop runs');
  const shown = await digits(page);
  assert.ok(shown.every((d) => d.font === 'segment'), 'all six digits in the segment font');
  await press(page, 'StopExecution');
  await waitForRunEnd(page);
  await frames(page, 2);
  assert.equal(await isVisible(page, '#prgmrunblock'), false);

  // Stepped, the output stays on the digits: pattern 0 (all seven lit),
  // then pattern 1 (all but the middle segment) pushing it left.
  await press(page, 'ResetRunning', ...'2000'.split(''), 'SingleStepGo');
  await press(page, 'snglnext', 'snglnext', 'snglnext');
  await frames(page, 2);
  let d = await digits(page);
  assert.deepEqual(d[5], { char: '\u00C2', font: 'segment' });
  const lit = (id) => page.$$eval(`#${id} .seg.on`, (e) => e.length);
  assert.equal(await lit('D2'), 7);
  await press(page, 'snglnext', 'snglnext', 'snglnext', 'snglnext');
  await frames(page, 2);
  d = await digits(page);
  assert.deepEqual(d.slice(4), [{ char: '\u00C2', font: 'segment' }, { char: '\u00C1', font: 'segment' }]);
  assert.equal(await lit('D2'), 6);
  assert.equal(await page.getAttribute('#D2', 'aria-label'), '0');
  assert.equal(await page.$eval('#D2 .seg:nth-child(7)', (e) => e.classList.contains('on')), false);

  await press(page, 'stopSinglestep');
  await frames(page, 2);
  assert.equal((await digits(page)).map((x) => x.char + x.font[0]).join(''), '8d0d8d5dCdNd');
  await kit.close(s);
});

test('the console on the page follows the kit as it drops its oldest lines', async () => {
  // 2000: OUT 18h; JMP 2000, a console line every other step.
  const s = await kit.open({ viewport: { width: 1366, height: 800 }, goto: false });
  await seedStore(s.context, { agree01: 'i1', '2000.dat': 'sD3', '2001.dat': 's18', '2002.dat': 'sC3', '2003.dat': 's00', '2004.dat': 's20' });
  await s.page.goto(s.url);
  const { page } = s;
  await enterSimulator(page);
  await runFrom(page, '2000');
  await page.waitForFunction(() => window.kit85.console().split('\n').length > 1000, null, { timeout: 20000 });
  await frames(page, 5);
  await press(page, 'StopExecution');
  await waitForRunEnd(page);
  await frames(page, 2);
  const [kitText, pageText] = await page.evaluate(() => [window.kit85.console(), document.getElementById('console').textContent]);
  assert.equal(kitText.split('\n').length, 1001);
  assert.ok(pageText === kitText, 'the console on the page is the kit\'s console');
  await kit.close(s);
});

test('single-step mode: JOCKER, the labels of the next bytes, one instruction a press', async () => {
  const s = await kit.open();
  const { page } = s;
  await enterSimulator(page);
  await enterProgram(page, '2000', MVI_HLT);
  await press(page, 'Reset', ...'2000'.split(''), 'SingleStepGo');
  await frames(page, 2);
  assert.equal(await isVisible(page, '#singlerunpannel'), true);
  assert.equal((await digits(page)).map((x) => x.char).join(''), 'JOCKER');
  assert.equal(await page.textContent('#snglstpexctlog'), '2000' + ' '.repeat(19) + '3E');
  assert.equal(await page.textContent('#nextdat'), '05       ,       76');
  assert.match(await page.getAttribute('#display', 'aria-label'), /^Address JOCK, data ER$/);

  await press(page, 'snglnext');
  assert.equal((await state(page)).A, '05');
  assert.equal(await page.textContent('#Ae'), '05');
  assert.equal(await page.textContent('#snglstpexctlog'), '2002' + ' '.repeat(19) + '76');
  await press(page, 'snglnext', 'snglnext');
  assert.equal((await state(page)).pointer, 0x2002, 'the halt executes again and again');
  await kit.close(s);
});

test('memory survives a reload: the program is found again with the keypad', async () => {
  const s = await kit.open();
  const { page } = s;
  await enterSimulator(page);
  await enterProgram(page, '2000', MVI_HLT);
  await page.reload();
  await enterSimulator(page);
  assert.equal(await isVisible(page, '#scene-darkmode'), true);
  await press(page, 'Reset', ...'2000'.split(''), 'next');
  await frames(page, 2);
  assert.equal((await digits(page)).map((x) => x.char).join(''), '20003E');
  await press(page, 'next');
  await frames(page, 2);
  assert.equal((await digits(page)).map((x) => x.char).join(''), '200105');
  await kit.close(s);
});

// A short program that leaves something in every register, then the panel
// examining it: the screenshots of the README.
test('screenshots of the main scene after a run, phone (upright and sideways) and desktop', async () => {
  const program = ['3E', '05', '06', '0A', '80', '4F', '16', '20', '1E', '85', '26', '80', '2E', '85', '76'];
  const entries = { agree01: 'i1', chkv03: 'i1', audio: 'i1' };
  program.forEach((b, i) => { entries[(0x2000 + i).toString(16).toUpperCase() + '.dat'] = 's' + b; });
  for (const [name, viewport] of [['phone', { width: 360, height: 740 }], ['phone-landscape', { width: 740, height: 360 }], ['desktop', { width: 1366, height: 800 }]]) {
    const s = await kit.open({ viewport, goto: false, contextOptions: { deviceScaleFactor: name.startsWith('phone') ? 2 : 1 } });
    await seedStore(s.context, entries);
    await s.page.goto(s.url);
    const { page } = s;
    await enterSimulator(page);
    await runFrom(page, '2000');
    await waitForRunEnd(page);
    await press(page, 'Reset', ...'2000'.split(''), 'next');
    await frames(page, 3);
    assert.equal((await state(page)).A, 'F');
    // Every key fits on the phone's screen, at 44 px or more.
    const boxes = await page.$$eval('.keypad button', (bs) => bs.map((b) => b.getBoundingClientRect().toJSON()));
    for (const b of boxes) {
      assert.ok(b.width >= 44 && b.height >= 44, `key of ${b.width}x${b.height}`);
      assert.ok(b.bottom <= viewport.height - 52, 'keypad fits above the banner without scrolling');
    }
    await page.screenshot({ path: resolve(repoRoot, 'docs', `screenshot-${name}.png`) });
    await kit.close(s);
  }
});
