// The keypad, built from the kit's table of keys (id, cap, keyboard
// shortcut, help): the buttons, the keyboard map and the list of shortcuts
// on the Keys tab. How a key looks (its colour, a double width) is the
// page's.
import { $ } from './context.js';

const LOOK = {
  Reset: 'fn fn-red', ResetRunning: 'fn fn-red', StopExecution: 'fn fn-red wide2',
  GO: 'fn fn-go', Fill: 'fn fn-go',
  SingleStepGo: 'fn fn-ss wide2', snglnext: 'fn fn-ss', stopSinglestep: 'fn fn-ss',
};
// A shortcut's name on a key cap and in the list, and for assistive
// technology (aria-keyshortcuts).
const CAP_NAME = { Enter: '↵', Backspace: '⌫', Delete: 'Del', Escape: 'Esc' };
const LIST_NAME = { Escape: 'Esc' };
const ariaName = (k) => (k.length === 1 ? k.toUpperCase() : k);

// The keyboard's key (as KeyboardEvent.key gives it, one character in lower
// case) to the id of the kit's button.
export const keymap = new Map();
export function keyOf(ev) {
  return keymap.get(ev.key.length === 1 ? ev.key.toLowerCase() : ev.key) || null;
}

function keyButton(k) {
  const b = document.createElement('button');
  b.type = 'button';
  const hex = /^key([0-9A-F])$/.exec(k.id);
  b.className = 'key ' + (hex ? 'hex' : LOOK[k.id] || 'fn');
  b.setAttribute('aria-keyshortcuts', ariaName(k.shortcut));
  b.title = `${k.help} (${LIST_NAME[k.shortcut] || ariaName(k.shortcut)})`;
  if (hex) {
    b.dataset.key = hex[1];
    b.textContent = k.cap;
    return b;
  }
  b.dataset.op = k.id;
  const cap = b.appendChild(document.createElement('span'));
  cap.className = 'cap';
  cap.textContent = k.cap;
  const kbd = b.appendChild(document.createElement('kbd'));
  kbd.setAttribute('aria-hidden', 'true');
  kbd.textContent = CAP_NAME[k.shortcut] || ariaName(k.shortcut);
  return b;
}

export function buildKeypad(keys) {
  const pad = $('.keypad');
  pad.textContent = '';
  keymap.clear();
  for (const k of keys) {
    pad.appendChild(keyButton(k));
    keymap.set(k.shortcut.length === 1 ? k.shortcut.toLowerCase() : k.shortcut, k.id);
  }
  // The Keys tab: the hex keys together, then each function key.
  const list = $('#key-list');
  list.textContent = '';
  const row = (keysText, what) => {
    const dt = list.appendChild(document.createElement('dt'));
    for (const [i, t] of keysText.entries()) {
      if (i) dt.append(' ');
      dt.appendChild(document.createElement('kbd')).textContent = t;
    }
    list.appendChild(document.createElement('dd')).textContent = what;
  };
  row(['0–9', 'A–F'], 'hex keys: a digit into the field that the lit decimal point marks');
  for (const k of keys) {
    if (k.id.startsWith('key')) continue;
    row([LIST_NAME[k.shortcut] || ariaName(k.shortcut)], `${k.cap}: ${k.help.replace(/^[^:]*: /, '')}`);
  }
}
