// The page on a phone, as a finger meets it: every tab in sight and its
// content brought into view above the banner; the Debug tab stepping both
// ways from one place; the rows of the listing and the memory view with
// controls a finger hits; the hex page inside the screen's width.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { useKit, enterSimulator, frames, state, axeViolations } from './harness.mjs';

const kit = useKit();
const PHONE = { viewport: { width: 360, height: 740 }, contextOptions: { hasTouch: true, isMobile: true } };

async function openPhone() {
  const s = await kit.open(PHONE);
  await enterSimulator(s.page);
  await s.page.waitForFunction(() => !document.getElementById('banner').hidden);
  return s;
}

// Where a tab's bar and panel stand, against the window and the banner.
function tabView(page, id) {
  return page.evaluate((tabId) => {
    const tab = document.getElementById(tabId);
    const bar = tab.closest('.tabs').getBoundingClientRect();
    const pane = document.getElementById(tab.getAttribute('aria-controls'));
    const bannerTop = document.getElementById('banner').getBoundingClientRect().top;
    const tabs = [...document.querySelectorAll('.tab:not([hidden])')].map((t) => t.getBoundingClientRect());
    return {
      selected: tab.getAttribute('aria-selected') === 'true',
      paneShown: !pane.hidden,
      barTop: bar.top,
      barBottom: bar.bottom,
      paneTop: pane.getBoundingClientRect().top,
      bannerTop,
      rows: new Set(tabs.map((r) => Math.round(r.top))).size,
      allInside: tabs.every((r) => r.left >= 0 && r.right <= window.innerWidth + 0.5 && r.width >= 44 && r.height >= 44),
      sideways: document.documentElement.scrollWidth > window.innerWidth,
    };
  }, id);
}

test('phone: every tab in sight in rows, a pressed tab brings its content into view above the banner, added tabs too', async () => {
  const s = await openPhone();
  const { page } = s;
  const ids = await page.$$eval('.tab:not([hidden])', (ts) => ts.map((t) => t.id));
  assert.ok(ids.length >= 7, `tabs: ${ids}`);
  const first = await tabView(page, ids[0]);
  assert.ok(first.allInside, 'every tab inside the screen, 44 px or more');
  assert.ok(first.rows <= 2, `the tabs take ${first.rows} rows`);
  assert.equal(first.sideways, false);
  // The tabs start below the fold: pressing one brings its bar to the top.
  assert.ok(first.barTop > 740 - 52 - 200, 'the tabs start low on a phone');
  for (const id of [...ids.slice(1), ids[0]]) {
    await page.click('#' + id);
    await page.waitForFunction((tabId) => {
      const tab = document.getElementById(tabId);
      const bar = tab.closest('.tabs').getBoundingClientRect();
      const pane = document.getElementById(tab.getAttribute('aria-controls')).getBoundingClientRect();
      const bannerTop = document.getElementById('banner').getBoundingClientRect().top;
      return bar.top >= -1 && bar.bottom <= bannerTop && pane.top < bannerTop - 150;
    }, id, { timeout: 5000 });
    const v = await tabView(page, id);
    assert.ok(v.selected && v.paneShown, `${id} selected and its panel shown`);
    assert.ok(v.paneTop < v.bannerTop - 150, `${id}: its content starts above the banner (${v.paneTop} / ${v.bannerTop})`);
  }

  // Nine tabs, as later tools add them (a bench, a self-check): still
  // every tab in sight, and pressing one shows its panel.
  await page.evaluate(() => {
    const bar = document.querySelector('.tabs');
    const names = [...bar.querySelectorAll('.tab')].map((t) => t.textContent.trim());
    for (const name of ['Bench', 'Check', 'Timing'].filter((n) => !names.includes(n)).slice(0, Math.max(0, 9 - names.length))) {
      const tab = document.createElement('button');
      Object.assign(tab, { type: 'button', className: 'tab', id: 'tab-x' + name, textContent: name });
      tab.setAttribute('role', 'tab');
      tab.setAttribute('aria-controls', 'pane-x' + name);
      tab.setAttribute('aria-selected', 'false');
      bar.appendChild(tab);
      const pane = document.createElement('div');
      Object.assign(pane, { className: 'pane', id: 'pane-x' + name, hidden: true, textContent: name + ' panel' });
      pane.setAttribute('role', 'tabpanel');
      bar.parentElement.appendChild(pane);
    }
  });
  const last = await page.$eval('.tabs .tab:last-child', (t) => t.id);
  await page.click('#' + last);
  await frames(page, 2);
  const added = await tabView(page, last);
  assert.ok((await page.$$('.tab:not([hidden])')).length >= 9);
  assert.ok(added.selected && added.paneShown);
  assert.ok(added.allInside && added.rows <= 2, `nine tabs in ${added.rows} rows, all inside`);
  assert.equal(added.sideways, false);
  await kit.close(s);
});

