// The program editor's bundle on its own, inside the served page and under
// its Content-Security-Policy: typing, the 8085 highlighting, undo, and the
// assembler's errors marked at their lines.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { useKit, waitForKit } from './harness.mjs';

const kit = useKit();

// Opens the page and mounts a bare editor in a container of its own;
// violations of the page's policy are collected in window.cspViolations.
async function mountEditor(page, doc = '') {
  await page.evaluate(() => {
    window.cspViolations = [];
    document.addEventListener('securitypolicyviolation', (e) => window.cspViolations.push(`${e.violatedDirective} ${e.blockedURI}`));
  });
  await waitForKit(page);
  await page.evaluate(async (text) => {
    const { createEditor } = await import('./editor.js');
    const box = document.createElement('div');
    box.id = 'bundle-test';
    box.style.height = '300px';
    document.body.prepend(box);
    window.ed = createEditor(box, { doc: text, mnemonics: ['MVI', 'HLT', 'JMP', 'ADD'] });
  }, doc);
  return page.locator('#bundle-test .cm-content');
}

test('the editor takes typing, highlights 8085 source, undoes, and marks errors at their lines', async () => {
  const s = await kit.open({ viewport: { width: 1200, height: 800 } });
  const { page } = s;
  const content = await mountEditor(page);
  await content.click();
  // Enter keeps the indentation of the line before.
  await page.keyboard.type("START:\tMVI A, 0FFH ; load\nLOOP\tDB 'IT''S', 1010B\n\tJMP START\nBOGUS X");
  const typed = "START:\tMVI A, 0FFH ; load\nLOOP\tDB 'IT''S', 1010B\n\tJMP START\n\tBOGUS X";
  assert.equal(await page.evaluate(() => window.ed.text()), typed);

  const tokens = await page.evaluate(() =>
    [...document.querySelector('#bundle-test .asm-editor-host').shadowRoot.querySelectorAll('[class^="tok-"]')].map(
      (el) => `${el.className}:${el.textContent}`,
    ),
  );
  assert.deepEqual(tokens, [
    'tok-label:START:', 'tok-mnemonic:MVI', 'tok-register:A', 'tok-number:0FFH', 'tok-comment:; load',
    'tok-label:LOOP', 'tok-directive:DB', "tok-string:'IT''S'", 'tok-number:1010B',
    'tok-mnemonic:JMP',
  ]);

  // Line numbers, one a line.
  const numbers = await page.locator('#bundle-test .cm-lineNumbers .cm-gutterElement').allTextContents();
  assert.deepEqual(numbers, ['1', '2', '3', '4']);

  // Errors: the line tinted, a marker in the gutter with the message, the
  // word at the column underlined; the marks go with an empty list.
  await page.evaluate(() => window.ed.setErrors([{ line: 4, col: 2, message: 'unknown mnemonic BOGUS' }]));
  assert.equal(await page.locator('#bundle-test .cm-error-line').count(), 1);
  assert.equal(await page.locator('#bundle-test .cm-error-line').textContent(), '\tBOGUS X');
  assert.equal(await page.locator('#bundle-test .cm-error-range').textContent(), 'BOGUS');
  assert.equal(await page.locator('#bundle-test .cm-error-marker').getAttribute('title'), 'unknown mnemonic BOGUS');
  await page.evaluate(() => window.ed.setErrors([]));
  assert.equal(await page.locator('#bundle-test .cm-error-line').count(), 0);

  // Undo takes back the typing; goTo puts the cursor on a line.
  await page.keyboard.press('Control+z');
  assert.notEqual(await page.evaluate(() => window.ed.text()), typed);
  for (let i = 0; i < 40; i++) await page.keyboard.press('Control+z');
  assert.equal(await page.evaluate(() => window.ed.text()), '');
  await page.keyboard.press('Control+Shift+z');
  assert.notEqual(await page.evaluate(() => window.ed.text()), '');

  assert.deepEqual(await page.evaluate(() => window.cspViolations), []);
  await kit.close(s);
});

test('on a phone the editor is a text field that Backspace, Enter and Tab work in', async () => {
  const s = await kit.open({ viewport: { width: 360, height: 740 }, contextOptions: { isMobile: true, hasTouch: true } });
  const { page } = s;
  const content = await mountEditor(page, '\tMVI A,05H');
  assert.equal(await content.evaluate((e) => e.tagName), 'TEXTAREA');
  assert.equal(await content.getAttribute('aria-label'), 'Program source');
  await content.tap();
  await page.evaluate(() => window.ed.goTo(1, 10));
  await page.keyboard.press('Backspace');
  await page.keyboard.type('6');
  await page.keyboard.press('End');
  await page.keyboard.press('Enter');
  await page.keyboard.type('HLT');
  // Enter keeps the line's indentation.
  assert.equal(await page.evaluate(() => window.ed.text()), '\tMVI A,06H\n\tHLT');
  // The phone keyboard's own input events (no key codes) edit too.
  await page.keyboard.insertText(' ;x');
  assert.equal(await page.evaluate(() => window.ed.text()), '\tMVI A,06H\n\tHLT ;x');
  assert.deepEqual(await page.evaluate(() => window.cspViolations), []);
  await kit.close(s);
});
