// The page's program editor: CodeMirror 6 with line numbers, the 8085
// highlighter, undo, and the assembler's errors marked at their lines.
//
// The editor lives in a shadow root of its own. CodeMirror then keeps its
// styles in constructed style sheets (adoptedStyleSheets) instead of
// <style> elements, which the page's Content-Security-Policy (style-src
// 'self', no 'unsafe-inline') would refuse: the policy stays as strict as
// it is, with no nonce. The page's CSS custom properties still reach
// inside, so the theme below takes its colours and fonts from the page.
//
// Only the parts of CodeMirror the editor uses are bundled (no language
// package, no lint package): the page has a weight budget.
//
//   const ed = createEditor(container, { doc, mnemonics, label, onChange });
//   ed.text(); ed.setText(s); ed.setErrors([{ line, col, message }]);
//   ed.goTo(line, col); ed.focus(); ed.destroy();
//
// The bundle also carries the page's TOML reader (smol-toml's parse), for
// the task files of the Check tab: parseToml(text) gives the plain object.
import { EditorState, EditorSelection, StateEffect, StateField, RangeSet, findClusterBreak } from '@codemirror/state';
import {
  EditorView,
  Decoration,
  GutterMarker,
  gutter,
  keymap,
  lineNumbers,
  highlightActiveLine,
  highlightActiveLineGutter,
} from '@codemirror/view';
import {
  history,
  historyKeymap,
  selectAll,
  cursorDocStart,
  cursorDocEnd,
  selectDocStart,
  selectDocEnd,
  cursorLineBoundaryForward,
  cursorLineBoundaryBackward,
  selectLineBoundaryForward,
  selectLineBoundaryBackward,
  cursorLineUp,
  cursorLineDown,
  selectLineUp,
  selectLineDown,
  insertNewlineKeepIndent,
} from '@codemirror/commands';
import { asm8085 } from './asm8085.js';

// Backspace and Delete: the selection, or one character (a whole grapheme
// cluster) before or after the cursor, joining lines at their ends.
function deleteChar(forward) {
  return (view) => {
    const { state } = view;
    const tr = state.changeByRange((range) => {
      let { from, to } = range;
      if (from === to) {
        const line = state.doc.lineAt(from);
        const at = from - line.from;
        if (forward) to = at < line.length ? line.from + findClusterBreak(line.text, at, true) : Math.min(state.doc.length, from + 1);
        else from = at > 0 ? line.from + findClusterBreak(line.text, at, false) : Math.max(0, from - 1);
      }
      return from === to ? { range } : { changes: { from, to }, range: EditorSelection.cursor(from) };
    });
    if (tr.changes.empty) return false;
    view.dispatch(state.update(tr, { scrollIntoView: true, userEvent: forward ? 'delete.forward' : 'delete.backward' }));
    return true;
  };
}

// Tab types a tab character, as assembly sources are laid out.
function typeTab(view) {
  view.dispatch(view.state.update(view.state.replaceSelection('\t'), { scrollIntoView: true, userEvent: 'input' }));
  return true;
}

// Arrows left and right, Page Up and Down, word moves: the browser's own
// moves inside the editable content serve; these keys need CodeMirror's,
// since only the visible part of a long text is in the page.
const keys = [
  { key: 'Tab', run: typeTab },
  { key: 'Enter', run: insertNewlineKeepIndent },
  { key: 'Backspace', run: deleteChar(false), shift: deleteChar(false) },
  { key: 'Delete', run: deleteChar(true) },
  { key: 'Mod-a', run: selectAll },
  { key: 'ArrowUp', run: cursorLineUp, shift: selectLineUp },
  { key: 'ArrowDown', run: cursorLineDown, shift: selectLineDown },
  { key: 'Home', run: cursorLineBoundaryBackward, shift: selectLineBoundaryBackward },
  { key: 'End', run: cursorLineBoundaryForward, shift: selectLineBoundaryForward },
  { key: 'Mod-Home', run: cursorDocStart, shift: selectDocStart },
  { key: 'Mod-End', run: cursorDocEnd, shift: selectDocEnd },
];

