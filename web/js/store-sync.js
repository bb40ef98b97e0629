// The browser store that every tab of the page shares. The kit writes its
// memory into its own copy at once and asks for a flush (storePending);
// the flush writes what changed to local storage once a frame, and at once
// when the page is hidden or closed, so that nothing written is lost.
// Flushes of all the tabs take turns under one lock, so that what one tab
// writes in one go (a program put into memory) lands whole, before or
// after the other tab's writes, never mixed with them.
//
// Another tab's write reaches this tab's kit at once (the storage event),
// so that each tab shows and stores what the store holds; a write that the
// browser refuses (its storage is full) is told to the user in
// #store-error, which stays until they dismiss it, naming every cell that
// was not saved.
import { page, $ } from './context.js';
import { apply } from './changes.js';

const PREFIX = 'kit85:';
const LOCK = 'kit85-store';

// The Web Locks API exists only in a secure context (https, or this
// machine); elsewhere the tabs write as they come.
const locks = typeof navigator !== 'undefined' && navigator.locks ? navigator.locks : null;

let flushAsked = false;

function flushNow() {
  if (!page.module) return;
  page.module._kit85_store_flush();
  // An undone write shows its old byte again.
  apply();
}

// Runs fn while no other tab of the page writes the store; resolves with
// what fn returns.
export function withStoreLock(fn) {
  if (!locks) return Promise.resolve().then(fn);
  return locks.request(LOCK, () => fn());
}

// The kit has written something local storage does not hold yet.
export function storePending() {
  if (flushAsked) return;
  flushAsked = true;
  withStoreLock(() => {
    flushAsked = false;
    flushNow();
  }).catch((e) => {
    flushAsked = false;
    console.error('Kit85: the store could not be flushed:', e);
  });
}

// A hidden page may be frozen or closed without another frame: it writes
// everything now, without waiting for its turn.
function flushForGood() {
  flushAsked = false;
  flushNow();
}

export function installStoreSync() {
  window.addEventListener('pagehide', flushForGood);
  // A page kept whole while the user was away (the back-forward cache)
  // heard nothing of other tabs' writes meanwhile: it reads the store again.
  window.addEventListener('pageshow', (e) => {
    if (!e.persisted || !page.module) return;
    page.module._kit85_store_reload();
    apply();
  });
  document.addEventListener('visibilitychange', () => {
    if (document.visibilityState === 'hidden') flushForGood();
  });
  window.addEventListener('storage', (e) => {
    if (!page.module || e.storageArea !== window.localStorage) return;
    if (e.key === null) {
      page.module._kit85_store_reload();
      apply();
      return;
    }
    // The page's own entries (PREFIX + "page.", the program editor's
    // source) are no part of the kit's store.
    if (!e.key.startsWith(PREFIX) || e.key.startsWith(PREFIX + 'page.')) return;
    const key = e.key.slice(PREFIX.length);
    changed(key);
    // A cell stored under a key of its own that goes has gone into its
    // page (an older tab's store folded into the newer form).
    const cell = /^([0-9A-F]{2})[0-9A-F]{2}\.dat$/.exec(key);
    if (cell && e.newValue === null) changed(`mem.${cell[1]}`);
    apply();
  });
  const box = $('#store-error');
  box.querySelector('button').addEventListener('click', () => {
    box.hidden = true;
    refused.clear();
  });
}

// Tells the kit what local storage holds under key now: a later write may
// have overtaken the event.
function changed(key) {
  let value;
  try {
    value = window.localStorage.getItem(PREFIX + key);
  } catch (err) {
    return;
  }
  page.module.ccall('kit85_store_changed', null, ['string', 'string'], [key, value]);
}

// What was refused since the notice was last dismissed: memory cells by
// address, and any other entry (a setting), and the editor's source.
const refused = new Set();
const SOURCE = 'the program source';

function describe(key) {
  const cell = /^([0-9A-F]{4})\.dat$/.exec(key);
  return cell ? cell[1] + 'h' : null;
}

// The page's own entry that was not saved (the editor's source).
export function sourceRefused() {
  refused.add(SOURCE);
  showRefused();
}

// Keys (with the prefix) that the browser refused to store.
export function storeRefused(storageKeys) {
  for (const k of [].concat(storageKeys)) refused.add(k.startsWith(PREFIX) ? k.slice(PREFIX.length) : k);
  showRefused();
}

function showRefused() {
  const cells = [];
  let settings = 0;
  for (const k of refused) {
    if (k === SOURCE) continue;
    const c = describe(k);
    if (c === null) settings++;
    else cells.push(c);
  }
  const source = refused.has(SOURCE);
  const shown = cells.slice(0, 8).join(', ') + (cells.length > 8 ? ` and ${cells.length - 8} more` : '');
  const parts = [];
  if (cells.length) parts.push(`${cells.length === 1 ? 'memory cell' : cells.length + ' memory cells'} ${shown}`);
  if (settings) parts.push(settings === 1 ? 'a setting' : settings + ' settings');
  if (source) parts.push('the program’s latest source');
  const what = parts.length > 1 ? parts.slice(0, -1).join(', ') + ', and ' + parts[parts.length - 1] : parts[0];
  const box = $('#store-error');
  box.querySelector('.store-error-what').textContent =
    `Not saved: ${what}. This browser's storage for the kit is full, so ` +
    (cells.length ? 'those cells keep their old bytes.' : source && !settings ? 'the source kept is an older one.' : 'the change was not kept.');
  // Point to the memory export only where the page has one.
  const exporter = document.querySelector('[data-op="hexsave"]');
  box.querySelector('.store-error-todo').textContent =
    'Free some space for this site (remove other sites’ data in the browser’s settings)' +
    (cells.length || settings ? ', then key the bytes again.' : '.') +
    (source ? ' Save the source as a file (“Save .asm”) to keep it.' : '') +
    (exporter ? ' To keep a copy of your program, save the memory as an Intel HEX file (“Save .hex”).' : '');
  box.hidden = false;
}
