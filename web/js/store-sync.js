// The browser store that every tab of the page shares. Another tab's write
// reaches this tab's kit at once (the storage event), so that each tab shows
// and stores what the store holds; a write that the browser refuses (its
// storage is full) is told to the user in #store-error, which stays until
// they dismiss it, naming every cell that was not saved.
import { page, $ } from './context.js';

const PREFIX = 'kit85:';

export function installStoreSync() {
  window.addEventListener('storage', (e) => {
    if (!page.module || e.storageArea !== window.localStorage) return;
    if (e.key === null) {
      page.module._kit85_store_reload();
      return;
    }
    // The page's own entries (PREFIX + "page.", the program editor's
    // source) are no part of the kit's store.
    if (!e.key.startsWith(PREFIX) || e.key.startsWith(PREFIX + 'page.')) return;
    // The value as local storage holds it now: a later write may have
    // overtaken this event.
    let value;
    try {
      value = window.localStorage.getItem(e.key);
    } catch (err) {
      return;
    }
    page.module.ccall('kit85_store_changed', null, ['string', 'string'], [e.key.slice(PREFIX.length), value]);
  });
  const box = $('#store-error');
  box.querySelector('button').addEventListener('click', () => {
    box.hidden = true;
    refused.clear();
  });
}

// What was refused since the notice was last dismissed: memory cells by
// address, and any other entry (a setting).
const refused = new Set();

function describe(key) {
  const cell = /^([0-9A-F]{4})\.dat$/.exec(key);
  return cell ? cell[1] + 'h' : null;
}

export function storeRefused(storageKey) {
  const key = storageKey.startsWith(PREFIX) ? storageKey.slice(PREFIX.length) : storageKey;
  refused.add(key);
  const cells = [...refused].map(describe).filter((c) => c !== null);
  const settings = refused.size - cells.length;
  const shown = cells.slice(0, 8).join(', ') + (cells.length > 8 ? ` and ${cells.length - 8} more` : '');
  let what = '';
  if (cells.length) what = `${cells.length === 1 ? 'memory cell' : cells.length + ' memory cells'} ${shown}`;
  if (settings) what += (what ? ', and ' : '') + (settings === 1 ? 'a setting' : settings + ' settings');
  const box = $('#store-error');
  box.querySelector('.store-error-what').textContent =
    `Not saved: ${what}. This browser's storage for the kit is full, so ` +
    (cells.length ? 'those cells keep their old bytes.' : 'the change was not kept.');
  // Point to the memory export only where the page has one.
  const exporter = document.querySelector('[data-op="savehex"]');
  box.querySelector('.store-error-todo').textContent =
    'Free some space for this site (remove other sites’ data in the browser’s settings), then key the bytes again.' +
    (exporter ? ' To keep a copy of your program, save the memory as an Intel HEX file (“Save .hex”).' : '');
  box.hidden = false;
}