const theme = EditorView.theme(
  {
    '&': {
      height: '100%',
      color: 'var(--asm-text, #e4efe7)',
      backgroundColor: 'var(--asm-bg, #07130d)',
      fontSize: 'var(--asm-font-size, 15px)',
    },
    '.cm-scroller': {
      fontFamily: 'var(--asm-font, ui-monospace, "DejaVu Sans Mono", Menlo, Consolas, monospace)',
      lineHeight: '1.5',
    },
    // Tabs at stops of eight, as the listing and the assembler's columns
    // count them (EditorState.tabSize), set here, not as an inline style.
    '.cm-content': { caretColor: 'var(--asm-caret, #ffd479)', padding: '6px 0', tabSize: '8', MozTabSize: '8' },
    '&.cm-focused': { outline: '2px solid var(--asm-focus, #ffd479)', outlineOffset: '-2px' },
    '.cm-gutters': {
      backgroundColor: 'var(--asm-gutter-bg, #0b1a12)',
      color: 'var(--asm-gutter, #9fb8a8)',
      border: 'none',
    },
    '.cm-activeLine': { backgroundColor: 'rgba(255, 255, 255, 0.04)' },
    '.cm-activeLineGutter': { backgroundColor: 'rgba(255, 255, 255, 0.08)', color: 'var(--asm-text, #e4efe7)' },
    '.cm-error-line': { backgroundColor: 'rgba(255, 90, 90, 0.16)' },
    '.cm-error-range': { textDecoration: 'underline wavy #ff6b6b', textUnderlineOffset: '3px' },
    '.cm-error-gutter .cm-gutterElement': { width: '1.1em', padding: '0 2px', cursor: 'default' },
    '.cm-error-marker': { color: '#ff6b6b', fontWeight: '700' },
    '.cm-selectionBackground, ::selection': { backgroundColor: 'rgba(124, 199, 255, 0.3)' },
    '.tok-comment': { color: 'var(--asm-comment, #8fae9a)', fontStyle: 'italic' },
    '.tok-mnemonic': { color: 'var(--asm-mnemonic, #7cc7ff)', fontWeight: '600' },
    '.tok-directive': { color: 'var(--asm-directive, #e6a3ff)' },
    '.tok-label': { color: 'var(--asm-label, #ffd479)' },
    '.tok-register': { color: 'var(--asm-register, #8ff0a4)' },
    '.tok-number': { color: 'var(--asm-number, #ffab70)' },
    '.tok-string': { color: 'var(--asm-string, #f2c6a0)' },
    '.tok-operator': { color: 'var(--asm-operator, #c8b6ff)' },
  },
  { dark: true },
);

// The assembler's errors: a marker in a gutter of their own (its title the
// messages), the line tinted and the word at the column underlined.
class ErrorMarker extends GutterMarker {
  constructor(message) {
    super();
    this.message = message;
  }
  eq(other) {
    return other.message === this.message;
  }
  toDOM() {
    const el = document.createElement('span');
    el.textContent = '!';
    // The gutter's spacer (no message) only gives it its width.
    if (this.message) {
      el.className = 'cm-error-marker';
      el.title = this.message;
    }
    return el;
  }
}

const setErrorMarks = StateEffect.define();
const errorMarks = StateField.define({
  create: () => ({ lines: RangeSet.empty, deco: Decoration.none }),
  update(value, tr) {
    let { lines, deco } = value;
    lines = lines.map(tr.changes);
    deco = deco.map(tr.changes);
    for (const e of tr.effects) if (e.is(setErrorMarks)) ({ lines, deco } = e.value);
    return { lines, deco };
  },
  provide: (f) => EditorView.decorations.from(f, (v) => v.deco),
});

const errorGutter = gutter({
  class: 'cm-error-gutter',
  markers: (view) => view.state.field(errorMarks).lines,
  initialSpacer: () => new ErrorMarker(''),
});

