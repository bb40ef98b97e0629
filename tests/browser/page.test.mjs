// The page as a newcomer meets it: the keyboard after a click, a keypad
// that stays put, the opcode finder, the layout on small screens, the
// loading bar, a quiet console, the active field's decimal point and the
// trace limit.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  useKit, enterSimulator, press, state, frames, enterProgram, runFrom, waitForRunEnd, seedStore, isVisible,
  waitForStored,
} from './harness.mjs';

const kit = useKit();

const box = (page, sel) => page.$eval(sel, (e) => {
  const r = e.getBoundingClientRect();
  return { left: r.left, top: r.top, right: r.right, bottom: r.bottom };
});

test('after a click, Enter is NEXT and Space presses nothing again; a key reached with Tab keeps Enter', async () => {
  const s = await kit.open();
  const { page } = s;
  await enterSimulator(page);
  await press(page, 'Reset', '2', '0', '0', '0');
  await page.keyboard.press('Enter');
  await frames(page, 1);
  assert.equal((await state(page)).MemMode, false, 'Enter after the click on 0 is NEXT');

  await press(page, '3');
  await page.keyboard.press('Enter');
  await frames(page, 1);
  let st = await state(page);
  assert.equal(st.MemDisp, '2001', 'NEXT went on to the next address');
  assert.equal(await waitForStored(page, '2000.dat', 's03'), 's03', 'the 3 was not pressed twice');

  await press(page, '5');
  await page.keyboard.press(' ');
  await frames(page, 1);
  assert.equal((await state(page)).DatDisp, '05', 'Space did not press 5 again');

  // Tab from the 5 reaches the 6, and Enter presses it.
  await page.keyboard.press('Tab');
  assert.equal(await page.evaluate(() => document.activeElement.dataset.key), '6');
  await page.keyboard.press('Enter');
  await frames(page, 1);
  assert.equal((await state(page)).DatDisp, '56');
  await page.keyboard.press(' ');
  await frames(page, 1);
  assert.equal((await state(page)).DatDisp, '66', 'Space presses the key that Tab reached');
  await kit.close(s);
});

test('the single-step panel shows without moving a key, and follows the state with its current text', async () => {
  for (const viewport of [{ width: 360, height: 740 }, { width: 740, height: 360 }, { width: 1280, height: 800 }]) {
    const s = await kit.open({ viewport });
    const { page } = s;
    await enterSimulator(page);
    await enterProgram(page, '2000', ['3E', '05', '76']);
    assert.equal((await state(page)).singlerunpannel, false);
    assert.equal(await isVisible(page, '#singlerunpannel'), false);
    const keypad = await box(page, '.keypad');
    const step = await box(page, 'button[data-op="snglnext"]');
    await press(page, 'Reset', '2', '0', '0', '0', 'SingleStepGo');
    await frames(page, 2);
    assert.equal((await state(page)).singlerunpannel, true);
    assert.equal(await isVisible(page, '#singlerunpannel'), true);
    assert.deepEqual(await box(page, '.keypad'), keypad, `the keypad stays put at ${viewport.width}x${viewport.height}`);
    assert.deepEqual(await box(page, 'button[data-op="snglnext"]'), step);
    const st = await state(page);
    assert.equal(await page.textContent('#snglstpexctlog'), st.snglstpexctlog);
    assert.equal(await page.textContent('#nextdat'), st.nextdat);

    // A reload starts with the panel hidden, as the state says.
    await page.reload();
    await enterSimulator(page);
    await frames(page, 2);
    assert.equal((await state(page)).singlerunpannel, false);
    assert.equal(await isVisible(page, '#singlerunpannel'), false);
    await kit.close(s);
  }
});

test('the opcode finder puts the exact opcode or mnemonic first and finds rows by their words', async () => {
  const s = await kit.open();
  const { page } = s;
  await enterSimulator(page);
  await page.click('#tab-ref');
  const find = async (q) => {
    await page.fill('#ref-filter', q);
    return page.$$eval('#ref-results tbody tr', (rows) => rows.map((r) => [r.cells[0].textContent, r.cells[1].textContent]));
  };
  const cases = [
    ['ED', 'ED'], ['ed', 'ED'], ['DA', 'DA'], ['3E', '3E'], ['3eh', '3E'], ['MOV A,B', '78'], ['MOV A, B', '78'],
    ['mov a , b', '78'], ['  MVI   A ', '3E'], ['JNZ', 'C2'], ['CMP', 'B8'],
  ];
  for (const [q, first] of cases) {
    const rows = await find(q);
    assert.ok(rows.length > 0, `"${q}" finds rows`);
    assert.equal(rows[0][0], first, `"${q}": first row ${rows[0]}`);
  }
  // Prefixes before the summaries: every DA... mnemonic comes before the rows
  // that only mention "da" in their summary ("data").
  const da = await find('DA');
  const lastPrefix = da.findLastIndex(([, mn]) => /^DA/.test(mn));
  const firstOther = da.findIndex(([code, mn]) => code !== 'DA' && !/^DA/.test(mn));
  assert.ok(lastPrefix < firstOther, `DAA and DAD before the summaries: ${da.slice(0, 5)}`);
  for (const [word, mnemonic] of [['carry', 'ADC B'], ['compare', 'CMP B'], ['increment', 'INR A'], ['jump if zero', 'JZ a16']]) {
    const rows = await find(word);
    assert.ok(rows.some(([, mn]) => mn === mnemonic), `"${word}" finds ${mnemonic}`);
  }
  await kit.close(s);
});

