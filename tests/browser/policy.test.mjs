// The page's Content-Security-Policy holds on every load: the program
// editor carries no inline style attribute of its own (its tab stops come
// from its style sheet), and loading, typing and assembling report no
// violation, at phone and desktop sizes.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { useKit, enterSimulator, frames } from './harness.mjs';

const kit = useKit();

test('no load, edit or assembly of the editor reports a policy violation; its tab stops come from its sheet', async () => {
  const sizes = [{ width: 360, height: 740 }, { width: 1500, height: 900 }];
  for (let i = 0; i < 6; i++) {
    const viewport = sizes[i % 2];
    const s = await kit.open({ viewport, goto: false });
    const { page } = s;
    await s.context.addInitScript(() => {
      window.cspViolations = [];
      document.addEventListener('securitypolicyviolation', (e) =>
        window.cspViolations.push(`${e.violatedDirective} ${e.sourceFile}:${e.lineNumber} ${e.sample}`));
    });
    await page.goto(s.url);
    await enterSimulator(page);
    if (viewport.width < 1400) await page.click('#tab-program');
    await page.locator('#editor .cm-content').waitFor();
    const content = await page.evaluate(() => {
      const c = document.querySelector('#editor .asm-editor-host').shadowRoot.querySelector('.cm-content');
      return { style: c.getAttribute('style'), tabSize: getComputedStyle(c).tabSize };
    });
    assert.ok(!/tab-size/.test(content.style || ''), `inline style on the editor's content: ${content.style}`);
    assert.equal(content.tabSize, '8');
    if (i < 2) {
      await page.click('#editor .cm-content');
      await page.keyboard.press('Control+End');
      await page.keyboard.press('Enter');
      await page.keyboard.type('LOOP:\tINR A\n\tJMP LOOP');
      await page.keyboard.press('Control+z');
      await page.click('button[data-op="assemble"]');
      await frames(page, 5);
    }
    await frames(page, 10);
    assert.deepEqual(await page.evaluate(() => window.cspViolations), [], `load ${i + 1} at ${viewport.width} px`);
    await kit.close(s);
  }
});
