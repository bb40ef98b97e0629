// The processor bar: the model switch (remembered, with the model's
// instruction set in the reference pages), the input-port panel, and the
// speeds: a delay loop at `real` takes its wall time, a `max` run stops at
// once on STOP.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { useKit, enterSimulator, press, state, enterProgram, runFrom, waitForRunEnd, frames, waitForStored } from './harness.mjs';

const kit = useKit();

test('the model switch is remembered, shows SP and the 8085 set; IN reads the input-port panel', async () => {
  const s = await kit.open({ viewport: { width: 1366, height: 800 } });
  const { page } = s;
  await enterSimulator(page);
  assert.equal((await state(page)).model, 'kit');
  assert.equal(await page.isHidden('#sp-box'), true);
  await page.selectOption('#model', '8085');
  await frames(page, 2);
  let st = await state(page);
  assert.equal(st.model, '8085');
  assert.equal(st.SP, 0);
  assert.equal(await page.isVisible('#sp-box'), true);
  assert.equal(await page.textContent('#SPe'), '0000');
  assert.equal(await waitForStored(page, 'cpumodel', 's8085'), 's8085');

  // The opcode pages now list the 8085's undocumented instructions.
  await page.click('#tab-ref');
  assert.ok(await page.locator('#pane-ref td.mn', { hasText: 'DSUB' }).count() > 0, 'DSUB in the reference');

  // IN 05h; LXI SP,3000h; PUSH PSW; HLT
  await page.fill('#inport-port', '05');
  await page.fill('#inport-value', 'a7');
  await page.click('#inport-panel button[type="submit"]');
  assert.match(await page.textContent('#inport-status'), /IN 05h reads A7h/);
  await enterProgram(page, '2000', ['DB', '05', '31', '00', '30', 'F5', '76']);
  await runFrom(page, '2000');
  await waitForRunEnd(page);
  await frames(page, 2);
  st = await state(page);
  assert.equal(st.A, 'A7');
  assert.equal(st.SP, 0x2FFE);
  assert.equal(await page.textContent('#SPe'), '2FFE');
  assert.equal(st.MemDisp, 'E   ');

  // TRAP from its button: LXI SP,3000h; L: JMP L, the handler at 0024h
  // counts in C.
  await enterProgram(page, '0024', ['0C', 'C9']);
  await enterProgram(page, '2100', ['31', '00', '30', 'C3', '03', '21']);
  await runFrom(page, '2100');
  await frames(page, 2);
  await page.click('#interrupts button[data-interrupt="TRAP"]');
  await frames(page, 2);
  st = await state(page);
  assert.equal(st.C, '01');
  assert.equal(st.RunExecute, true);
  await press(page, 'StopExecution');

  await page.reload();
  await enterSimulator(page);
  await frames(page, 2);
  assert.equal((await state(page)).model, '8085');
  assert.equal(await page.inputValue('#model'), '8085');
  await kit.close(s);
});

test('at real speed a delay loop of 3,072,051 T-states takes one second of wall time', async () => {
  const s = await kit.open();
  const { page } = s;
  await enterSimulator(page);
  await page.selectOption('#model', '8085');
  await page.selectOption('#speed', 'real');
  // MVI D,2; L1: LXI B,64000; L2: DCX B; MOV A,C; ORA B; JNZ L2; DCR D;
  // JNZ L1; HLT: 7 + (10 + 64000*24 - 3 + 4 + 10) + (... + 7) + 5.
  await enterProgram(page, '2000', ['16', '02', '01', '00', 'FA', '0B', '79', 'B0', 'C2', '05', '20', '15', 'C2', '02', '20', '76']);
  await press(page, 'GO', '2', '0', '0', '0');
  const seconds = await page.evaluate(() => new Promise((resolve) => {
    const t0 = performance.now();
    document.querySelector('button[data-op="Fill"]').click();
    const poll = () => {
      if (!window.kit85.state().RunExecute) resolve((performance.now() - t0) / 1000);
      else requestAnimationFrame(poll);
    };
    requestAnimationFrame(poll);
  }));
  const st = await state(page);
  assert.equal(st.cycles, 3072051);
  assert.equal(st.MemDisp, 'E   ');
  assert.ok(Math.abs(seconds - 1.0) <= 0.1, `the loop took ${seconds.toFixed(3)} s`);
  await kit.close(s);
});

test('a max run keeps the frames of the page going and stops at once on STOP', async () => {
  const s = await kit.open();
  const { page } = s;
  await enterSimulator(page);
  await page.selectOption('#speed', 'max');
  // INR A; JMP 2000: forever.
  await enterProgram(page, '2000', ['3C', 'C3', '00', '20']);
  await runFrom(page, '2000');
  const framesInHalfASecond = await page.evaluate(() => new Promise((resolve) => {
    let n = 0;
    const t0 = performance.now();
    const count = () => {
      if (performance.now() - t0 >= 500) resolve(n);
      else {
        ++n;
        requestAnimationFrame(count);
      }
    };
    requestAnimationFrame(count);
  }));
  assert.ok(framesInHalfASecond >= 10, `only ${framesInHalfASecond} frames in half a second at max`);
  assert.equal((await state(page)).RunExecute, true);
  const ended = await page.evaluate(() => {
    document.querySelector('button[data-op="StopExecution"]').click();
    return !window.kit85.state().RunExecute;
  });
  assert.equal(ended, true);
  const a = (await state(page)).A;
  await frames(page, 5);
  assert.equal((await state(page)).A, a, 'nothing runs after STOP');
  await kit.close(s);
});
