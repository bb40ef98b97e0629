// The program editor in the page: a program typed into the editor,
// assembled with its error marked and listed, fixed, assembled into memory
// and run from the keypad; the memory view and the single-step panel's
// mnemonic; examples, the source across reloads, and share links.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import {
  useKit, enterSimulator, press, state, runFrom, waitForRunEnd, frames, waitForStored, asmSettled,
} from './harness.mjs';

const kit = useKit();

async function openProgramTab(page) {
  await page.click('#tab-program');
  await page.locator('#editor .cm-content').waitFor();
}

// Replaces the editor's text by typing it, as a user would: select all,
// then the keys; each "\b" a Backspace (Enter keeps the indentation, so a
// label after an indented line starts with one).
async function typeSource(page, text) {
  await page.click('#editor .cm-content');
  await page.keyboard.press('Control+a');
  await page.keyboard.press('Delete');
  for (const [i, part] of text.split('\b').entries()) {
    if (i) await page.keyboard.press('Backspace');
    await page.keyboard.type(part);
  }
}

const errorLines = (page) => page.locator('#editor .cm-error-line').allTextContents();

test('a program typed into the editor: its error marked at its line, fixed, assembled, run from the keypad', async () => {
  const s = await kit.open({ goto: false });
  const { page } = s;
  await page.addInitScript(() => {
    window.cspViolations = [];
    document.addEventListener('securitypolicyviolation', (e) => window.cspViolations.push(`${e.violatedDirective} ${e.blockedURI}`));
  });
  await page.goto(s.url);
  await enterSimulator(page);
  await openProgramTab(page);

  // A typo on line 3: MVX is no mnemonic. (Enter keeps the indentation.)
  await typeSource(page, '\tORG 2000H\n\bSTART:\tMVI A,05H\n\tMVX B,07H\nADD B\nSTA 2050H\nHLT');
  await page.click('button[data-op="assemble"]');
  await asmSettled(page);
  const errors = page.locator('#asm-errors li');
  assert.equal(await errors.count(), 1);
  assert.match(await errors.first().textContent(), /^Line 3, column \d+: .*MVX/);
  assert.deepEqual(await errorLines(page), ['\tMVX B,07H']);
  assert.match(await page.textContent('#asm-status'), /1 error: nothing was written/);
  // Nothing went into memory: the cells have no entry at all.
  assert.equal(await page.evaluate(() => window.kit85.load(0x2000)), null);

  // The error's item takes the cursor to its line; the fix is typed there.
  await errors.first().locator('button').click();
  await page.keyboard.press('Home');
  await page.keyboard.press('Shift+End');
  await page.keyboard.type('\tMVI B,07H');
  assert.equal(await page.evaluate(() => window.kit85.source()), '\tORG 2000H\nSTART:\tMVI A,05H\n\tMVI B,07H\n\tADD B\n\tSTA 2050H\n\tHLT');
  await page.click('button[data-op="assemble"]');
  await asmSettled(page);
  assert.equal(await errors.count(), 0);
  assert.deepEqual(await errorLines(page), []);
  assert.match(await page.textContent('#asm-status'), /Assembled: 9 bytes in memory at 2000h–2008h/);
  const listing = await page.textContent('#listing');
  assert.match(listing, /2000\s+3E 05\s+2\s+START:\s+MVI A,05H/);

  // In memory as keyed bytes: entries of the kit's store, the cells as text.
  assert.equal(await waitForStored(page, '2000.dat', 's3E'), 's3E');
  assert.equal(await page.evaluate(() => window.kit85.load(0x2002)), '06');
  assert.equal(await page.evaluate(() => window.kit85.load(0x2050)), null);

  // Run from the keypad as always: GO 2000 EXEC.
  await runFrom(page, '2000');
  await waitForRunEnd(page);
  const st = await state(page);
  assert.equal(Number.parseInt(st.A, 16), 0x0c);
  assert.equal(Number.parseInt(await page.evaluate(() => window.kit85.load(0x2050)), 16), 0x0c);

  // The memory view disassembles from its address, and follows memory.
  await page.click('#tab-memory');
  await page.fill('#memview-from', '2000');
  await frames(page, 2);
  const rows = await page.locator('#memview li').allInnerTexts();
  assert.match(rows[0], /^2000\s+3E 05\s+MVI A,05H$/);
  assert.match(rows[3], /^2005\s+32 50 20\s+STA 2050H$/);
  assert.match(rows[4], /^2008\s+76\s+HLT$/);
  await press(page, 'Reset', '2', '0', '0', '1', 'next', '0', '9', 'next');
  await frames(page, 2);
  assert.match((await page.locator('#memview li').allInnerTexts())[0], /^2000\s+3E 09\s+MVI A,09H$/);
  // Showing memory creates no cell: 2010h is on show and has no entry.
  assert.match(rows[12], /^2010\s+00\s+NOP$/);
  assert.equal(await page.evaluate(() => window.kit85.load(0x2010)), null);
  // The editor's styles live in constructed style sheets: the page's
  // policy refused nothing.
  assert.deepEqual(await page.evaluate(() => window.cspViolations), []);
  await kit.close(s);
});

