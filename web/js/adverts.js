// The advert host's two surfaces: the banner under the simulator and the
// full-screen interstitial. Kit85's adverts are its own tips; the kit
// decides when each shows.
import { $ } from './context.js';

const BANNER_TIPS = [
  'Single-step any program: type its address, press SS GO, then STEP.',
  'Write 00h to port 19h, then bytes to port 18h: your program lights the digits.',
  'The converter turns binary, decimal and hex into each other as you type.',
  'Find any opcode fast: Opcodes tab, then type 3E or MVI.',
  'Your programs stay in this browser, even after you close the page.',
];
let tipIndex = 0;

// The page keeps room at its foot for the banner's height, which grows
// with its text on a narrow screen.
let bannerWatch = null;
function keepRoomForBanner(banner) {
  if (bannerWatch || typeof ResizeObserver !== 'function') return;
  bannerWatch = new ResizeObserver(() => {
    const h = banner.hidden ? 0 : banner.offsetHeight;
    if (h) document.body.style.setProperty('--banner-h', h + 'px');
    else document.body.style.removeProperty('--banner-h');
  });
  bannerWatch.observe(banner);
}

export function setBanner(on) {
  const banner = $('#banner');
  keepRoomForBanner(banner);
  banner.hidden = !on;
  document.body.classList.toggle('has-banner', on);
  if (on) {
    $('#banner-text').textContent = BANNER_TIPS[tipIndex % BANNER_TIPS.length];
    tipIndex++;
  }
}

const INTER_TIPS = [
  ['Drive the display from your program', 'Write 00h to port 19h to clear the six digits, then each byte sent to port 18h lights one digit\'s segments. Step it with SS GO and STEP to watch the output.'],
  ['Watch every instruction', 'The console lists each executed instruction with the registers and flags, up to 150 lines a run.'],
  ['Pause and mark your runs', 'The kit adds EDh (pause for a tenth of a second per unit) and FDh (a numbered marker in the trace). See "Kit\'s own" in the opcode tables.'],
];
let interIndex = 0;

export function showInterstitial(on) {
  const el = $('#interstitial');
  if (on) {
    const [title, text] = INTER_TIPS[interIndex++ % INTER_TIPS.length];
    $('#inter-title').textContent = title;
    $('#inter-text').textContent = text;
    el.hidden = false;
    $('#interstitial-close').focus();
  } else {
    el.hidden = true;
  }
}

// Adverts can be told to fail, for tests: sessionStorage "kit85AdFail"
// or the query parameter "adfail", holding "all", "banner" or
// "interstitial" (several separated by commas).
export function adFails(kind) {
  let spec = '';
  try { spec = sessionStorage.getItem('kit85AdFail') || ''; } catch (e) { /* no session storage */ }
  const q = new URLSearchParams(location.search).get('adfail');
  if (q) spec += ',' + q;
  const kinds = spec.split(',').map((s) => s.trim().toLowerCase());
  return kinds.includes('all') || kinds.includes(kind);
}