// Every text on the kit's screen that a user reads: its size and whether
// it fits its box.
function smallTexts(page) {
  return page.evaluate(() => {
    const out = [];
    const walker = document.createTreeWalker(document.getElementById('scene-darkmode'), NodeFilter.SHOW_TEXT);
    for (let n = walker.nextNode(); n; n = walker.nextNode()) {
      const el = n.parentElement;
      if (!n.data.trim() || !el.checkVisibility({ visibilityProperty: true })) continue;
      if (el.closest('.sr-only, .flag-text, [aria-hidden="true"]')) continue;
      const size = parseFloat(getComputedStyle(el).fontSize);
      if (size < 11) out.push(`${el.className || el.tagName}: ${size}px "${n.data.trim()}"`);
    }
    // Pseudo-element captions (the flag names).
    for (const el of document.querySelectorAll('.flag')) {
      const size = parseFloat(getComputedStyle(el, '::before').fontSize);
      if (size < 11) out.push(`flag ${el.dataset.name}: ${size}px`);
    }
    return out;
  });
}

test('small screens: no sideways scroll at 320 px, the banner\'s text whole, the keypad beside the panel in landscape', async () => {
  for (const [width, height] of [[320, 640], [360, 740], [740, 360], [1280, 800]]) {
    const s = await kit.open({ viewport: { width, height } });
    const { page } = s;
    await enterSimulator(page);
    await page.waitForFunction(() => !document.getElementById('banner').hidden);
    await frames(page, 3);
    const where = `${width}x${height}`;
    const overflow = await page.evaluate(() => document.documentElement.scrollWidth - document.documentElement.clientWidth);
    assert.equal(overflow, 0, `no sideways scroll at ${where}`);
    const banner = await page.$eval('#banner-text', (e) => ({ cut: e.scrollHeight > e.clientHeight + 1, bottom: e.getBoundingClientRect().bottom }));
    assert.equal(banner.cut, false, `banner text whole at ${where}`);
    assert.ok(banner.bottom <= height, `banner text inside the screen at ${where}`);
    assert.deepEqual(await smallTexts(page), [], `no text below 11 px at ${where}`);
    if (width > height && height < 500) {
      const keypad = await box(page, '.keypad');
      const display = await box(page, '#display');
      const bannerTop = (await box(page, '#banner')).top;
      assert.ok(keypad.left >= display.right, `the keypad beside the panel: ${JSON.stringify({ keypad, display })}`);
      assert.ok(keypad.bottom <= bannerTop, `the whole keypad above the banner: ${keypad.bottom} > ${bannerTop}`);
      assert.ok(keypad.top >= 0);
    }
    await kit.close(s);
  }
});

test('the loading bar moves with the loading work from the start of the wait', async () => {
  const s = await kit.open({ goto: false });
  await seedStore(s.context, { agree01: 'i1' });
  await s.context.addInitScript(() => {
    window.sliderTrace = [];
    document.addEventListener('DOMContentLoaded', () => {
      const bar = document.getElementById('loadi');
      const scene = document.getElementById('scene-loadi');
      new MutationObserver(() => {
        if (!scene.hidden && !window.loadiShown) window.loadiShown = performance.now();
      }).observe(scene, { attributes: true, attributeFilter: ['hidden'] });
      new MutationObserver(() => window.sliderTrace.push([performance.now(), Number(bar.getAttribute('aria-valuenow'))]))
        .observe(bar, { attributes: true, attributeFilter: ['aria-valuenow'] });
    });
  });
  await s.page.goto(s.url);
  const { page } = s;
  await page.waitForFunction(() => window.kit85 && window.kit85.scene() === 'darkmode', null, { timeout: 15000 });
  const { trace, shown } = await page.evaluate(() => ({ trace: window.sliderTrace, shown: window.loadiShown }));
  const moving = trace.filter(([, v]) => v > 0 && v < 1);
  assert.ok(moving.length >= 3, `the bar moves in steps: ${JSON.stringify(trace)}`);
  const firstMove = trace.find(([, v]) => v > 0);
  assert.ok(firstMove[0] - shown < 700, `the bar moves within the wait's first part: ${firstMove[0] - shown} ms`);
  assert.ok(trace.every(([, v], i) => i === 0 || v >= trace[i - 1][1]), 'the bar never goes back');
  await kit.close(s);
});

