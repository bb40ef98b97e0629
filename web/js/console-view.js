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

export class ConsoleView {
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
