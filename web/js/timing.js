// Timing diagrams of the 8085's machine cycles, drawn as SVG from the
// cycles alone: CLK, A15-A8, AD7-AD0 (the address's low byte in T1, then
// the data), ALE, IO/M, S1, S0, RD and WR, the cycle's name over its T1 to
// Tn. Each cycle is one <g data-cycle="KIND">.
const NS = 'http://www.w3.org/2000/svg';
const TW = 40; // one T-state
const LW = 66; // the signal names
const RH = 22;
const TOP = 34;
const ROWS = ['CLK', 'A15-A8', 'AD7-AD0', 'ALE', 'IO/M', 'S1', 'S0', 'RD', 'WR'];
// IO/M, S1, S0 of each kind, as Intel's machine cycle chart gives them.
const STATUS = { OF: [0, 1, 1], MR: [0, 1, 0], MW: [0, 0, 1], IOR: [1, 1, 0], IOW: [1, 0, 1], INA: [1, 1, 1], BI: [0, 1, 0] };

function node(tag, attrs, text) {
  const e = document.createElementNS(NS, tag);
  for (const [k, v] of Object.entries(attrs)) e.setAttribute(k, v);
  if (text !== undefined) e.textContent = text;
  return e;
}

const rowTop = (i) => TOP + i * RH;
const hi = (i) => rowTop(i) + 4;
const lo = (i) => rowTop(i) + RH - 5;

// A level line over [x0, x1] from a list of [x, level] changes.
function level(row, x0, x1, changes) {
  const pts = [];
  let y = null;
  for (const [x, l] of changes) {
    const ny = l ? hi(row) : lo(row);
    if (y !== null) pts.push(`${x},${y}`);
    pts.push(`${x},${ny}`);
    y = ny;
  }
  pts.push(`${x1},${y}`);
  return node('polyline', { points: pts.join(' '), class: 'sig' });
}

// A bus value: the usual six-sided shape with its text, or a line in the
// middle where the bus floats.
function bus(row, x0, x1, text) {
  if (text === null) {
    const y = (hi(row) + lo(row)) / 2;
    return node('line', { x1: x0, y1: y, x2: x1, y2: y, class: 'sig float' });
  }
  const g = node('g', {});
  const e = 4;
  g.append(node('polygon', {
    points: `${x0},${(hi(row) + lo(row)) / 2} ${x0 + e},${hi(row)} ${x1 - e},${hi(row)} ${x1},${(hi(row) + lo(row)) / 2} ${x1 - e},${lo(row)} ${x0 + e},${lo(row)}`,
    class: 'bus',
  }));
  g.append(node('text', { x: (x0 + x1) / 2, y: lo(row) - 3, class: 'busv' }, text));
  return g;
}

const hex = (v, n) => v.toString(16).toUpperCase().padStart(n, '0');

// cycles: [{k, t, a, d}], a and d numbers (-1: none) or names ("PC",
// "opcode"; "": none).
export function timingSvg(cycles, attrs = {}) {
  const total = cycles.reduce((s, c) => s + c.t, 0);
  const width = LW + total * TW + 8;
  const height = TOP + ROWS.length * RH + 6;
  const svg = node('svg', { width, height, viewBox: `0 0 ${width} ${height}`, class: 'timing', role: 'img', ...attrs });
  const label = cycles.map((c) => `${c.k} ${c.t}`).join(', ');
  svg.append(node('title', {}, `Machine cycles: ${label}`));
  ROWS.forEach((name, i) => svg.append(node('text', { x: 4, y: lo(i) - 3, class: 'sname' }, name)));
  let x = LW;
  cycles.forEach((c, n) => {
    const g = node('g', { 'data-cycle': c.k });
    const x1 = x + c.t * TW;
    const named = typeof c.a === 'string';
    const addr = named ? (c.a || null) : (c.a >= 0 ? c.a : null);
    const data = named ? (c.d || null) : (c.d >= 0 ? c.d : null);
    const addrHi = addr === null ? null : named ? addr : hex(addr >> 8, 2);
    const addrLo = addr === null ? null : named ? addr : hex(addr & 255, 2);
    const dataText = data === null ? null : named ? data : hex(data, 2);
    g.append(node('line', { x1: x, y1: 2, x2: x, y2: height - 2, class: 'mark' }));
    g.append(node('text', { x: (x + x1) / 2, y: 12, class: 'cname' }, `M${n + 1} ${c.k}`));
    for (let t = 0; t < c.t; t++) {
      const tx = x + t * TW;
      g.append(node('text', { x: tx + TW / 2, y: 27, class: 'tname' }, `T${t + 1}`));
      g.append(level(0, tx, tx + TW, [[tx, 1], [tx + TW / 2, 0]]));
    }
    const busy = c.k !== 'BI';
    const end3 = x + Math.min(c.t, 3) * TW;
    // A15-A8: the address's high byte through the cycle.
    g.append(bus(1, x, x1, busy ? addrHi : null));
    // AD7-AD0: the low byte in T1, the data in T2 and T3, then floating.
    if (busy && c.t > 1) {
      g.append(bus(2, x, x + TW, addrLo));
      g.append(bus(2, x + TW, end3, dataText));
      if (end3 < x1) g.append(bus(2, end3, x1, null));
    } else {
      g.append(bus(2, x, x1, null));
    }
    g.append(level(3, x, x1, busy ? [[x, 0], [x + 3, 1], [x + TW / 2, 0]] : [[x, 0]]));
    const st = STATUS[c.k] || STATUS.BI;
    for (let i = 0; i < 3; i++) g.append(level(4 + i, x, x1, [[x, st[i]]]));
    const reads = c.k === 'OF' || c.k === 'MR' || c.k === 'IOR';
    const writes = c.k === 'MW' || c.k === 'IOW';
    g.append(level(7, x, x1, reads && c.t > 2 ? [[x, 1], [x + TW, 0], [end3, 1]] : [[x, 1]]));
    if (c.k === 'INA') g.append(node('text', { x: x + TW * 1.5, y: lo(7) + 12, class: 'note' }, 'INTA low in T2, T3'));
    g.append(level(8, x, x1, writes && c.t > 2 ? [[x, 1], [x + TW, 0], [end3, 1]] : [[x, 1]]));
    svg.append(g);
    x = x1;
  });
  return svg;
}

// A frame that scrolls the diagram sideways, never the page.
export function timingFrame(svg) {
  const f = document.createElement('div');
  f.className = 'timing-frame';
  f.tabIndex = 0;
  f.setAttribute('role', 'region');
  f.setAttribute('aria-label', 'Timing diagram');
  f.append(svg);
  return f;
}
