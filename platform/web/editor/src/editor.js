// The page's program editor: a plain text area for the typing (the
// browser's own editing, selection, undo and phone keyboards), under it a
// layer that draws the lines it shows with the 8085 highlighting, the
// active line and the assembler's errors, and a gutter of line numbers and
// error markers beside it. Only the lines in sight are drawn, so a source of
// a megabyte costs no more a keystroke than a page of it.
//
// The editor lives in a shadow root of its own, its styles in a constructed
// style sheet (adoptedStyleSheets): the page's Content-Security-Policy
// (style-src 'self', no inline styles) stays as strict as it is. Sizes and
// offsets are set through the element's style object, which the policy
// allows. The page's CSS custom properties reach inside for the colours.
//
//   const ed = createEditor(container, { doc, mnemonics, label, onChange });
//   ed.text(); ed.setText(s); ed.setErrors([{ line, col, message, warning }]);
//   ed.goTo(line, col); ed.focus(); ed.refresh(); ed.destroy();
//
// The bundle also carries the page's TOML reader (smol-toml's parse), for
// the task files of the Check tab: parseToml(text) gives the plain object.
import { tokenizeLine } from './asm8085.js';

const STYLE = `
:host { display: block; height: 100%; }
.cm-editor { height: 100%; position: relative; color: var(--asm-text, #e4efe7); background: var(--asm-bg, #07130d);
  font-size: var(--asm-font-size, 15px); }
.cm-editor.cm-focused { outline: 2px solid var(--asm-focus, #ffd479); outline-offset: -2px; }
.cm-scroller { position: absolute; inset: 0; overflow: auto; display: flex; align-items: flex-start;
  font-family: var(--asm-font, ui-monospace, "DejaVu Sans Mono", Menlo, Consolas, monospace); line-height: 1.5; }
.cm-gutters { position: sticky; left: 0; z-index: 2; display: flex; flex: none; min-height: 100%;
  background: var(--asm-gutter-bg, #0b1a12); color: var(--asm-gutter, #9fb8a8); padding: 6px 0; box-sizing: border-box; }
.cm-gutter { position: relative; }
.cm-lineNumbers .cm-gutterElement { padding: 0 4px 0 6px; text-align: right; min-width: 2ch; }
.cm-error-gutter .cm-gutterElement { width: 1.1em; padding: 0 2px; cursor: default; }
.cm-gutterElement { height: 1.5em; white-space: nowrap; }
.cm-gutterElement.cm-activeLineGutter { background: rgba(255, 255, 255, 0.08); color: var(--asm-text, #e4efe7); }
.cm-body { position: relative; flex: 1 0 auto; min-height: 100%; }
.cm-layer, .cm-content { font: inherit; line-height: inherit; tab-size: 8; -moz-tab-size: 8; white-space: pre;
  letter-spacing: normal; word-spacing: normal; margin: 0; border: 0; box-sizing: border-box; padding: 6px 8px 6px 4px; }
.cm-layer { position: absolute; left: 0; right: 0; top: 0; pointer-events: none; padding-top: 0; padding-bottom: 0; }
.cm-line { height: 1.5em; }
.cm-content { position: absolute; inset: 0; display: block; width: 100%; height: 100%; resize: none; overflow: hidden;
  background: transparent; color: transparent; caret-color: var(--asm-caret, #ffd479); outline: none; }
.cm-content::selection { background: rgba(124, 199, 255, 0.3); color: transparent; }
.cm-activeLine { background: rgba(255, 255, 255, 0.04); }
.cm-error-line { background: rgba(255, 90, 90, 0.16); }
.cm-error-range { text-decoration: underline wavy #ff6b6b; text-underline-offset: 3px; }
.cm-error-marker { color: #ff6b6b; font-weight: 700; }
.cm-warning-line { background: rgba(255, 196, 80, 0.12); }
.cm-warning-range { text-decoration: underline wavy #ffc450; text-underline-offset: 3px; }
.cm-error-marker.cm-warning-marker { color: #ffc450; }
.tok-comment { color: var(--asm-comment, #8fae9a); font-style: italic; }
.tok-mnemonic { color: var(--asm-mnemonic, #7cc7ff); font-weight: 600; }
.tok-directive { color: var(--asm-directive, #e6a3ff); }
.tok-label { color: var(--asm-label, #ffd479); }
.tok-register { color: var(--asm-register, #8ff0a4); }
.tok-number { color: var(--asm-number, #ffab70); }
.tok-string { color: var(--asm-string, #f2c6a0); }
.tok-operator { color: var(--asm-operator, #c8b6ff); }
`;