test('Run assembles and starts the program; single stepping marks the next instruction and names it', async () => {
  const s = await kit.open({ viewport: { width: 1280, height: 900 } });
  const { page } = s;
  await enterSimulator(page);
  await openProgramTab(page);
  await page.evaluate(() => window.kit85.setSource('\tORG 2100H\n\tMVI A,01H\n\tINR A\n\tHLT\n\tEND 2102H\n'));
  await page.click('button[data-op="runprogram"]');
  await asmSettled(page);
  await waitForRunEnd(page);
  // END names 2102h: the run starts at the INR, so A is only one more than 00.
  let st = await state(page);
  assert.equal(Number.parseInt(st.A, 16), 1);
  // The status said where the run started, then where it halted.
  await page.waitForFunction(() => /^Halted at 2103h \(HLT\)/.test(document.getElementById('asm-status').textContent));

  // Single stepping from 2100h: the memory view marks the next instruction,
  // the single-step panel names it beside the kit's own two lines.
  await page.click('#tab-memory');
  await press(page, 'Reset', '2', '1', '0', '0', 'SingleStepGo');
  await frames(page, 2);
  assert.equal(await page.textContent('#ss-mnemonic'), 'MVI A,01H');
  assert.equal(await page.textContent('#snglstpexctlog'), '2100                   3E');
  let current = page.locator('#memview li[aria-current="step"]');
  assert.match(await current.innerText(), /^2100\s+3E 01\s+MVI A,01H$/);
  await press(page, 'snglnext');
  await frames(page, 2);
  assert.equal(await page.textContent('#ss-mnemonic'), 'INR A');
  current = page.locator('#memview li[aria-current="step"]');
  assert.match(await current.innerText(), /^2102\s+3C\s+INR A$/);
  st = await state(page);
  assert.equal(st.pointer, 0x2102);
  await kit.close(s);
});

test('the source stays across reloads; an example replaces it only after asking', async () => {
  const s = await kit.open();
  const { page } = s;
  await enterSimulator(page);
  await openProgramTab(page);
  await typeSource(page, '; mine\n\tNOP');
  await page.reload();
  await enterSimulator(page);
  assert.equal(await page.evaluate(() => window.kit85.source()), '; mine\n\tNOP');
  // The page's entry is its own: the kit's store neither reads it as one
  // of its entries nor deletes it with the memory.
  assert.deepEqual(s.log.filter((l) => /skipped the stored entry/.test(l)), []);
  await page.click('button[data-op="opensettings"]');
  await page.click('button[data-op="resetmenm"]');
  await page.click('#confirm-ok');
  await page.waitForFunction(() => !Object.keys(localStorage).some((k) => k.endsWith('.dat') || k.startsWith('kit85:mem.')));
  await page.reload();
  await enterSimulator(page);
  assert.equal(await page.evaluate(() => window.kit85.source()), '; mine\n\tNOP');

  await openProgramTab(page);
  // Keep mine: nothing changes.
  await page.selectOption('#asm-examples', 'add8.asm');
  await page.locator('#confirm-replace').waitFor();
  await page.click('#confirm-replace button[value="keep"]');
  assert.equal(await page.evaluate(() => window.kit85.source()), '; mine\n\tNOP');
  // Replace: the example is there, and Undo brings mine back.
  await page.selectOption('#asm-examples', 'add8.asm');
  await page.click('#confirm-replace-ok');
  await page.waitForFunction(() => window.kit85.source().startsWith('; Addition of two 8-bit numbers'));
  await page.click('button[data-op="runprogram"]');
  await asmSettled(page);
  await waitForRunEnd(page);
  assert.equal(await page.evaluate(() => window.kit85.load(0x2052)), '21');
  assert.equal(await page.evaluate(() => window.kit85.load(0x2053)), '01');
  // An unchanged example is replaced by another without a question.
  await page.selectOption('#asm-examples', 'sort.asm');
  await page.waitForFunction(() => window.kit85.source().startsWith('; Sorting'));
  await page.click('#editor .cm-content');
  await page.keyboard.press('Control+z');
  await page.keyboard.press('Control+z');
  assert.equal(await page.evaluate(() => window.kit85.source()), '; mine\n\tNOP');
  await kit.close(s);
});

