// The page's renderer. The kit (kit85.wasm) owns every value; this script
// boots it, runs its frames on animation frames, shows the UI model's
// changes in the DOM and reports presses and typing back. No kit rule lives
// here.
(function () {
  'use strict';

  // ------------------------------------------------------------ digit fonts
  // Segments a..g of a seven-segment digit: a top, b top right, c bottom
  // right, d bottom, e bottom left, f top left, g middle.
  const SEGMENTS = 'abcdefg';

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

  class Digit {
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

  // ------------------------------------------------------------ the page
  const $ = (sel) => document.querySelector(sel);
  const SCENES = { terms: 'scene-terms', loadi: 'scene-loadi', darkmode: 'scene-darkmode' };
  const DIGIT_IDS = ['M1', 'M2', 'M3', 'M4', 'D1', 'D2'];
  const FLAG_NAMES = ['S', 'Z', 'AC', 'P', 'CY'];

  let kit = null; // the module's entry points
  let module = null;
  let scene = '';
  let running = false;
  let lastT = 0;
  let t0 = 0;
  const digits = {};
  let digitsDirty = false;
  const elementCache = new Map();
  const inputText = new Map();
  const warned = new Set();

  function elementFor(id) {
    let el = elementCache.get(id);
    if (el) return el;
    const key = /^key([0-9A-F])$/.exec(id);
    if (key) el = document.querySelector(`button[data-key="${key[1]}"]`);
    else el = document.getElementById(id) || document.querySelector(`button[data-op="${CSS.escape(id)}"]`);
    if (el) elementCache.set(id, el);
    return el;
  }

  function showScene(name) {
    scene = name;
    for (const [n, id] of Object.entries(SCENES)) document.getElementById(id).hidden = n !== name;
    if (name !== 'darkmode') setBanner(false);
  }

  // The flag label's text (": s\n: z\n: ac\n: p\n: cy") drawn as five LEDs;
  // the element's text stays exactly the label's.
  function renderFlags(el, text) {
    const lines = text === '' ? [] : text.split('\n');
    let spans = el.flagSpans;
    const count = Math.max(FLAG_NAMES.length, lines.length);
    if (!spans || spans.length !== count) {
      el.textContent = '';
      spans = el.flagSpans = [];
      for (let i = 0; i < count; i++) {
        const span = document.createElement('span');
        span.className = 'flag';
        span.dataset.name = FLAG_NAMES[i] || '';
        const led = document.createElement('i');
        led.className = 'flag-led';
        led.setAttribute('aria-hidden', 'true');
        const t = document.createElement('span');
        t.className = 'flag-text';
        t.textContent = '';
        span.appendChild(led);
        span.appendChild(t);
        el.appendChild(span);
        spans.push(span);
      }
    }
    spans.forEach((span, i) => {
      const line = i < lines.length ? (i > 0 ? '\n' : '') + lines[i] : '';
      const t = span.lastChild;
      if (t.textContent === line) return;
      t.textContent = line;
      span.dataset.v = i < lines.length ? lines[i].replace(/^:\s*/, '') : '';
    });
  }

  function applyLabel(c, el) {
    const d = digits[c.id];
    if (d) {
      d.set(c.text, c.font || undefined);
      digitsDirty = true;
      return;
    }
    if (c.id === 'Flge') {
      renderFlags(el, c.text !== undefined ? c.text : el.textContent);
      return;
    }
    if (c.id === 'console') {
      if (!consoleView) consoleView = new ConsoleView(el);
      if (c.text !== undefined) consoleView.set(c.text);
      else consoleView.edit(c.erase || 0, c.append || '');
      return;
    }
    const text = c.text !== undefined ? c.text : el.textContent.slice(c.erase || 0) + (c.append || '');
    setText(el, text);
  }
  // The trace console holds up to a thousand lines and may change every
  // frame. Its text is kept in blocks of lines; only the blocks on the
  // screen are laid out, so a frame costs the same whatever the console
  // holds. Each block but the last ends with a line break, so the
  // console's text is exactly the label's.
  const CONSOLE_BLOCK_LINES = 40;
  function countBreaks(text) {
    let n = 0;
    for (let i = text.indexOf('\n'); i >= 0; i = text.indexOf('\n', i + 1)) n++;
    return n;
  }
  class ConsoleView {
    // The console scrolls from its end (a reversed column, in the style
    // sheet), so it follows the newest line without a scroll from here.
    constructor(el) {
      el.textContent = '';
      this.el = el.appendChild(document.createElement('span'));
      this.el.className = 'console-lines';
      this.blocks = [];
    }
    set(text) {
      this.el.textContent = '';
      this.blocks = [];
      this.append(text);
    }
    edit(erase, append) {
      this.erase(erase);
      this.append(append);
    }
    newBlock() {
      const span = document.createElement('span');
      span.className = 'console-block';
      const node = span.appendChild(document.createTextNode(''));
      this.el.appendChild(span);
      const block = { span, node, breaks: 0 };
      this.blocks.push(block);
      return block;
    }
    append(text) {
      let i = 0;
      while (i < text.length) {
        let block = this.blocks[this.blocks.length - 1];
        if (!block || block.breaks >= CONSOLE_BLOCK_LINES) block = this.newBlock();
        // Fill the block up to and including its last line break.
        let j = i;
        let need = CONSOLE_BLOCK_LINES - block.breaks;
        while (need > 0) {
          const k = text.indexOf('\n', j);
          if (k < 0) { j = text.length; break; }
          j = k + 1;
          need--;
        }
        block.breaks = CONSOLE_BLOCK_LINES - need;
        block.node.appendData(text.slice(i, j));
        i = j;
      }
    }
    erase(n) {
      while (n > 0 && this.blocks.length) {
        const first = this.blocks[0];
        const len = first.node.length;
        if (len <= n) {
          first.span.remove();
          this.blocks.shift();
          n -= len;
        } else {
          first.breaks -= countBreaks(first.node.data.slice(0, n));
          first.node.deleteData(0, n);
          n = 0;
        }
      }
    }
  }
  let consoleView = null;

  // Rewrites an element's one text node in place, which costs the layout
  // less than replacing it.
  function setText(el, text) {
    const node = el.firstChild;
    if (node && node.nodeType === Node.TEXT_NODE && !node.nextSibling) {
      if (node.data !== text) node.data = text;
    } else {
      el.textContent = text;
    }
  }

  function applyInput(c, el) {
    inputText.set(c.id, c.text);
    if (el.value === c.text) return;
    el.value = c.text;
    if (document.activeElement === el) {
      const n = el.value.length;
      try { el.setSelectionRange(n, n); } catch (e) { /* some input types refuse */ }
    }
  }

  function applyChange(c) {
    const el = elementFor(c.id);
    if (!el) {
      if (!warned.has(c.id)) {
        warned.add(c.id);
        console.warn('Kit85: the page has no element for', c.id);
      }
      return;
    }
    const hide = !c.active;
    if (el.hidden !== hide) {
      el.hidden = hide;
      if (el.classList.contains('ref-page')) refPageShown();
    }
    switch (c.kind) {
      case 'label': applyLabel(c, el); break;
      case 'input': applyInput(c, el); break;
      case 'slider': {
        const v = Math.max(0, Math.min(1, Number(c.value) || 0));
        el.setAttribute('aria-valuenow', String(c.value));
        const fill = el.firstElementChild;
        if (fill) fill.style.width = (v * 100).toFixed(1) + '%';
        break;
      }
      case 'image': {
        const on = c.picture !== 'sndoff';
        el.dataset.state = on ? 'on' : 'off';
        el.setAttribute('src', `img/${on ? 'sndon' : 'sndoff'}.svg`);
        el.setAttribute('alt', on ? 'Sound on' : 'Sound off');
        break;
      }
      default: break;
    }
  }

  function updateDisplayLabel() {
    const read = (ids) => ids.map((id) => {
      const r = digits[id].reading();
      return r === 'blank' ? ' ' : r.length === 1 ? r : '?';
    }).join('');
    const font = digits.M1.font === 'segment' ? ' (program output)' : '';
    $('#display').setAttribute('aria-label', `Address ${read(DIGIT_IDS.slice(0, 4)).trim() || 'blank'}, data ${read(DIGIT_IDS.slice(4)).trim() || 'blank'}${font}`);
  }

  function apply() {
    const data = JSON.parse(kit.changes());
    if (data.scene !== scene) showScene(data.scene);
    for (const c of data.changes) applyChange(c);
    if (digitsDirty) {
      digitsDirty = false;
      updateDisplayLabel();
    }
  }

  function frame(now) {
    if (!running) return;
    requestAnimationFrame(frame);
    const t = Math.max(lastT, (now - t0) / 1000);
    lastT = t;
    kit.frame(t);
    apply();
  }

  // The cost of the kit's frames: runs n frames back to back, each a
  // sixtieth of a second on from the last, as the animation frames would,
  // and returns what each cost in milliseconds (the kit's frame, applying
  // its changes to the page and the style and layout they cause).
  function timeFrames(n) {
    const times = new Float64Array(Math.max(0, n | 0));
    const probe = $('#display');
    for (let i = 0; i < times.length; i++) {
      const start = performance.now();
      lastT += 1 / 60;
      kit.frame(lastT);
      apply();
      void probe.offsetWidth;
      times[i] = performance.now() - start;
    }
    return Array.from(times);
  }

  // ------------------------------------------------------------ sound
  let volume = 1;
  let audio = null;
  let audioBroken = false;
  function click() {
    if (volume <= 0 || audioBroken) return;
    try {
      if (!audio) audio = new (window.AudioContext || window.webkitAudioContext)();
      if (audio.state === 'suspended') audio.resume();
      const t = audio.currentTime;
      const osc = audio.createOscillator();
      const gain = audio.createGain();
      osc.type = 'square';
      osc.frequency.setValueAtTime(2200, t);
      osc.frequency.exponentialRampToValueAtTime(900, t + 0.03);
      gain.gain.setValueAtTime(0.12 * volume, t);
      gain.gain.exponentialRampToValueAtTime(0.0001, t + 0.04);
      osc.connect(gain).connect(audio.destination);
      osc.start(t);
      osc.stop(t + 0.05);
    } catch (e) {
      audioBroken = true; // no audio on this browser
    }
  }

  // ------------------------------------------------------------ input
  function press(id) {
    if (!kit) return;
    if (!kit.press(id) && !warned.has('press:' + id)) {
      warned.add('press:' + id);
      console.warn('Kit85: the kit has no button', id);
    }
    click();
    apply();
  }

  function opOf(button) {
    if (button.dataset.key) return 'key' + button.dataset.key;
    return button.dataset.op;
  }

  function onClick(ev) {
    const button = ev.target.closest('button[data-key], button[data-op]');
    if (!button || button.disabled) return;
    const op = opOf(button);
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

  // Physical keyboard: hex digits type, a few letters reach the function keys.
  const KEYMAP = {
    Enter: 'next', Backspace: 'Pre', g: 'GO', x: 'Fill', r: 'Reset', z: 'ResetRunning', l: 'Relocate',
    Delete: 'clearto00', s: 'SingleStepGo', t: 'snglnext', q: 'stopSinglestep', Escape: 'StopExecution',
  };
  function onKey(ev) {
    if (scene !== 'darkmode' || ev.ctrlKey || ev.metaKey || ev.altKey) return;
    const target = ev.target;
    if (target.closest && target.closest('input, textarea, select, dialog, [contenteditable]')) return;
    if (!$('#interstitial').hidden) return;
    if (!$('#settings').hidden) {
      if (ev.key === 'Escape') press('closesettings');
      return;
    }
    if ((ev.key === 'Enter' || ev.key === ' ') && target.closest && target.closest('button, a, [role="tab"]')) return;
    let id = null;
    if (/^[0-9a-fA-F]$/.test(ev.key)) id = 'key' + ev.key.toUpperCase();
    else id = KEYMAP[ev.key] || KEYMAP[ev.key.toLowerCase()] || null;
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
    if (!kit || !['bincode', 'decicode', 'hexcode'].includes(el.id)) return;
    if (!kit.type(el.id, el.value)) {
      // A character the kit cannot keep: the field keeps the kit's text.
      el.value = inputText.get(el.id) || '';
    }
    apply();
  }

  // ------------------------------------------------------------ tabs
  function selectTab(tab) {
    for (const t of document.querySelectorAll('.tab')) {
      const on = t === tab;
      t.setAttribute('aria-selected', on ? 'true' : 'false');
      t.tabIndex = on ? 0 : -1;
      document.getElementById(t.getAttribute('aria-controls')).hidden = !on;
    }
  }

  // ------------------------------------------------------------ reference
  let referenceBuilt = false;
  function buildReference() {
    if (referenceBuilt) return;
    referenceBuilt = true;
    const data = JSON.parse(kit.opcodes());
    const byGroup = new Map(data.groups.map((g) => [g, []]));
    for (const op of data.opcodes) {
      if (!byGroup.has(op.group)) byGroup.set(op.group, []);
      byGroup.get(op.group).push(op);
    }
    const placed = new Set();
    for (const page of document.querySelectorAll('.ref-page')) {
      page.textContent = '';
      for (const g of page.dataset.groups.split('|')) {
        if (!byGroup.has(g)) continue;
        placed.add(g);
        page.appendChild(groupTable(g, byGroup.get(g)));
      }
    }
    // A group that no page names goes on the last page of the four.
    for (const [g, ops] of byGroup) if (!placed.has(g) && ops.length) $('#code4').appendChild(groupTable(g, ops));
    refPageShown();
  }

  function groupTable(name, ops) {
    const sec = document.createElement('section');
    sec.className = 'ref-group';
    const h = document.createElement('h3');
    h.textContent = `${name} · ${ops.length}`;
    sec.appendChild(h);
    const table = document.createElement('table');
    table.className = 'ref-table';
    const head = table.createTHead().insertRow();
    for (const t of ['Hex', 'Instruction', 'Bytes', 'What it does']) {
      const th = document.createElement('th');
      th.textContent = t;
      head.appendChild(th);
    }
    const body = table.createTBody();
    const sorted = ops.slice().sort((a, b) => a.mnemonic.localeCompare(b.mnemonic) || a.code.localeCompare(b.code));
    for (const op of sorted) {
      const tr = body.insertRow();
      tr.dataset.search = `${op.code} ${op.mnemonic} ${op.summary}`.toLowerCase();
      tr.dataset.code = op.code.toLowerCase();
      for (const [cls, text] of [['op', op.code], ['mn', op.mnemonic], ['by', String(op.bytes)], ['what', op.summary]]) {
        const td = tr.insertCell();
        td.className = cls;
        td.textContent = text;
      }
    }
    sec.appendChild(table);
    return sec;
  }

  function refPageShown() {
    const map = { cod1: 'load1', code2: 'load2', cod3: 'load3', code4: 'load4', csm: 'loadcsm' };
    for (const [page, op] of Object.entries(map)) {
      const chip = document.querySelector(`button[data-op="${op}"]`);
      const shown = !document.getElementById(page).hidden;
      chip.classList.toggle('current', shown);
      chip.setAttribute('aria-pressed', shown ? 'true' : 'false');
    }
  }

  // The finder looks through every page at once and lists the matches in
  // place of the pages; clearing it shows the kit's current page again.
  function onFilter() {
    const q = $('#ref-filter').value.trim().toLowerCase();
    let results = $('#ref-results');
    const pages = $('.ref-pages');
    if (!q) {
      if (results) results.remove();
      pages.hidden = false;
      return;
    }
    if (!results) {
      results = document.createElement('div');
      results.id = 'ref-results';
      results.className = 'ref-results';
      pages.after(results);
    }
    pages.hidden = true;
    results.textContent = '';
    const table = document.createElement('table');
    table.className = 'ref-table';
    const body = table.createTBody();
    let n = 0;
    for (const tr of pages.querySelectorAll('tbody tr')) {
      const s = tr.dataset.search;
      if (tr.dataset.code === q || s.includes(q)) {
        body.appendChild(tr.cloneNode(true));
        n++;
      }
    }
    if (n) results.appendChild(table);
    else {
      const p = document.createElement('p');
      p.className = 'ref-empty';
      p.textContent = 'No opcode matches.';
      results.appendChild(p);
    }
  }
  function clearFilter() {
    const f = $('#ref-filter');
    if (f.value) {
      f.value = '';
      onFilter();
    }
  }

  // ------------------------------------------------------------ host
  const BANNER_TIPS = [
    'Single-step any program: type its address, press SS GO, then STEP.',
    'Write 00h to port 19h, then bytes to port 18h: your program lights the digits.',
    'The converter turns binary, decimal and hex into each other as you type.',
    'Find any opcode fast: Opcodes tab, then type 3E or MVI.',
    'Your programs stay in this browser, even after you close the page.',
  ];
  let tipIndex = 0;
  function setBanner(on) {
    const banner = $('#banner');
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

  // Adverts can be told to fail, for tests: sessionStorage "kit85AdFail"
  // or the query parameter "adfail", holding "all", "banner" or
  // "interstitial" (several separated by commas).
  function adFails(kind) {
    let spec = '';
    try { spec = sessionStorage.getItem('kit85AdFail') || ''; } catch (e) { /* no session storage */ }
    const q = new URLSearchParams(location.search).get('adfail');
    if (q) spec += ',' + q;
    const kinds = spec.split(',').map((s) => s.trim().toLowerCase());
    return kinds.includes('all') || kinds.includes(kind);
  }

  const host = {
    setVolume(v) { volume = Math.max(0, Math.min(1, Number(v) || 0)); },
    openLink(url) {
      let u;
      try { u = new URL(url, location.href); } catch (e) { return; }
      if (u.protocol !== 'https:' && u.protocol !== 'http:') return;
      window.open(u.href, '_blank', 'noopener');
    },
    quit() {
      running = false;
      for (const id of Object.values(SCENES)) document.getElementById(id).hidden = true;
      setBanner(false);
      $('#closed-notice').hidden = false;
      window.close(); // only works for tabs a script opened; the notice stays otherwise
    },
    beginLoad(name) {
      if (name !== 'darkmode') return false;
      loadMain();
      return true;
    },
    adFills(kind) { return !adFails(kind); },
    showBanner(on) { setBanner(!!on); },
    showInterstitial(on) {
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
    },
  };

  // What the simulator needs beyond the page's frame: its pictures and the
  // opcode tables. Progress goes to the kit, which drives the slider.
  const MAIN_PICTURES = ['img/sndon.svg', 'img/sndoff.svg', 'img/gear.svg', 'img/pcb.svg', 'img/logo.svg'];
  const kept = [];
  function nextFrame() { return new Promise((done) => requestAnimationFrame(() => done())); }
  async function loadMain() {
    const steps = MAIN_PICTURES.length + 1;
    let done = 0;
    const report = () => module._kit85_load_progress(0.9 * (done / steps), 0);
    try {
      report();
      await Promise.all(MAIN_PICTURES.map(async (src) => {
        const img = new Image();
        img.src = src;
        kept.push(img);
        try { await img.decode(); } catch (e) { console.warn('Kit85: could not load', src); }
        done++;
        report();
      }));
      await nextFrame();
      buildReference();
      done++;
      report();
      // Let the loading screen show its full slider before the switch.
      await nextFrame();
      await nextFrame();
    } catch (e) {
      // The kit runs without what failed; the loading screen must not hang.
      console.error('Kit85: loading the simulator:', e);
    } finally {
      module._kit85_load_progress(1, 1);
    }
  }

  // ------------------------------------------------------------ boot
  async function boot() {
    for (const id of DIGIT_IDS) digits[id] = new Digit(document.getElementById(id));
    // Assistive technology learns the keyboard shortcuts of the keys.
    for (const [key, op] of Object.entries(KEYMAP)) {
      const b = document.querySelector(`.keypad button[data-op="${op}"]`);
      if (b && !b.hasAttribute('aria-keyshortcuts')) b.setAttribute('aria-keyshortcuts', key.length === 1 ? key.toUpperCase() : key);
    }
    for (const b of document.querySelectorAll('.keypad button[data-key]')) b.setAttribute('aria-keyshortcuts', b.dataset.key);
    document.addEventListener('click', onClick);
    document.addEventListener('keydown', onKey);
    document.addEventListener('input', (ev) => {
      if (ev.target.id === 'ref-filter') onFilter();
      else onInput(ev);
    });
    for (const tab of document.querySelectorAll('.tab')) tab.addEventListener('click', () => selectTab(tab));
    $('.tabs').addEventListener('keydown', (ev) => {
      if (ev.key !== 'ArrowRight' && ev.key !== 'ArrowLeft') return;
      const tabs = [...document.querySelectorAll('.tab')];
      const i = tabs.indexOf(document.activeElement);
      if (i < 0) return;
      const next = tabs[(i + (ev.key === 'ArrowRight' ? 1 : tabs.length - 1)) % tabs.length];
      next.focus();
      selectTab(next);
    });
    $('#confirm-reset').addEventListener('close', () => {
      if ($('#confirm-reset').returnValue === 'reset') press('resetmenm');
    });
    const closeInter = () => {
      if ($('#interstitial').hidden) return;
      module._kit85_interstitial_closed();
      apply();
    };
    $('#interstitial-close').addEventListener('click', closeInter);
    $('#interstitial-continue').addEventListener('click', closeInter);
    document.addEventListener('keydown', (ev) => {
      if (ev.key === 'Escape' && !$('#interstitial').hidden) closeInter();
    });

    if (typeof createKit85 !== 'function') throw new Error('kit85.js did not load');
    module = await createKit85({ kit85Host: host });
    kit = {
      frame: module.cwrap('kit85_frame', null, ['number']),
      press: module.cwrap('kit85_press', 'number', ['string']),
      type: module.cwrap('kit85_type', 'number', ['string', 'string']),
      changes: module.cwrap('kit85_changes', 'string', []),
      state: module.cwrap('kit85_state', 'string', []),
      console: module.cwrap('kit85_console', 'string', []),
      scene: module.cwrap('kit85_scene', 'string', []),
      opcodes: module.cwrap('kit85_opcodes', 'string', []),
    };
    const table = module.cwrap('kit85_segment_table', 'string', [])();
    segmentIndex = new Map([...table].map((ch, p) => [ch, p]));
    module._kit85_boot();
    t0 = performance.now();
    apply();
    window.kit85 = Object.freeze({
      state: () => JSON.parse(kit.state()),
      console: () => kit.console(),
      scene: () => kit.scene(),
      timeFrames,
    });
    running = true;
    requestAnimationFrame(frame);
  }

  function start() {
    boot().catch((e) => {
      console.error('Kit85 could not start:', e);
      const p = document.createElement('p');
      p.className = 'noscript';
      p.textContent = 'Kit85 could not start in this browser: ' + e.message;
      document.body.prepend(p);
    });
  }
  if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', start);
  else start();
})();
