// The Check tab: a teacher's task file opened in the page, the editor's
// program checked against its visible cases (expected against found), fixed
// until every visible case passes; the hidden case only counted, its values
// nowhere on the page; the kit's own memory untouched; a task link made and
// opened; a file that is no task refused with its reason.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { resolve } from 'node:path';
import { useKit, enterSimulator, repoRoot } from './harness.mjs';

const kit = useKit();
const examples = resolve(repoRoot, 'examples', 'grading');
const wrong = readFileSync(resolve(examples, 'add8-wrong.asm'), 'utf8');
const right = readFileSync(resolve(examples, 'add8-right.asm'), 'utf8');

async function checkResult(page) {
  const before = Number(await page.getAttribute('#check', 'data-checks'));
  await page.click('button[data-op="check"]');
  await page.waitForFunction((n) => Number(document.querySelector('#check').dataset.checks) > n, before);
  return page.evaluate(() => ({
    sum: document.querySelector('#check .check-sum').textContent,
    cases: [...document.querySelectorAll('#check .check-case')].map((li) => ({
      name: li.dataset.case,
      passed: li.dataset.passed === '1',
      diffs: [...li.querySelectorAll('tbody tr')].map((tr) => [...tr.children].map((c) => c.textContent)),
    })),
    hidden: document.querySelector('#check .check-hidden')?.dataset.hidden,
    text: document.querySelector('#pane-check').textContent,
  }));
}

test('a task file opened in the Check tab: a failing program fixed until every visible case passes', async () => {
  const s = await kit.open({ viewport: { width: 1024, height: 800 } });
  const { page } = s;
  await enterSimulator(page);
  await page.evaluate((text) => window.kit85.setSource(text), wrong);
  await page.click('#tab-check');
  assert.equal(await page.isDisabled('button[data-op="check"]'), true);
  await page.setInputFiles('#task-file', resolve(examples, 'add8.toml'));
  await page.waitForFunction(() => document.querySelector('#check-task').dataset.kind === 'ok');
  assert.match(await page.textContent('#check-task'), /^Task add8: Add the bytes .*: 2 cases to check, 1 hidden case for your teacher\.$/);

  const first = await checkResult(page);
  assert.equal(first.sum, '1 case of 2 fails: 1 of 3 points.');
  assert.deepEqual(first.cases, [
    { name: 'no carry', passed: true, diffs: [] },
    { name: 'carry', passed: false, diffs: [['memory 2052H..2053H', '21 01', '21 00']] },
  ]);
  assert.equal(first.hidden, '1');
  for (const secret of ['C8 64', '2C 01', 'C8 + 64']) assert.ok(!first.text.includes(secret), secret);
  // The check ran on kits of its own: the page's kit has no cell of it.
  assert.equal(await page.evaluate(() => window.kit85.load(0x2052)), null);
  assert.equal(await page.evaluate(() => window.kit85.load(0x2000)), null);

  await page.evaluate((text) => window.kit85.setSource(text), right);
  const fixed = await checkResult(page);
  assert.equal(fixed.sum, 'Every visible case passes: 3 of 3 points.');
  assert.deepEqual(fixed.cases.map((c) => c.passed), [true, true]);
  await kit.close(s);
});

test('a program that does not assemble, a task link, and a file that is no task', async () => {
  const s = await kit.open({ viewport: { width: 1024, height: 800 } });
  const { page } = s;
  await enterSimulator(page);
  await page.click('#tab-check');
  await page.setInputFiles('#task-file', resolve(examples, 'add8.toml'));
  await page.waitForFunction(() => document.querySelector('#check-task').dataset.kind === 'ok');
  await page.evaluate(() => window.kit85.setSource('\tORG 2000H\n\tMOVE A,B\n'));
  const bad = await checkResult(page);
  assert.equal(bad.sum, 'The program does not assemble: fix it in the Program tab first.');
  assert.match(await page.textContent('#check .check-errors'), /2:\d+: unknown mnemonic MOVE/);

  // The task as a link; opened in another tab, the Check tab has it.
  await page.click('button[data-op="sharetask"]');
  await page.waitForFunction(() => document.querySelector('#task-link').value !== '');
  const link = await page.inputValue('#task-link');
  assert.ok(link.startsWith(`${s.url.replace(/#.*$/, '')}#task=`), `${link} from ${s.url}`);
  const other = await kit.open({ viewport: { width: 1024, height: 800 }, goto: false });
  await other.page.goto(link);
  await enterSimulator(other.page);
  await other.page.waitForFunction(() => document.querySelector('#check-task').dataset.kind === 'ok');
  assert.equal(await other.page.getAttribute('#tab-check', 'aria-selected'), 'true');
  assert.match(await other.page.textContent('#check-task'), /^Task add8: /);
  assert.equal(await other.page.evaluate(() => location.hash), '');
  await other.page.evaluate((text) => window.kit85.setSource(text), right);
  assert.equal((await checkResult(other.page)).sum, 'Every visible case passes: 3 of 3 points.');
  await kit.close(other);

  // A task file with a case that expects nothing, and one that is no TOML.
  await page.setInputFiles('#task-file', {
    name: 'empty.toml', mimeType: 'text/plain',
    buffer: Buffer.from('format = 1\n[task]\n[[case]]\nname = "x"\n'),
  });
  await page.waitForFunction(() => document.querySelector('#check-task').dataset.kind === 'error');
  assert.equal(await page.textContent('#check-task'), "empty.toml is not a task file: case 'x' expects nothing: give it an expect table");
  assert.equal(await page.isDisabled('button[data-op="check"]'), true);
  assert.equal(await page.locator('#check .check-case').count(), 0);
  await page.setInputFiles('#task-file', { name: 'x.toml', mimeType: 'text/plain', buffer: Buffer.from('format = = 1\n') });
  await page.waitForFunction(() => /^x\.toml is not a task file: /.test(document.querySelector('#check-task').textContent));
  await kit.close(s);
});