const LOOP = [
  '\tORG 2000H',
  '\tMVI A,01H',                                   // 2000
  'LOOP:\tINR A\t\t; a comment long enough to run past a phone\'s width', // 2002
  '\tCPI 04H',                                     // 2003
  '\tJNZ LOOP',                                    // 2005
  '\tHLT',                                         // 2008
].join('\n');

async function assembleOnPhone(page) {
  await page.click('#tab-program');
  await page.locator('#editor .cm-content').waitFor();
  await page.evaluate((src) => window.kit85.setSource(src), LOOP);
  await page.click('button[data-op="assemble"]');
  await page.waitForFunction(() => document.querySelectorAll('#listing .lst-row[data-addr]').length >= 5);
}

test('phone: row controls a finger hits, only the switch sets a breakpoint, the listing whole, the next instruction marked', async () => {
  const s = await openPhone();
  const { page } = s;
  await assembleOnPhone(page);
  const listing = await page.evaluate(() => {
    const pre = document.getElementById('listing');
    const acts = [...pre.querySelectorAll('.lst-row[data-addr] .row-act')].map((b) => {
      const r = b.getBoundingClientRect();
      return { w: r.width, h: r.height, opacity: getComputedStyle(b).opacity };
    });
    return { cut: pre.scrollWidth > pre.clientWidth + 1, text: pre.textContent, acts };
  });
  assert.equal(listing.cut, false, 'the listing shows its source column without sideways scrolling');
  assert.match(listing.text, /a comment long enough to run past a phone's width/);
  for (const a of listing.acts) assert.ok(a.w >= 24 && a.h >= 24 && a.opacity === '1', `a row control of ${a.w}x${a.h}, opacity ${a.opacity}`);

  // A tap on a row's text sets nothing; its switch does.
  const row = page.locator('#listing .lst-row[data-addr="8195"]');
  const box = await row.boundingBox();
  await page.touchscreen.tap(box.x + box.width - 30, box.y + box.height / 2);
  await frames(page, 2);
  assert.deepEqual((await state(page)).breakpoints, []);
  await row.locator('button[data-act="bp"]').tap();
  await frames(page, 2);
  assert.deepEqual((await state(page)).breakpoints, [0x2003]);

  // Run: the run stops at the breakpoint; the listing marks the CPI as the
  // instruction about to run, and moves on with each step.
  await page.click('button[data-op="runprogram"]');
  await page.waitForFunction(() => !window.kit85.state().RunExecute && window.kit85.state().pointer === 0x2003);
  await page.waitForFunction(() => document.querySelector('#listing [aria-current="step"]')?.dataset.addr === '8195');
  assert.equal(await page.locator('#listing [aria-current="step"]').count(), 1);
  await page.click('#tab-debug');
  await page.click('button[data-op="dbgstep"]');
  await page.click('#tab-program');
  await page.waitForFunction(() => document.querySelector('#listing [aria-current="step"]')?.dataset.addr === '8197');

  // The memory view: the next instruction's mark stands out over a
  // breakpoint's background, and its controls are there without hover.
  await page.click('#tab-debug');
  await page.fill('#dbg-bp-addr', '2005');
  await page.click('button[data-op="dbg-toggle"]');
  await page.click('#tab-memory');
  await page.fill('#memview-from', '2000');
  await page.waitForFunction(() => document.querySelector('#memview .mem-row.current.bp'));
  const mark = await page.$eval('#memview .mem-row.current.bp', (r) => {
    const cs = getComputedStyle(r);
    const sw = r.querySelector('.row-act').getBoundingClientRect();
    return { image: cs.backgroundImage, shadow: cs.boxShadow, current: r.getAttribute('aria-current'), sw: [sw.width, sw.height] };
  });
  assert.match(mark.image, /linear-gradient/, 'the current row keeps its amber over the breakpoint red');
  assert.match(mark.shadow, /5px 0px 0px/);
  assert.equal(mark.current, 'step');
  assert.ok(mark.sw[0] >= 24 && mark.sw[1] >= 24);
  await kit.close(s);
});

test('phone: the Debug tab steps forward and back from one bar, its buttons look live, and says when there is nothing to step', async () => {
  const s = await openPhone();
  const { page } = s;
  await page.click('#tab-debug');
  const bar = await page.$$eval('.dbg-bar[aria-label="Stepping"] button[data-op]', (bs) => bs.map((b) => {
    const cs = getComputedStyle(b);
    const r = b.getBoundingClientRect();
    return { op: b.dataset.op, image: cs.backgroundImage, color: cs.color, top: Math.round(r.top) };
  }));
  const ops = bar.map((b) => b.op);
  for (const op of ['dbgstep', 'stepback', 'stepover']) assert.ok(ops.includes(op), `${op} in the stepping bar`);
  const steps = bar.filter((b) => ['dbgstep', 'stepback', 'stepover'].includes(b.op));
  assert.equal(new Set(steps.map((b) => b.top)).size, 1, 'Step, Step back and Step over side by side');
  for (const b of steps) {
    assert.match(b.image, /linear-gradient/, `${b.op} has a colour of its own`);
    assert.equal(b.color, 'rgb(255, 255, 255)');
  }

  // Nothing to step yet: each button says so.
  for (const op of ['dbgstep', 'stepover']) {
    await page.click(`button[data-op="${op}"]`);
    await page.waitForFunction(() => /nothing to step yet/.test(document.getElementById('debugmsg').textContent));
    assert.equal((await state(page)).pointer, 0, `${op} executed nothing`);
  }
  await page.click('button[data-op="stepback"]');
  await page.waitForFunction(() => /nothing to undo/.test(document.getElementById('debugmsg').textContent));

  // Single stepping from the keypad, then Step and Step back in the tab.
  await page.evaluate(() => window.kit85.setSource('\tORG 2000H\n\tMVI A,05H\n\tINR A\n\tHLT\n'));
  await page.click('#tab-program');
  await page.click('button[data-op="assemble"]');
  await page.waitForFunction(() => window.kit85.load(0x2000) === '3E');
  for (const k of ['Reset', '2', '0', '0', '0', 'SingleStepGo']) {
    await page.click(/^[0-9A-F]$/.test(k) ? `button[data-key="${k}"]` : `button[data-op="${k}"]`);
  }
  await page.click('#tab-debug');
  await page.click('button[data-op="dbgstep"]');
  await page.click('button[data-op="dbgstep"]');
  let st = await state(page);
  assert.match(st.A, /^0?6$/);
  assert.equal(st.pointer, 0x2003);
  assert.equal(await page.textContent('#debugmsg'), '');
  await page.click('button[data-op="stepback"]');
  st = await state(page);
  assert.match(st.A, /^0?5$/);
  assert.equal(st.pointer, 0x2002);
  await kit.close(s);
});

test('phone: the Debug tab\'s page of memory fits the screen, eight cells a row a finger wide', async () => {
  const s = await openPhone();
  const { page } = s;
  await page.click('#tab-debug');
  await page.locator('#hexview input').first().waitFor();
  const v = await page.evaluate(() => {
    const inputs = [...document.querySelectorAll('#hexview input')];
    const boxes = inputs.map((i) => i.getBoundingClientRect());
    const wrap = document.querySelector('.hexview-wrap');
    return {
      cells: inputs.length,
      perRow: document.querySelector('#hexview tbody tr').querySelectorAll('input').length,
      minW: Math.min(...boxes.map((b) => b.width)),
      minH: Math.min(...boxes.map((b) => b.height)),
      right: Math.max(...boxes.map((b) => b.right)),
      wrapSideways: wrap.scrollWidth > wrap.clientWidth + 1,
      pageSideways: document.documentElement.scrollWidth > window.innerWidth,
      secondRow: document.querySelectorAll('#hexview tbody th')[1].textContent,
    };
  });
  assert.equal(v.cells, 256);
  assert.equal(v.perRow, 8);
  assert.equal(v.secondRow, '2008');
  assert.ok(v.minW >= 24 && v.minH >= 24, `cells of ${v.minW}x${v.minH}`);
  assert.ok(v.right <= 360, `cells reach ${v.right}`);
  assert.equal(v.wrapSideways, false);
  assert.equal(v.pageSideways, false);
  // A cell typed into changes memory at its own address.
  await page.fill('#hexview input[data-offset="9"]', '3C');
  await page.press('#hexview input[data-offset="9"]', 'Enter');
  assert.equal(await page.evaluate(() => window.kit85.load(0x2009)), '3C');
  assert.deepEqual(await axeViolations(page), []);
  await kit.close(s);
});
