// The Bench tab: an interfacing experiment opened and run from it drives
// its boards as the program says; a board's input (a switch, a knob)
// reaches the program; the wiring is edited by choosing pins; the bench
// stays with the program across a reload and travels in a share link;
// the lamps, switches and knobs are named for assistive technology.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { resolve } from 'node:path';
import { useKit, enterSimulator, frames, state, axeViolations, repoRoot } from './harness.mjs';

const kit = useKit();

async function openBench(page) {
  const tab = page.locator('#tab-bench');
  if (await tab.isVisible()) await tab.click();
  await page.locator('#bench-view').waitFor();
}

async function openExperiment(page, file) {
  await openBench(page);
  await page.selectOption('#bench-examples', file);
  await page.waitForFunction((f) => /with its bench/.test(document.querySelector('#bench-status').textContent + document.querySelector('#asm-status').textContent), file);
}

// The lit lamps of the leds board as a byte.
function ledsShown(page) {
  return page.evaluate(() => [...document.querySelectorAll('[data-board="leds"] [data-led]')]
    .reduce((n, l) => n | (l.dataset.on === '1' ? 1 << Number(l.dataset.led) : 0), 0));
}

test('switches to LEDs: run from the Bench tab, the lamps show the switches, and follow a switch flipped', async () => {
  const s = await kit.open();
  const { page } = s;
  await enterSimulator(page);
  await openExperiment(page, 'io-switches.asm');
  // The experiment's processor and its bench: an 8255, the two boards.
  assert.equal((await state(page)).model, '8085');
  const bench = await page.evaluate(() => window.kit85.bench());
  assert.deepEqual(Object.keys(bench.chips), ['8255@80']);
  assert.equal(bench.switches, 'A5');
  await page.locator('[data-board="switches"]').waitFor();
  assert.equal(await ledsShown(page), 0, 'nothing lit before the run');

  await page.click('button[data-op="benchrun"]');
  await page.waitForFunction(() => document.querySelectorAll('[data-board="leds"] [data-on="1"]').length === 4);
  assert.equal(await ledsShown(page), 0xa5);
  assert.equal(await page.evaluate(() => window.kit85.bench().leds), 'A5');
  assert.equal(await page.getAttribute('[data-led="0"]', 'aria-label'), 'LED 0: lit');
  assert.equal(await page.getAttribute('[data-led="1"]', 'aria-label'), 'LED 1: off');

  // A switch is a checkbox: switch 0 off, switch 6 on; the program copies them.
  await page.getByRole('checkbox', { name: 'Switch 0' }).uncheck();
  await page.getByRole('checkbox', { name: 'Switch 6' }).check();
  await page.waitForFunction(() => window.kit85.bench().leds === 'E4');
  await page.waitForFunction(() => document.querySelector('[data-led="6"]').dataset.on === '1' &&
    document.querySelector('[data-led="0"]').dataset.on === '0');
  assert.equal(await ledsShown(page), 0xe4);
  assert.equal((await state(page)).RunExecute, true);
  await page.click('button[data-op="benchstop"]');
  await page.waitForFunction(() => !window.kit85.state().RunExecute);
  await kit.close(s);
});

test('a running light on a wide screen: the bench has its own column, and the lit lamp walks up the row', async () => {
  const s = await kit.open({ viewport: { width: 1920, height: 1080 } });
  const { page } = s;
  await enterSimulator(page);
  assert.equal(await page.isVisible('#tab-bench'), false);
  assert.equal(await page.isVisible('#bench-column #bench'), true);
  await openExperiment(page, 'io-running.asm');
  await page.click('button[data-op="benchrun"]');
  // One lamp at a time, each the last one's neighbour: the order the
  // program's RLC gives.
  const seen = await page.evaluate(() => new Promise((done, fail) => {
    const out = [];
    setTimeout(() => fail(new Error(`the lamps showed only ${out}`)), 15000);
    const tick = () => {
      const v = [...document.querySelectorAll('[data-board="leds"] [data-led]')]
        .reduce((n, l) => n | (l.dataset.on === '1' ? 1 << Number(l.dataset.led) : 0), 0);
      if (v !== 0 && v !== out[out.length - 1]) out.push(v);
      if (out.length >= 4) done(out);
      else requestAnimationFrame(tick);
    };
    tick();
  }));
  for (let i = 1; i < seen.length; i++) assert.equal(seen[i], ((seen[i - 1] << 1) | (seen[i - 1] >> 7)) & 0xff, `steps ${seen.map((v) => v.toString(16))}`);
  await kit.close(s);
});