// The span that an error at a column marks: the word there, or the one
// character there, or the last one of the line ([start, end) in the line).
function spanAt(text, col) {
  let start = Math.max(0, Math.min(text.length, (col || 1) - 1));
  let end = start;
  while (end < text.length && /[^\s,;]/.test(text[end])) end++;
  if (end === start) end = Math.min(text.length, start + 1);
  if (end === start && start > 0) start--;
  return [start, end];
}

function el(tag, className, text) {
  const e = document.createElement(tag);
  if (className) e.className = className;
  if (text !== undefined) e.textContent = text;
  return e;
}

// Lines drawn beyond the visible ones, above and below, so that a scroll of
// a few lines shows no gap before the next frame draws them.
const MARGIN = 20;

export function createEditor(parent, options = {}) {
  const host = el('div', 'asm-editor-host');
  parent.appendChild(host);
  const root = host.attachShadow({ mode: 'open' });
  const sheet = new CSSStyleSheet();
  sheet.replaceSync(STYLE);
  root.adoptedStyleSheets = [sheet];
  const known = new Set([...(options.mnemonics || [])].map((m) => m.toUpperCase()));
  const onChange = options.onChange || (() => {});

  const frame = el('div', 'cm-editor');
  const scroller = el('div', 'cm-scroller');
  const gutters = el('div', 'cm-gutters');
  const numbers = el('div', 'cm-gutter cm-lineNumbers');
  const marks = el('div', 'cm-gutter cm-error-gutter');
  gutters.append(numbers, marks);
  const body = el('div', 'cm-body');
  const layer = el('div', 'cm-layer');
  layer.setAttribute('aria-hidden', 'true');
  const area = el('textarea', 'cm-content');
  area.setAttribute('aria-label', options.label || 'Program source');
  area.setAttribute('autocapitalize', 'off');
  area.setAttribute('autocomplete', 'off');
  area.setAttribute('autocorrect', 'off');
  area.setAttribute('spellcheck', 'false');
  area.setAttribute('translate', 'no');
  area.setAttribute('wrap', 'off');
  area.value = options.doc || '';
  body.append(layer, area);
  scroller.append(gutters, body);
  frame.append(scroller);
  root.append(frame);

  let lines = area.value.split('\n');
  let errors = new Map(); // line index -> { messages, spans: [[start, end], ...] }
  let activeLine = -1;
  let lineHeight = 0;
  let charWidth = 0;
  let drawn = '';
  let pending = 0;
  let escaped = false; // Escape was pressed: the next Tab leaves the editor

  function measure() {
    const probe = el('div', 'cm-line', 'MMMMMMMMMM');
    probe.style.position = 'absolute';
    probe.style.visibility = 'hidden';
    layer.appendChild(probe);
    const r = probe.getBoundingClientRect();
    probe.remove();
    if (r.height > 0) {
      lineHeight = r.height;
      charWidth = r.width / 10;
    }
  }

  // The text area spans the whole text, so the scroller scrolls both it and
  // the layer; it is as wide as the longest line (tabs at stops of eight).
  function size() {
    if (!lineHeight) measure();
    if (!lineHeight) return;
    let widest = 0;
    for (const t of lines) {
      if (t.length * 8 <= widest) continue;
      let w = 0;
      for (const c of t) w = c === '\t' ? (Math.floor(w / 8) + 1) * 8 : w + 1;
      if (w > widest) widest = w;
    }
    const pad = 12 + 2 * charWidth;
    body.style.height = `${lines.length * lineHeight + 12}px`;
    body.style.minWidth = `${Math.ceil(widest * charWidth + pad)}px`;
    numbers.style.minWidth = `${String(lines.length).length + 1}ch`;
    gutters.style.height = `${lines.length * lineHeight + 12}px`;
  }

  function lineView(i) {
    const text = lines[i];
    const row = el('div', 'cm-line');
    const e = errors.get(i);
    if (e) row.classList.add(e.warning ? 'cm-warning-line' : 'cm-error-line');
    if (i === activeLine) row.classList.add('cm-activeLine');
    // Cut points: token edges and error spans; each piece gets its classes.
    const toks = tokenizeLine(text, known).filter((t) => t[2] !== 'symbol');
    const cuts = new Set([0, text.length]);
    for (const [a, b] of toks) cuts.add(a).add(b);
    if (e) for (const [a, b] of e.spans) cuts.add(a).add(b);
    const at = [...cuts].sort((a, b) => a - b);
    let t = 0;
    let parentEl = row;
    let rangeEl = null;
    for (let k = 0; k + 1 < at.length; k++) {
      const [a, b] = [at[k], at[k + 1]];
      if (b <= a) continue;
      while (t < toks.length && toks[t][1] <= a) t++;
      const kind = t < toks.length && toks[t][0] <= a ? toks[t][2] : null;
      const inError = e && e.spans.some(([s, f]) => s <= a && b <= f);
      if (inError) {
        if (!rangeEl) {
          rangeEl = el('span', e.warning ? 'cm-warning-range' : 'cm-error-range');
          row.appendChild(rangeEl);
        }
        parentEl = rangeEl;
      } else {
        rangeEl = null;
        parentEl = row;
      }
      const piece = text.slice(a, b);
      if (kind) {
        // A token cut by an error's edge stays one token where it can.
        const last = parentEl.lastChild;
        if (last && last.nodeType === 1 && last.className === `tok-${kind}` && toks[t][0] < a) last.textContent += piece;
        else parentEl.appendChild(el('span', `tok-${kind}`, piece));
      } else parentEl.appendChild(document.createTextNode(piece));
    }
    if (!text.length) row.appendChild(document.createTextNode(''));
    return row;
  }

  // Draws the lines in sight (and a margin) into the layer and the gutter.
  function draw() {
    pending = 0;
    if (!lineHeight) size();
    const lh = lineHeight || 20;
    const top = Math.max(0, scroller.scrollTop - 6);
    const first = Math.max(0, Math.floor(top / lh) - MARGIN);
    const last = Math.min(lines.length, Math.ceil((top + (scroller.clientHeight || 600)) / lh) + MARGIN);
    const key = `${first}:${last}`;
    if (key === drawn) return;
    drawn = key;
    const rows = [];
    const nums = [];
    const flags = [];
    for (let i = first; i < last; i++) {
      rows.push(lineView(i));
      const n = el('div', 'cm-gutterElement', String(i + 1));
      const f = el('div', 'cm-gutterElement');
      if (i === activeLine) n.classList.add('cm-activeLineGutter');
      const e = errors.get(i);
      if (e) {
        const m = el('span', e.warning ? 'cm-error-marker cm-warning-marker' : 'cm-error-marker', '!');
        m.title = e.messages.join('\n');
        f.appendChild(m);
      }
      nums.push(n);
      flags.push(f);
    }
    layer.replaceChildren(...rows);
    numbers.replaceChildren(...nums);
    marks.replaceChildren(...flags);
    const y = `${6 + first * lh}px`;
    layer.style.top = y;
    numbers.style.top = `${first * lh}px`;
    marks.style.top = `${first * lh}px`;
  }

  // Draws again at once: what a change shows is there when it returns.
  function redraw() {
    drawn = '';
    if (pending) cancelAnimationFrame(pending);
    draw();
  }

  function lineOf(offset) {
    let n = 0;
    for (let i = area.value.indexOf('\n'); i >= 0 && i < offset; i = area.value.indexOf('\n', i + 1)) n++;
    return n;
  }

  function follow() {
    const l = lineOf(area.selectionStart);
    if (l !== activeLine) {
      activeLine = l;
      redraw();
    }
  }

  // Keeps the caret in sight: the text area does not scroll itself, its
  // scroller does.
  function reveal(center) {
    if (!lineHeight) measure();
    const v = area.value;
    const at = area.selectionEnd;
    const l = lineOf(at);
    const lineStart = v.lastIndexOf('\n', at - 1) + 1;
    let col = 0;
    for (let i = lineStart; i < at; i++) col = v[i] === '\t' ? (Math.floor(col / 8) + 1) * 8 : col + 1;
    const y = 6 + l * lineHeight;
    const h = scroller.clientHeight;
    if (center) scroller.scrollTop = Math.max(0, y - h / 2);
    else if (y < scroller.scrollTop) scroller.scrollTop = y - 6;
    else if (y + lineHeight > scroller.scrollTop + h) scroller.scrollTop = y + lineHeight - h + 6;
    const x = gutters.offsetWidth + 4 + col * charWidth;
    const w = scroller.clientWidth;
    if (x < scroller.scrollLeft + gutters.offsetWidth) scroller.scrollLeft = Math.max(0, x - gutters.offsetWidth - 4 * charWidth);
    else if (x + charWidth > scroller.scrollLeft + w) scroller.scrollLeft = x - w + 4 * charWidth;
  }

  // Types text in place of the selection through the browser's editing, so
  // that its undo takes it back.
  function type(text) {
    remember(true);
    if (!document.execCommand('insertText', false, text)) {
      area.setRangeText(text, area.selectionStart, area.selectionEnd, 'end');
      changed();
    }
  }

  // Undo and redo of the editor's own: the text and its selection before
  // each group of edits (typing runs until a pause, a new line or a change
  // from typing to deleting), so that one Undo takes back a word or a line,
  // not a character; a long text keeps fewer steps.
  const undone = [];
  const redone = [];
  let lastEdit = 0;
  let lastKind = '';
  function remember(force, kind = 'insert') {
    const now = Date.now();
    const top = undone[undone.length - 1];
    if ((force || now - lastEdit > 800 || kind !== lastKind || !top) && !(top && top.v === area.value)) {
      undone.push({ v: area.value, s: area.selectionStart, e: area.selectionEnd });
      const keep = area.value.length > 1 << 18 ? 20 : 500;
      if (undone.length > keep) undone.splice(0, undone.length - keep);
    }
    lastEdit = force ? 0 : now;
    lastKind = kind;
    redone.length = 0;
  }
  function restore(from, to) {
    if (!from.length) return;
    to.push({ v: area.value, s: area.selectionStart, e: area.selectionEnd });
    const st = from.pop();
    area.value = st.v;
    area.setSelectionRange(st.s, st.e);
    lastEdit = 0;
    before = null;
    changed();
  }

  // The line count before an edit and the line it starts on, for moving
  // the error marks with the lines they belong to.
  let before = null;
  area.addEventListener('beforeinput', (e) => {
    if (e.inputType === 'historyUndo' || e.inputType === 'historyRedo') {
      e.preventDefault();
      if (e.inputType === 'historyUndo') restore(undone, redone);
      else restore(redone, undone);
      return;
    }
    const kind = e.inputType.startsWith('delete') ? 'delete' : 'insert';
    remember(!e.inputType.startsWith('insertText') && !e.inputType.startsWith('delete'), kind);
    before = { count: lines.length, line: lineOf(area.selectionStart), lineEnd: lineOf(area.selectionEnd) };
  });
  area.addEventListener('input', changed);
  function changed() {
    lines = area.value.split('\n');
    if (before && errors.size) {
      const delta = lines.length - before.count;
      const moved = new Map();
      for (const [l, e] of errors) {
        if (l < before.line) moved.set(l, e);
        else if (l > before.lineEnd && l + delta >= 0) moved.set(l + delta, e);
      }
      errors = moved;
    }
    before = null;
    size();
    follow();
    reveal(false);
    redraw();
    onChange(area.value);
  }
  area.addEventListener('keydown', (e) => {
    const mod = e.ctrlKey || e.metaKey;
    if (mod && !e.altKey && (e.key === 'z' || e.key === 'Z' || e.key === 'y')) {
      e.preventDefault();
      if (e.key === 'y' || e.shiftKey) restore(redone, undone);
      else restore(undone, redone);
      return;
    }
    if (e.key === 'Escape') {
      escaped = true;
      return;
    }
    if (e.key === 'Tab' && !e.shiftKey && !e.ctrlKey && !e.altKey && !e.metaKey) {
      if (escaped) {
        escaped = false;
        return;
      }
      e.preventDefault();
      type('\t');
      return;
    }
    escaped = false;
    if (e.key === 'Enter' && !e.shiftKey && !e.ctrlKey && !e.altKey && !e.metaKey && !e.isComposing) {
      // A new line keeps the indentation of the one it breaks.
      const v = area.value;
      const start = v.lastIndexOf('\n', area.selectionStart - 1) + 1;
      const indent = /^[ \t]*/.exec(v.slice(start, area.selectionStart))[0];
      e.preventDefault();
      type(`\n${indent}`);
    }
  });
  area.addEventListener('focus', () => frame.classList.add('cm-focused'));
  area.addEventListener('blur', () => frame.classList.remove('cm-focused'));
  for (const ev of ['keyup', 'mouseup', 'select', 'touchend']) area.addEventListener(ev, follow);
  document.addEventListener('selectionchange', () => {
    if (root.activeElement === area) follow();
  });
  scroller.addEventListener('scroll', () => {
    if (!pending) pending = requestAnimationFrame(draw);
  });
  const resize = new ResizeObserver(() => {
    if (!lineHeight) size();
    redraw();
  });
  resize.observe(scroller);

  size();
  draw();

  return {
    text: () => area.value,
    // Replaces the whole text as one change, so Undo brings the old back.
    setText(text) {
      if (text === area.value) return;
      const focused = root.activeElement === area;
      area.focus({ preventScroll: true });
      area.select();
      before = null;
      errors = new Map();
      remember(true);
      if (!document.execCommand('insertText', false, text) || area.value !== text) area.value = text;
      lines = area.value.split('\n');
      area.setSelectionRange(0, 0);
      if (!focused) area.blur();
      scroller.scrollTop = 0;
      scroller.scrollLeft = 0;
      size();
      activeLine = 0;
      redraw();
    },
    // Each error {line, col, message} (line and column from 1) marked at its
    // line, a warning ({warning: true}) in amber; a line with an error shows
    // as an error's. An empty list clears the marks. The marks move with
    // later edits.
    setErrors(list) {
      const next = new Map();
      for (const e of list) {
        if (!(e.line >= 1 && e.line <= lines.length)) continue;
        const i = e.line - 1;
        const m = next.get(i) || { messages: [], spans: [], warning: true };
        m.messages.push((e.warning ? 'Warning: ' : '') + e.message);
        m.warning = m.warning && !!e.warning;
        const [a, b] = spanAt(lines[i], e.col);
        if (b > a) m.spans.push([a, b]);
        next.set(i, m);
      }
      errors = next;
      redraw();
    },
    // Puts the cursor at line and column (from 1), scrolled into view, and
    // focuses the editor.
    goTo(line, col = 1) {
      const l = Math.max(1, Math.min(lines.length, line)) - 1;
      let at = 0;
      for (let i = 0; i < l; i++) at += lines[i].length + 1;
      at += Math.max(0, Math.min(lines[l].length, col - 1));
      area.focus({ preventScroll: true });
      area.setSelectionRange(at, at);
      follow();
      reveal(true);
      redraw();
    },
    focus: () => area.focus(),
    // Measures again (after the editor was laid out hidden).
    refresh() {
      lineHeight = 0;
      size();
      redraw();
    },
    destroy() {
      resize.disconnect();
      host.remove();
    },
  };
}

export { parse as parseToml } from 'smol-toml';
