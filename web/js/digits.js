// The six digits of the panel, each an SVG seven-segment digit that draws
// one character in one of the kit's two fonts.

// The six digits of the panel, each an SVG seven-segment digit. The kit
// says which segments each digit lights (a segment mask: bit 0 segment a,
// the top, then b top right, c bottom right, d bottom, e bottom left, f top
// left, g middle; bit 7 the decimal point); this only draws them.
export const SEGMENTS = 'abcdefg';

function maskOf(segments) {
  let m = 0;
  for (const ch of segments) m |= 1 << SEGMENTS.indexOf(ch);
  return m;
}

// How a reader reads a lit pattern, for the accessible text of a digit
// that shows a program's output.
const READING = new Map();
for (const [ch, segs] of [
  ['0', 'abcdef'], ['1', 'bc'], ['2', 'abdeg'], ['3', 'abcdg'], ['4', 'bcfg'], ['5', 'acdfg'], ['6', 'acdefg'],
  ['7', 'abc'], ['8', 'abcdefg'], ['9', 'abcdfg'], ['A', 'abcefg'], ['b', 'cdefg'], ['C', 'adef'], ['d', 'bcdeg'],
  ['E', 'adefg'], ['F', 'aefg'], ['-', 'g'], ['r', 'eg'], ['J', 'bcde'], ['K', 'acefg'], ['N', 'ceg'], ['L', 'def'],
  ['P', 'abefg'], ['H', 'bcefg'], ['U', 'bcdef'],
]) READING.set(maskOf(segs), ch);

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
    this.dp = dp;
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
  }

  // The character and font of the kit's label (kept on the element for
  // anything that reads the page).
  set(char, font) {
    if (char !== undefined) this.char = char.length ? char[0] : ' ';
    if (font) this.font = font;
    if (this.el.dataset.char !== this.char) this.el.dataset.char = this.char;
    if (this.el.dataset.font !== this.font) this.el.dataset.font = this.font;
  }

  // The lit segments and the decimal point.
  draw(mask) {
    if (mask !== this.mask) {
      this.mask = mask;
      for (let s = 0; s < 7; s++) this.segs[s].classList.toggle('on', (mask >> s & 1) === 1);
      this.dp.classList.toggle('on', (mask & 0x80) !== 0);
    }
    const reading = this.reading();
    if (reading !== this.shownReading) {
      this.shownReading = reading;
      this.el.setAttribute('aria-label', reading);
    }
  }

  reading() {
    const m = this.mask & 0x7f;
    if (m === 0) return 'blank';
    if (this.font === 'digit' && this.char.trim()) return this.char;
    const r = READING.get(m);
    return r !== undefined ? r : 'segments ' + SEGMENTS.split('').filter((_, s) => m >> s & 1).join('');
  }
}
