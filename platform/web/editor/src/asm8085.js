// Highlighting of 8085 assembly as lab manuals and CP/M-era sources write
// it: a label in the first column (with or without a colon), a mnemonic or a
// directive, operands of registers, numbers, character strings, symbols and
// the expression operators, and a comment after ';'.
//
// Every line of assembly stands alone, so each visible line is read on its
// own, without a parser: the highlighter costs the page a few hundred bytes
// where a language package would cost tens of kilobytes.
//
// The mnemonics are not listed here: the page hands in the ones of the
// kit's instruction table (a Set of uppercase words), so that the
// highlighter knows exactly the words the assembler knows.

const DIRECTIVES = new Set(['ORG', 'EQU', 'SET', 'DB', 'DW', 'DS', 'END']);
const REGISTERS = new Set(['A', 'B', 'C', 'D', 'E', 'H', 'L', 'M', 'SP', 'PSW']);
const OPERATORS = new Set(['MOD', 'SHL', 'SHR', 'AND', 'OR', 'XOR', 'NOT', 'HIGH', 'LOW']);

// 0FFH, 0x1F, 1010B, 17O, 17Q, 42, 42D: a word that starts with a digit is
// shown as a number even when it is a bad one; the assembler says what is
// wrong with it.
const NUMBER = /[0-9][0-9a-z]*/iy;
const WORD = /[a-z_?@.][a-z0-9_?@.]*/iy;
const SPACE = /[ \t]+/y;

// The classes of the tokens of one line: [[from, to, kind], ...] with
// offsets in the line, kind one of 'label', 'mnemonic', 'directive',
// 'register', 'number', 'string', 'comment', 'operator', 'symbol'.
export function tokenizeLine(text, mnemonics) {
  const out = [];
  // The fields of a line: its label, then the operation, then the operands.
  let field = 'label';
  let i = 0;
  const match = (re) => {
    re.lastIndex = i;
    const m = re.exec(text);
    return m ? m[0] : null;
  };
  while (i < text.length) {
    const ch = text[i];
    const space = match(SPACE);
    if (space) {
      if (field === 'label') field = 'op';
      i += space.length;
      continue;
    }
    if (ch === ';') {
      out.push([i, text.length, 'comment']);
      break;
    }
    if (ch === "'" || ch === '"') {
      // A quote inside a string is written twice: 'IT''S'.
      let j = i + 1;
      for (; j < text.length; j++) {
        if (text[j] === ch) {
          if (text[j + 1] === ch) j++;
          else break;
        }
      }
      j = Math.min(text.length, j + 1);
      out.push([i, j, 'string']);
      i = j;
      continue;
    }
    const number = match(NUMBER);
    if (number) {
      out.push([i, i + number.length, 'number']);
      if (field !== 'args') field = 'args';
      i += number.length;
      continue;
    }
    if (ch === '$' && !/[0-9a-z_]/i.test(text[i + 1] || '')) {
      out.push([i, i + 1, 'number']);
      i += 1;
      continue;
    }
    const word = match(WORD);
    if (word) {
      const w = word.toUpperCase();
      let kind = 'symbol';
      let end = i + word.length;
      if (field !== 'args') {
        if (mnemonics.has(w)) {
          kind = 'mnemonic';
          field = 'args';
        } else if (DIRECTIVES.has(w)) {
          kind = 'directive';
          field = 'args';
        } else if (field === 'label' || text[end] === ':') {
          kind = 'label';
          if (text[end] === ':') end++;
          field = 'op';
        } else {
          field = 'args';
        }
      } else if (REGISTERS.has(w)) {
        kind = 'register';
      } else if (OPERATORS.has(w)) {
        kind = 'operator';
      }
      out.push([i, end, kind]);
      i = end;
      continue;
    }
    if ('+-*/()'.includes(ch)) out.push([i, i + 1, 'operator']);
    i += 1;
  }
  return out;
}
