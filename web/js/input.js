// Input: clicks on the keys and controls, the physical keyboard, typing in
// the converter and the finder, the tabs, and the dialogs' answers. Every
// press goes to the kit by the name of its button.
import { page, $, warnOnce, pageOps } from './context.js';
import { apply, drawPanel, elementFor, kitInputText, panelReading } from './changes.js';
import { click } from './sound.js';
import { clearFilter, onFilter } from './reference.js';
import { keyOf } from './keypad.js';

// A screen reader hears each key press of the keypad and what the panel
// then reads.
function announce(id) {
  const button = elementFor(id);
  if (!button || !button.closest('.keypad')) return;
  const cap = button.querySelector('.cap');
  const name = (cap ? cap.textContent : button.textContent).trim();
  $('#announce').textContent = `${name}: ${panelReading()}`;
}

// The panel's digits follow a press at the next frame: the press is
// announced, and the panel read again (the active field can move without a
// digit changing), once that frame is drawn.
let pressed = null;
export function afterFrame() {
  if (pressed === null || page.scene !== 'darkmode') return;
  drawPanel();
  announce(pressed);
  pressed = null;
}

export function press(id) {
  if (!page.kit) return;
  if (!page.kit.press(id)) warnOnce('press:' + id, 'Kit85: the kit has no button', id);
  click();
  apply();
  pressed = id;
}

function opOf(button) {
  if (button.dataset.key) return 'key' + button.dataset.key;
  return button.dataset.op;
}

function onClick(ev) {
  const button = ev.target.closest('button[data-key], button[data-op]');
  if (!button || button.disabled) return;
  const op = opOf(button);
  if (pageOps.has(op)) {
    pageOps.get(op)(button);
    return;
  }
  if (op === 'resetmenm') {
    click();
    const dlg = $('#confirm-reset');
    dlg.returnValue = '';
    dlg.showModal();
    return;
  }
  if (/^load[1-4]$|^loadcsm$/.test(op)) clearFilter();
  press(op);
}

// Whether the focused control got its focus from a pointer (a click or a
// tap) rather than from the keyboard (Tab, the arrow keys of the tabs).
let focusByPointer = false;
function onPointerDown() { focusByPointer = true; }
function onFocusKey(ev) {
  if (ev.key === 'Tab' || ev.key.startsWith('Arrow')) focusByPointer = false;
}

function onKey(ev) {
  if (page.scene !== 'darkmode' || ev.ctrlKey || ev.metaKey || ev.altKey) return;
  // The innermost element: the program editor types inside a shadow root,
  // where ev.target is only its host.
  const target = (ev.composedPath && ev.composedPath()[0]) || ev.target;
  if (target.closest && target.closest('input, textarea, select, dialog, [contenteditable]')) return;
  if (!$('#interstitial').hidden) return;
  if (!$('#settings').hidden) {
    if (ev.key === 'Escape') press('closesettings');
    return;
  }
  if ((ev.key === 'Enter' || ev.key === ' ') && target.closest && target.closest('button, a, [role="tab"]')) {
    // A control reached with the keyboard keeps its own Enter and Space;
    // one that a click left focused does not, so Enter is NEXT and Space
    // presses nothing again.
    if (!focusByPointer) return;
    if (ev.key === ' ') {
      ev.preventDefault();
      return;
    }
  }
  const id = keyOf(ev);
  if (!id) return;
  ev.preventDefault();
  const button = elementFor(id);
  if (button) {
    button.classList.add('pressed');
    setTimeout(() => button.classList.remove('pressed'), 90);
  }
  press(id);
}

function onInput(ev) {
  const el = ev.target;
  if (!page.kit || !['bincode', 'decicode', 'hexcode'].includes(el.id)) return;
  if (!page.kit.type(el.id, el.value)) {
    // A character the kit cannot keep: the field keeps the kit's text.
    el.value = kitInputText(el.id);
  }
  apply();
}

