// The six digits of the panel, each an SVG seven-segment digit that draws
// one character in one of the kit's two fonts.

// Segments a..g of a seven-segment digit: a top, b top right, c bottom
// right, d bottom, e bottom left, f top left, g middle.
export const SEGMENTS = 'abcdefg';

// The digit font: the hex digits and the letters and signs of the panel's
// fixed texts (Err-, JOCK, ER, 8085, CN, E, ----), plus a few more that
// read well on seven segments. Anything else is an unlit digit.
const DIGIT_FONT = {
  ' ': '',
  0: 'abcdef', 1: 'bc', 2: 'abdeg', 3: 'abcdg', 4: 'bcfg', 5: 'acdfg', 6: 'acdefg', 7: 'abc', 8: 'abcdefg', 9: 'abcdfg',
  A: 'abcefg', B: 'cdefg', C: 'adef', D: 'bcdeg', E: 'adefg', F: 'aefg',
  a: 'abcdeg', b: 'cdefg', c: 'deg', d: 'bcdeg', e: 'abdefg', f: 'aefg',
  '-': 'g', _: 'd', '=': 'dg',
  r: 'eg', R: 'eg', J: 'bcde', j: 'bcd', O: 'abcdef', o: 'cdeg', K: 'acefg', k: 'acefg',
  N: 'ceg', n: 'ceg', G: 'acdef', g: 'abcdfg', H: 'bcefg', h: 'cefg', I: 'ef', i: 'c',
  L: 'def', l: 'ef', P: 'abefg', p: 'abefg', S: 'acdfg', s: 'acdfg', U: 'bcdef', u: 'cde',
  T: 'defg', t: 'defg', Y: 'bcdfg', y: 'bcdfg', q: 'abcfg', Q: 'abcfg',
};

function maskOfSegments(s) {
  let m = 0;
  for (const ch of s) m |= 1 << SEGMENTS.indexOf(ch);
  return m;
}
const DIGIT_MASK = new Map(Object.entries(DIGIT_FONT).map(([k, v]) => [k, maskOfSegments(v)]));

// The segment font: character p of the kit's table draws pattern p, bits
// 6..0 driving segments a..g, a segment lit when its bit is 0.
let segmentIndex = new Map();
export function setSegmentTable(table) {
  segmentIndex = new Map([...table].map((ch, p) => [ch, p]));
}
function segmentMask(ch) {
  const p = segmentIndex.get(ch);
  if (p === undefined) return 0;
  let m = 0;
  for (let s = 0; s < 7; s++) if (((p >> (6 - s)) & 1) === 0) m |= 1 << s;
  return m;
}

// What a lit pattern reads as, for the accessible text of the digits.
const READING = new Map();
for (const ch of '0123456789AbCdEF-rJOKNLPHU') {
  const m = DIGIT_MASK.get(ch);
  if (m !== undefined && !READING.has(m)) READING.set(m, ch);
}

const SVG_NS = 'http://www.w3.org/2000/svg';
function hSeg(y, x1, x2) {
  return `${x1},${y} ${x1 + 5},${y - 5} ${x2 - 5},${y - 5} ${x2},${y} ${x2 - 5},${y + 5} ${x1 + 5},${y + 5}`;
}
function vSeg(x, y1, y2) {
  return `${x},${y1} ${x + 5},${y1 + 5} ${x + 5},${y2 - 5} ${x},${y2} ${x - 5},${y2 - 5} ${x - 5},${y1 + 5}`;
}
const SEG_POINTS = [
  hSeg(10, 11.5, 48.5), vSeg(50, 11.5, 48.5), vSeg(50, 51.5, 88.5), hSeg(90, 11.5, 48.5),
  vSeg(10, 51.5, 88.5), vSeg(10, 11.5, 48.5), hSeg(50, 11.5, 48.5),
];

export class Digit {
  constructor(el) {
    this.el = el;
    this.mask = -1;
    const svg = document.createElementNS(SVG_NS, 'svg');
    svg.setAttribute('viewBox', '0 0 66 100');
    svg.setAttribute('aria-hidden', 'true');
    const g = document.createElementNS(SVG_NS, 'g');
    g.setAttribute('transform', 'translate(9 0) skewX(-6)');
    this.segs = SEG_POINTS.map((pts) => {
      const p = document.createElementNS(SVG_NS, 'polygon');
      p.setAttribute('points', pts);
      p.setAttribute('class', 'seg');
      g.appendChild(p);
      return p;
    });
    const dp = document.createElementNS(SVG_NS, 'circle');
    dp.setAttribute('cx', '58');
    dp.setAttribute('cy', '90');
    dp.setAttribute('r', '4.5');
    dp.setAttribute('class', 'dp');
    g.appendChild(dp);
    svg.appendChild(g);
    // The face is a plain block of fixed size, so that a digit's change
    // costs no layout of the page around it.
    const face = document.createElement('span');
    face.className = 'digit-face';
    face.appendChild(svg);
    el.textContent = '';
    el.appendChild(face);
    this.char = el.dataset.char || ' ';
    this.font = el.dataset.font || 'digit';
    this.draw();
  }

  set(char, font) {
    if (char !== undefined) this.char = char.length ? char[0] : ' ';
    if (font) this.font = font;
    this.draw();
  }

  draw() {
    const mask = this.font === 'segment' ? segmentMask(this.char) : (DIGIT_MASK.get(this.char) || 0);
    if (this.el.dataset.char !== this.char) this.el.dataset.char = this.char;
    if (this.el.dataset.font !== this.font) this.el.dataset.font = this.font;
    if (mask === this.mask) return;
    this.mask = mask;
    for (let s = 0; s < 7; s++) this.segs[s].classList.toggle('on', (mask >> s & 1) === 1);
    this.el.setAttribute('aria-label', this.reading());
  }

  reading() {
    if (this.mask === 0) return 'blank';
    if (this.font === 'digit') return this.char;
    const r = READING.get(this.mask);
    return r !== undefined ? r : 'segments ' + SEGMENTS.split('').filter((_, s) => this.mask >> s & 1).join('');
  }
}