test('an ADC knob moved on the bench reaches the LEDs through the program; the tone plays on the buzzer', async () => {
  const s = await kit.open();
  const { page } = s;
  await enterSimulator(page);
  await openExperiment(page, 'io-adc.asm');
  await page.click('button[data-op="benchrun"]');
  await page.waitForFunction(() => window.kit85.bench().leds === '9C');
  // A knob is a slider: set channel 0 to its top.
  const knob = page.getByRole('slider', { name: 'ADC channel 0' });
  await knob.focus();
  await page.keyboard.press('End');
  await page.waitForFunction(() => window.kit85.bench().leds === 'FF');
  await page.waitForFunction(() => document.querySelectorAll('[data-board="leds"] [data-on="1"]').length === 8);
  await page.click('button[data-op="benchstop"]');

  await openExperiment(page, 'io-tone.asm');
  await page.click('button[data-op="benchrun"]');
  // The scale's first note, C5: 1536000 / 2937 Hz.
  await page.waitForFunction(() => Math.abs(window.kit85.bench().buzzer.hz - 523) < 3);
  await page.waitForFunction(() => /^52\d Hz$/.test(document.querySelector('[data-board="buzzer"] output').textContent));
  // The kit's sound switch off: the buzzer says it is silent on the page.
  await page.click('button[data-op="change"]');
  await page.waitForFunction(() => /switched off/.test(document.querySelector('[data-board="buzzer"] output').textContent));
  await kit.close(s);
});

test('the wiring is chosen pin by pin; bad wiring is refused with the kit\'s message', async () => {
  const s = await kit.open({ viewport: { width: 1280, height: 900 } });
  const { page } = s;
  await enterSimulator(page);
  await openBench(page);
  // A chip on the kit's display ports is refused.
  await page.fill('[aria-label="First port (hex)"]', '18');
  await page.click('button:has-text("Add chip")');
  await page.waitForFunction(() => /18h and 19h/.test(document.querySelector('#bench-status').textContent));
  assert.deepEqual((await page.evaluate(() => window.kit85.bench())).chips, {});
  await page.fill('[aria-label="First port (hex)"]', '40');
  await page.click('button:has-text("Add chip")');
  await page.waitForFunction(() => !!window.kit85.bench().chips['8255@40']);
  // The port field then suggests a block no chip holds: 80h, then 84h.
  assert.equal(await page.inputValue('[aria-label="First port (hex)"]'), '80');
  await page.click('button:has-text("Add chip")');
  await page.waitForFunction(() => !!window.kit85.bench().chips['8255@80']);
  assert.equal(await page.inputValue('[aria-label="First port (hex)"]'), '84');
  await page.evaluate(() => window.kit85.benchLine('remove 8255@80'));
  // The LEDs on port B, then moved to port A by choosing that pin.
  await page.selectOption('[aria-label="Board to wire"]', 'leds');
  await page.selectOption('[aria-label="New wire: Pin"]', '8255@40.B');
  await page.click('button:has-text("Connect")');
  await page.locator('[data-board="leds"]').waitFor();
  assert.deepEqual((await page.evaluate(() => window.kit85.bench())).wires, [['leds', '8255@40.B']]);
  await page.selectOption('[aria-label="LEDs: Pin"]', '8255@40.A');
  await page.waitForFunction(() => JSON.stringify(window.kit85.bench().wires) === '[["leds","8255@40.A"]]');
  // The hook's own line: ok, or the kit's error.
  assert.equal(await page.evaluate(() => window.kit85.benchLine('wire nosuchboard 8255@40.A')) === 'ok', false);
  assert.equal(await page.evaluate(() => window.kit85.benchLine('unwire leds')), 'ok');
  await page.locator('[data-board="leds"]').waitFor({ state: 'detached' });

  // A key of the matrix is down while it is pressed, and up again after.
  assert.equal(await page.evaluate(() => window.kit85.benchLine('wire keys 8255@40.A 8255@40.B')), 'ok');
  const key = page.getByRole('button', { name: 'Key 6, row 1 column 2' });
  await key.hover();
  await page.mouse.down();
  await page.waitForFunction(() => JSON.stringify(window.kit85.bench().keys.down) === '[[1,2]]');
  assert.equal(await key.getAttribute('aria-pressed'), 'true');
  await page.mouse.up();
  await page.waitForFunction(() => window.kit85.bench().keys.down.length === 0);

  // Save bench gives the bench file; Open… takes it back into an empty bench.
  const [download] = await Promise.all([page.waitForEvent('download'), page.click('button[data-op="benchsave"]')]);
  const file = await download.path();
  const saved = JSON.parse(await import('node:fs/promises').then((fs) => fs.readFile(file, 'utf8')));
  assert.deepEqual(saved.wires, [['keys', '8255@40.A', '8255@40.B']]);
  assert.equal(await page.evaluate(() => window.kit85.benchLine('clear')), 'ok');
  await page.setInputFiles('#asm-file', { name: 'lab.bench.json', mimeType: 'application/json', buffer: Buffer.from(JSON.stringify(saved)) });
  await page.waitForFunction(() => JSON.stringify(window.kit85.bench().wires) === '[["keys","8255@40.A","8255@40.B"]]');
  await kit.close(s);
});