test('the kit\'s debug log reaches the browser console only with ?debug', async () => {
  for (const [path, want] of [['', false], ['?debug', true]]) {
    const s = await kit.open({ path });
    const { page } = s;
    await enterSimulator(page);
    await page.click('#tab-convert');
    await page.fill('#hexcode', '');
    await page.type('#hexcode', '1F');
    await frames(page, 2);
    const debugLines = s.log.filter((l) => /^log: Kit85: hello/.test(l));
    assert.equal(debugLines.length > 0, want, `${path || 'no query'}: ${s.log.join(' | ')}`);
    await kit.close(s);
  }
});

test('the active field has a lit decimal point; the digits keep their characters', async () => {
  const s = await kit.open();
  const { page } = s;
  await enterSimulator(page);
  const points = () => page.$$eval('.digit', (ds) => ds.filter((d) => d.querySelector('.dp.on')).map((d) => d.id));
  await press(page, 'Reset');
  await frames(page, 1);
  assert.deepEqual(await points(), ['M4'], 'address field after RESET');
  assert.equal((await state(page)).digits, '000000');
  await press(page, 'next');
  await frames(page, 1);
  assert.deepEqual(await points(), ['D2'], 'data field after NEXT');
  await press(page, '4');
  await frames(page, 1);
  assert.deepEqual(await points(), ['D2']);
  assert.equal(await page.$eval('#D2', (d) => d.dataset.char), '4');
  await press(page, 'Relocate');
  await frames(page, 1);
  assert.deepEqual(await points(), ['M4'], 'address field after ADDR');
  // The digits draw the kit's segment masks.
  const st = await state(page);
  const drawn = await page.$$eval('.digit', (ds) => ds.map((d) => [...d.querySelectorAll('.seg')].reduce((m, p, i) => m | (p.classList.contains('on') ? 1 << i : 0), 0)));
  assert.deepEqual(drawn, st.segments);
  assert.match(await page.textContent('#announce'), /^ADDR: address - - - -, data - -; keys type into the address$/);
  await kit.close(s);
});

test('a run past 150 trace lines says so beside the console, whose text stays the kit\'s', async () => {
  // 2000: INR A; JMP 2000, forever.
  const s = await kit.open({ goto: false });
  await seedStore(s.context, { agree01: 'i1', '2000.dat': 's3C', '2001.dat': 'sC3', '2002.dat': 's00', '2003.dat': 's20' });
  await s.page.goto(s.url);
  const { page } = s;
  await enterSimulator(page);
  assert.equal(await isVisible(page, '#trace-limit'), false);
  await runFrom(page, '2000');
  await page.waitForFunction(() => window.kit85.state().executionCount >= 150);
  await frames(page, 2);
  assert.equal(await isVisible(page, '#trace-limit'), true);
  assert.match(await page.textContent('#trace-limit'), /150/);
  await press(page, 'StopExecution');
  await waitForRunEnd(page);
  const text = await page.evaluate(() => window.kit85.console());
  assert.equal(await page.textContent('#console'), text);
  assert.doesNotMatch(text, /Trace full/);
  // A new run starts its count again, and the notice goes.
  await runFrom(page, '2000');
  await frames(page, 2);
  await press(page, 'StopExecution');
  await waitForRunEnd(page);
  await frames(page, 2);
  assert.ok((await state(page)).executionCount < 150);
  assert.equal(await isVisible(page, '#trace-limit'), false);
  await kit.close(s);
});

test('the help tells port 18h\'s wiring, and its table of segment codes follows that wiring', async () => {
  const s = await kit.open({ path: 'help.html' });
  const { page } = s;
  assert.match(await page.textContent('#wiring + p'), /a 0 lights it/);
  const wiring = await page.$$eval('#wiring ~ .table-wrap table', (ts) => {
    const [head, body] = [ts[0].tHead.rows[0].cells, ts[0].tBodies[0].rows[0].cells];
    const out = {};
    for (let i = 1; i < head.length; i++) out[head[i].textContent] = body[i].textContent;
    return out;
  });
  assert.deepEqual(wiring, { 7: 'a', 6: 'b', 5: 'c', 4: 'd', 3: 'e', 2: 'f', 1: 'g', 0: 'none' });
  const codes = await page.$$eval('table.codes tbody tr', (rows) => rows.flatMap((r) => {
    const c = [...r.cells].map((x) => x.textContent);
    return [[c[0], c[1], c[2]], [c[3], c[4], c[5]]];
  }));
  assert.ok(codes.length >= 20);
  for (const [shows, segments, byte] of codes) {
    const v = parseInt(byte, 16);
    const lit = [7, 6, 5, 4, 3, 2, 1].filter((bit) => ((v >> bit) & 1) === 0).map((bit) => wiring[bit]);
    assert.equal(lit.join(' ') || 'none', segments, `${shows} (${byte})`);
  }
  await kit.close(s);
});