const errorLine = Decoration.line({ class: 'cm-error-line' });
const errorRange = Decoration.mark({ class: 'cm-error-range' });

// The span that an error at a column marks: the word there, or the one
// character there, or the last one of the line.
function spanAt(line, col) {
  const text = line.text;
  let start = Math.max(0, Math.min(text.length, (col || 1) - 1));
  let end = start;
  while (end < text.length && /[^\s,;]/.test(text[end])) end++;
  if (end === start) end = Math.min(text.length, start + 1);
  if (end === start && start > 0) start--;
  return { from: line.from + start, to: line.from + end };
}

export function createEditor(parent, options = {}) {
  const host = document.createElement('div');
  host.className = 'asm-editor-host';
  parent.appendChild(host);
  const root = host.attachShadow({ mode: 'open' });
  const sheet = new CSSStyleSheet();
  sheet.replaceSync(':host { display: block; height: 100%; } .cm-editor { height: 100%; }');
  root.adoptedStyleSheets = [sheet];

  const onChange = options.onChange || (() => {});
  const view = new EditorView({
    root,
    parent: root,
    state: EditorState.create({
      doc: options.doc || '',
      extensions: [
        errorMarks,
        errorGutter,
        lineNumbers(),
        highlightActiveLineGutter(),
        history(),
        highlightActiveLine(),
        asm8085(options.mnemonics || []),
        theme,
        EditorState.tabSize.of(8),
        // Escape and then Tab leaves the editor (CodeMirror's tab focus
        // mode), so Tab typing a tab traps no keyboard user.
        keymap.of([...keys, ...historyKeymap]),
        EditorView.contentAttributes.of({
          'aria-label': options.label || 'Program source',
          // In the tab order as any text field, which is what makes the
          // scrolled area around it reachable by keyboard too.
          tabindex: '0',
          autocapitalize: 'off',
          autocorrect: 'off',
          spellcheck: 'false',
          translate: 'no',
        }),
        EditorView.updateListener.of((u) => {
          if (u.docChanged) onChange(u.state.doc.toString());
        }),
      ],
    }),
  });

  return {
    view,
    text: () => view.state.doc.toString(),
    // Replaces the whole text as one change, so Undo brings the old back.
    setText(text) {
      view.dispatch({
        changes: { from: 0, to: view.state.doc.length, insert: text },
        selection: { anchor: 0 },
        scrollIntoView: true,
      });
    },
    // Each error {line, col, message} (line and column from 1) marked at its
    // line; an empty list clears the marks. The marks move with later edits.
    setErrors(errors) {
      const doc = view.state.doc;
      const byLine = new Map();
      const ranges = [];
      for (const e of errors) {
        if (!(e.line >= 1 && e.line <= doc.lines)) continue;
        const line = doc.line(e.line);
        byLine.set(line.from, (byLine.has(line.from) ? byLine.get(line.from) + '\n' : '') + e.message);
        const { from, to } = spanAt(line, e.col);
        if (to > from) ranges.push(errorRange.range(from, to));
      }
      const starts = [...byLine.keys()].sort((a, b) => a - b);
      const lines = RangeSet.of(starts.map((at) => new ErrorMarker(byLine.get(at)).range(at)));
      const deco = Decoration.set([...starts.map((at) => errorLine.range(at)), ...ranges], true);
      view.dispatch({ effects: setErrorMarks.of({ lines, deco }) });
    },
    // Puts the cursor at line and column (from 1), scrolled into view, and
    // focuses the editor.
    goTo(line, col = 1) {
      const doc = view.state.doc;
      const l = doc.line(Math.max(1, Math.min(doc.lines, line)));
      const at = l.from + Math.max(0, Math.min(l.length, col - 1));
      view.dispatch({ selection: { anchor: at }, effects: EditorView.scrollIntoView(at, { y: 'center' }) });
      view.focus();
    },
    focus: () => view.focus(),
    destroy() {
      view.destroy();
      host.remove();
    },
  };
}

export { parse as parseToml } from 'smol-toml';