test('a shared link opens the same source in a fresh browser, never assembled or run; bad links say so', async () => {
  const s = await kit.open({ contextOptions: { permissions: ['clipboard-read', 'clipboard-write'] } });
  const { page } = s;
  await enterSimulator(page);
  await openProgramTab(page);
  const source = "; shared ✓\n\tORG 2000H\n\tMVI A,'Q'\n\tDB 'IT''S'\n\tHLT\n";
  await page.evaluate((t) => window.kit85.setSource(t), source);
  await page.click('button[data-op="share"]');
  await page.locator('#share-row').waitFor();
  const link = await page.inputValue('#share-link');
  assert.match(link, /#asm=[A-Za-z0-9_-]+$/);
  assert.equal(await page.evaluate(() => navigator.clipboard.readText()), link);
  // The program travels in the fragment only: no request carries it.
  assert.ok(!s.requests.some((u) => u.includes('asm=')));
  // A source that does not compress into a link of at most 32,768
  // characters gets no link, and says why.
  await page.evaluate(() => {
    let t = '';
    let x = 2463534242;
    for (let i = 0; i < 40000; i++) {
      x ^= x << 13; x ^= x >>> 17; x ^= x << 5;
      t += String.fromCharCode(33 + ((x >>> 0) % 94));
    }
    window.kit85.setSource(t);
  });
  await page.click('button[data-op="share"]');
  await page.waitForFunction(() => /No link/.test(document.querySelector('#asm-status').textContent));
  assert.match(await page.textContent('#asm-status'), /too long for a link \(\d+ characters, at most 32768\): save it as a \.asm file/);
  await kit.close(s);

  // A fresh context: no stored source, nothing in memory.
  const t = await kit.open({ goto: false });
  await t.page.goto(link.replace(kit.server.url, t.url));
  await enterSimulator(t.page);
  await t.page.waitForFunction((want) => window.kit85.source() === want, source);
  assert.equal(await t.page.isVisible('#editor .cm-content'), true);
  assert.match(await t.page.textContent('#asm-status'), /Opened the program from the link/);
  assert.equal(await t.page.evaluate(() => window.kit85.load(0x2000)), null);
  assert.equal((await state(t.page)).RunExecute, false);
  // The address no longer holds the program: a reload does not ask again.
  assert.equal(new URL(t.page.url()).hash, '');

  // With unsaved source of its own, a link asks first.
  await t.page.click('#editor .cm-content');
  await t.page.keyboard.type('; edited');
  await t.page.goto(link.replace(kit.server.url, t.url));
  await enterSimulator(t.page);
  await t.page.locator('#confirm-replace').waitFor();
  await t.page.click('#confirm-replace button[value="keep"]');
  assert.match(await t.page.evaluate(() => window.kit85.source()), /; edited/);

  // Corrupt and too-long links: a clear message, the source untouched.
  for (const [fragment, message] of [
    ['#asm=AAAA', /could not be opened: the link is corrupt/],
    ['#asm=%%%', /could not be opened: the link is corrupt/],
    ['#asm=' + 'A'.repeat(40000), /could not be opened: the link is too long/],
  ]) {
    await t.page.goto(t.url + fragment);
    await enterSimulator(t.page);
    // A link that differs only in its fragment may open without a reload,
    // so the status can still hold the previous message: wait for this one.
    await t.page.waitForFunction((source) => new RegExp(source).test(document.querySelector('#asm-status').textContent),
      message.source, { timeout: 10000 }).catch(() => {});
    assert.match(await t.page.textContent('#asm-status'), message);
    assert.match(await t.page.evaluate(() => window.kit85.source()), /; edited/);
  }
  await kit.close(t);
});

test('on a wide screen the editor stands beside the console, on a narrower one it is a tab', async () => {
  const s = await kit.open({ viewport: { width: 1500, height: 900 } });
  const { page } = s;
  await enterSimulator(page);
  await page.locator('#editor .cm-content').waitFor();
  assert.equal(await page.isVisible('#editor .cm-content'), true);
  assert.equal(await page.isVisible('#console'), true);
  assert.equal(await page.isVisible('#tab-program'), false);
  const editorBox = await page.locator('#editor').boundingBox();
  const consoleBox = await page.locator('#console').boundingBox();
  assert.ok(editorBox.x + editorBox.width <= consoleBox.x, 'the editor is left of the console');
  // Narrower: the editor goes back into its tab, the console stays shown.
  await page.setViewportSize({ width: 1000, height: 900 });
  await page.waitForFunction(() => !document.querySelector('#tab-program').hidden);
  assert.equal(await page.isVisible('#editor'), false);
  await page.click('#tab-program');
  assert.equal(await page.isVisible('#editor .cm-content'), true);
  assert.equal(await page.getAttribute('#pane-program', 'role'), 'tabpanel');
  await kit.close(s);
});

test('files: a .asm opened into the editor, a .hex into memory (all or nothing), the source and a memory range saved', async () => {
  const s = await kit.open({ contextOptions: { acceptDownloads: true } });
  const { page } = s;
  await enterSimulator(page);
  await openProgramTab(page);

  await page.setInputFiles('#asm-file', { name: 'mine.asm', mimeType: 'text/plain', buffer: Buffer.from('\tORG 2400H\r\n\tHLT\r\n') });
  await page.waitForFunction(() => window.kit85.source() === '\tORG 2400H\n\tHLT\n');
  assert.match(await page.textContent('#asm-status'), /Opened mine\.asm/);

  // Intel HEX: two bytes at 2400h, then the end record.
  const good = ':020000003E0BB5\n:0224000076C99B\n:00000001FF\n';
  const bad = ':0224000076C99C\n:00000001FF\n'; // the checksum is one off
  await page.setInputFiles('#asm-file', { name: 'bad.hex', mimeType: 'text/plain', buffer: Buffer.from(bad) });
  await page.waitForFunction(() => /bad\.hex/.test(document.querySelector('#asm-status').textContent));
  assert.match(await page.textContent('#asm-status'), /bad\.hex: line 1: .*Nothing was written to memory/);
  assert.equal(await page.evaluate(() => window.kit85.load(0x2400)), null);
  await page.setInputFiles('#asm-file', { name: 'good.hex', mimeType: 'text/plain', buffer: Buffer.from(good) });
  await page.waitForFunction(() => /good\.hex: 4 bytes/.test(document.querySelector('#asm-status').textContent));
  assert.deepEqual(await page.evaluate(() => [0, 1, 0x2400, 0x2401].map((a) => window.kit85.load(a))), ['3E', '0B', '76', 'C9']);
  // The editor's source is left alone by a .hex file.
  assert.equal(await page.evaluate(() => window.kit85.source()), '\tORG 2400H\n\tHLT\n');

  // Save .asm: the source as a download.
  let [download] = await Promise.all([page.waitForEvent('download'), page.click('button[data-op="saveasm"]')]);
  assert.equal(download.suggestedFilename(), 'mine.asm');
  assert.equal(readFileSync(await download.path(), 'utf8'), '\tORG 2400H\n\tHLT\n');

  // A memory range as Intel HEX, read without creating cells.
  await page.click('.prog-more summary');
  await page.fill('#hex-from', '2400');
  await page.fill('#hex-to', '2402');
  [download] = await Promise.all([page.waitForEvent('download'), page.click('button[data-op="hexsave"]')]);
  assert.equal(download.suggestedFilename(), 'memory-2400-2402.hex');
  assert.equal(readFileSync(await download.path(), 'utf8'), ':0324000076C9009A\n:00000001FF\n');
  assert.equal(await page.evaluate(() => window.kit85.load(0x2402)), null);
  await page.fill('#hex-to', '23FF');
  await page.click('button[data-op="hexsave"]');
  assert.match(await page.textContent('#asm-status'), /ends before it starts/);
  await kit.close(s);
});