test('the bench stays with the program across a reload and travels in a share link', async () => {
  const s = await kit.open({ contextOptions: { permissions: ['clipboard-read', 'clipboard-write'] } });
  const { page } = s;
  await enterSimulator(page);
  await openExperiment(page, 'io-counter.asm');
  const want = await page.evaluate(() => window.kit85.bench().wires);
  await page.reload();
  await enterSimulator(page);
  assert.deepEqual(await page.evaluate(() => window.kit85.bench().wires), want);
  assert.ok(await page.evaluate(() => !!window.kit85.bench().chips['8255@80']));

  await page.click('#tab-program');
  await page.click('button[data-op="share"]');
  await page.locator('#share-row').waitFor();
  const link = await page.inputValue('#share-link');
  // The bench and the processor it was written for travel with the source.
  assert.match(link, /#asm=[A-Za-z0-9_-]+&bench=[A-Za-z0-9_-]+&cpu=8085-real$/);
  await kit.close(s);

  const t = await kit.open({ goto: false });
  await t.page.goto(link.replace(kit.server.url, t.url));
  await enterSimulator(t.page);
  await t.page.waitForFunction(() => /with its bench/.test(document.querySelector('#asm-status').textContent));
  assert.deepEqual(await t.page.evaluate(() => window.kit85.bench().wires), want);
  assert.match(await t.page.evaluate(() => window.kit85.source()), /multiplexed/);
  assert.equal((await state(t.page)).model, '8085');
  // It runs: the counter's digits light.
  await t.page.click('button[data-op="runprogram"]');
  await openBench(t.page);
  // Four decimal digits, counting: the units past 0 soon.
  await t.page.waitForFunction(() => {
    const decimal = ['3F', '06', '5B', '4F', '66', '6D', '7D', '07', '7F', '6F'];
    const d = window.kit85.bench().sevenseg.digits;
    return d.length === 4 && d.every((x) => decimal.includes(x)) && d[0] !== '3F';
  });
  await t.page.waitForFunction(() => [...document.querySelectorAll('[data-board="sevenseg"] svg')]
    .some((g) => /^Digit 0: [1-9]$/.test(g.getAttribute('aria-label'))));
  await kit.close(t);
});

// Every board on the bench at once, running: checked by axe, and the
// screenshots of the README.
test('the bench with its boards has no axe violation, on a phone and a desktop', async () => {
  for (const [name, viewport] of [['phone', { width: 360, height: 740 }], ['desktop', { width: 1920, height: 1080 }]]) {
    const s = await kit.open({ viewport });
    const { page } = s;
    await enterSimulator(page);
    await openExperiment(page, 'io-traffic.asm');
    for (const line of ['device 8255 88', 'device 8255 90', 'device 8255 98', 'device 8255 A0', 'device 8253 84',
      'wire leds 8255@88.A', 'wire switches 8255@88.B', 'wire stepper 8255@88.CL', 'wire dac 8255@90.A',
      'wire sevenseg 8255@90.B 8255@90.C', 'wire adc 8255@98.A 8255@98.B 8255@98.C', 'wire keys 8255@A0.A 8255@A0.B',
      'wire buzzer 8253@84.OUT0', 'wire scope 8253@84.OUT1 8255@80.PA0']) {
      assert.equal(await page.evaluate((l) => window.kit85.benchLine(l), line), 'ok', line);
    }
    await page.click('button[data-op="benchrun"]');
    await page.waitForFunction(() => window.kit85.bench().traffic.N === 'G');
    await frames(page, 4);
    assert.deepEqual(await axeViolations(page), [], `axe at ${viewport.width}x${viewport.height}`);
    const shot = resolve(repoRoot, 'docs', `screenshot-bench-${name}.png`);
    if (name === 'phone') await page.locator('[data-board="traffic"]').evaluate((e) => e.scrollIntoView());
    await page.screenshot({ path: shot });
    await kit.close(s);
  }
});