// A panel that is a tab of the deck on a narrow screen and a column of its
// own on a wide one: `wide` moves the pane into `column` (its tab hidden, a
// selected tab giving way to the console), narrow puts it back with `home`
// (pane => its place in the deck) as a tab panel again.
export function placeTabPanel({ pane, tab, column, home }, wide) {
  if (wide) {
    if (tab.getAttribute('aria-selected') === 'true') selectTab($('#tab-console'));
    tab.hidden = true;
    pane.removeAttribute('role');
    pane.removeAttribute('aria-labelledby');
    column.appendChild(pane);
    column.hidden = false;
    pane.hidden = false;
  } else {
    home(pane);
    column.hidden = true;
    tab.hidden = false;
    pane.setAttribute('role', 'tabpanel');
    pane.setAttribute('aria-labelledby', tab.id);
    pane.hidden = tab.getAttribute('aria-selected') !== 'true';
  }
}

export function selectTab(tab, { reveal = false } = {}) {
  // A hidden tab's panel is on show elsewhere (the program editor's column
  // on a wide screen): it is left as it is.
  for (const t of document.querySelectorAll('.tab:not([hidden])')) {
    const on = t === tab;
    t.setAttribute('aria-selected', on ? 'true' : 'false');
    t.tabIndex = on ? 0 : -1;
    document.getElementById(t.getAttribute('aria-controls')).hidden = !on;
  }
  if (reveal) revealPane(tab);
}

// The height the fixed advert banner takes at the foot of the window.
function bannerHeight() {
  const banner = $('#banner');
  return banner && !banner.hidden ? banner.getBoundingClientRect().height : 0;
}

// Where the tools stand below the front panel (a phone, a narrow window),
// a pressed tab scrolls its bar to the top of the window, so that the
// tab's content is in view rather than below the fold or under the
// banner. Where they are already in view nothing moves.
function revealPane(tab) {
  const bar = tab.closest('.tabs');
  const pane = document.getElementById(tab.getAttribute('aria-controls'));
  if (!bar || !pane) return;
  const top = bar.getBoundingClientRect().top;
  const room = window.innerHeight - bannerHeight();
  const paneTop = pane.getBoundingClientRect().top;
  // In view: the bar on the screen and at least a third of the room left
  // for the tab's content above the banner.
  if (top >= 0 && paneTop <= room - Math.min(240, room / 3)) return;
  const still = window.matchMedia('(prefers-reduced-motion: reduce)').matches;
  bar.scrollIntoView({ block: 'start', behavior: still ? 'auto' : 'smooth' });
}

function closeInterstitial() {
  if ($('#interstitial').hidden) return;
  page.module._kit85_interstitial_closed();
  apply();
}

export function installInput() {
  document.addEventListener('click', onClick);
  document.addEventListener('pointerdown', onPointerDown, true);
  document.addEventListener('keydown', onFocusKey, true);
  document.addEventListener('keydown', onKey);
  document.addEventListener('input', (ev) => {
    if (ev.target.id === 'ref-filter') onFilter();
    else onInput(ev);
  });
  // Tabs added to the bar later are served too.
  $('.tabs').addEventListener('click', (ev) => {
    const tab = ev.target.closest('.tab');
    if (tab) selectTab(tab, { reveal: true });
  });
  $('.tabs').addEventListener('keydown', (ev) => {
    const keys = { ArrowRight: 1, ArrowLeft: -1, Home: 'first', End: 'last' };
    if (!(ev.key in keys)) return;
    const tabs = [...document.querySelectorAll('.tab:not([hidden])')];
    const i = tabs.indexOf(document.activeElement);
    if (i < 0) return;
    ev.preventDefault();
    const step = keys[ev.key];
    const next = step === 'first' ? tabs[0] : step === 'last' ? tabs[tabs.length - 1]
      : tabs[(i + step + tabs.length) % tabs.length];
    next.focus();
    selectTab(next, { reveal: true });
  });
  $('#confirm-reset').addEventListener('close', () => {
    if ($('#confirm-reset').returnValue === 'reset') press('resetmenm');
  });
  $('#interstitial-close').addEventListener('click', closeInterstitial);
  $('#interstitial-continue').addEventListener('click', closeInterstitial);
  document.addEventListener('keydown', (ev) => {
    if (ev.key === 'Escape' && !$('#interstitial').hidden) closeInterstitial();
  });
}
