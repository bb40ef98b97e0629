// What the kit asks of the page (the host the web platform calls): the
// volume, links, quitting, loading a scene's assets, and the adverts.
import { page, $ } from './context.js';
import { sceneElements } from './changes.js';
import { setVolume } from './sound.js';
import { adFails, setBanner, showInterstitial } from './adverts.js';
import { loadMain, prepareMain } from './loading.js';
import { storePending, storeRefused } from './store-sync.js';

// The kit's developer log reaches the browser's console only on a page
// opened with ?debug.
const debug = new URLSearchParams(location.search).has('debug');

export const host = {
  setVolume,
  openLink(url) {
    let u;
    try { u = new URL(url, location.href); } catch (e) { return; }
    if (u.protocol !== 'https:' && u.protocol !== 'http:') return;
    if (u.origin === location.origin) {
      // The kit's own pages open in one tab each, which knows this one as
      // its opener: its "Back to the kit" returns here (back-to-kit.js).
      window.open(u.href, 'kit85-' + (u.pathname.split('/').pop().replace(/\.html$/, '') || 'page'));
    } else {
      window.open(u.href, '_blank', 'noopener');
    }
  },
  quit() {
    page.running = false;
    for (const el of sceneElements()) el.hidden = true;
    setBanner(false);
    $('#closed-notice').hidden = false;
    window.close(); // only works for tabs a script opened; the notice stays otherwise
  },
  debugLog(line) {
    if (debug) console.log('Kit85: ' + line);
  },
  prepareScene(name) {
    return name === 'darkmode' ? prepareMain() : -1;
  },
  beginLoad(name) {
    if (name !== 'darkmode') return false;
    loadMain();
    return true;
  },
  adFills(kind) { return !adFails(kind); },
  showBanner(on) { setBanner(!!on); },
  showInterstitial(on) { showInterstitial(!!on); },
  storeRefused,
  storePending,
};
