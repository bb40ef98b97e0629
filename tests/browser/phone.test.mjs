// The page on a phone, as a finger meets it: every tab in sight and its
// content brought into view above the banner; the Debug tab stepping both
// ways from one place; the rows of the listing and the memory view with
// controls a finger hits; the hex page inside the screen's width.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { useKit, enterSimulator, frames } from './harness.mjs';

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

  // Two more tabs, as later tools add them: still every tab in sight, and
  // pressing one shows its panel.
  await page.evaluate(() => {
    const bar = document.querySelector('.tabs');
    for (const name of ['Bench', 'Check']) {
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
  await page.click('#tab-xCheck');
  await frames(page, 2);
  const added = await tabView(page, 'tab-xCheck');
  assert.ok(added.selected && added.paneShown);
  assert.ok(added.allInside && added.rows <= 2, `nine tabs in ${added.rows} rows, all inside`);
  assert.equal(added.sideways, false);
  await kit.close(s);
});
