// The Check tab: a student checks the editor's program against a teacher's
// task file before handing it in. The task comes from a .toml file or a
// task link ("#task=...", the file compressed into the address's fragment
// as program links are); its TOML is read here (smol-toml, in the editor's
// bundle) and the kit runs the visible cases on kits of their own
// (kit85_check): the kit on show and its memory are left alone, and
// nothing leaves the device. Hidden cases are only counted.
import { page, $, pageOps } from './context.js';
import { selectTab } from './input.js';
import { sourceText } from './program.js';
import { ShareError, encodeSource, decodeFragment } from './share.js';

export const TASK_PREFIX = '#task=';
// A task file larger than this is no task file.
const MAX_TASK_CHARS = 1 << 20;

let task = null; // {text, name, json}: the task as opened, and as the kit reads it
let checks = 0; // checks shown so far (#check's data-checks)

function say(text, kind = '') {
  const p = $('#check-task');
  p.textContent = text;
  p.dataset.kind = kind;
}

function el(tag, props = {}, ...children) {
  const e = document.createElement(tag);
  for (const [k, v] of Object.entries(props)) {
    if (k === 'class') e.className = v;
    else if (k.startsWith('data-')) e.setAttribute(k, v);
    else e[k] = v;
  }
  for (const c of children) e.append(c);
  return e;
}

function kitCheck(taskJson, source, run = true) {
  const m = page.module;
  const texts = [taskJson, source].map((t) => {
    const n = m.lengthBytesUTF8(t) + 1;
    const ptr = m._malloc(n);
    m.stringToUTF8(t, ptr, n);
    return ptr;
  });
  try {
    return JSON.parse(m.UTF8ToString(m._kit85_check(...texts, run ? 1 : 0)));
  } finally {
    texts.forEach((p) => m._free(p));
  }
}

// TOML to the plain JSON the kit reads: a TOML date or time is no value a
// task holds, so it goes as a string and the kit names it.
async function taskJsonOf(text) {
  const { parseToml } = await import('../editor.js');
  return JSON.stringify(parseToml(text), (k, v) => (typeof v === 'bigint' ? Number(v) : v));
}

function plural(n, one, many = one + 's') {
  return `${n} ${n === 1 ? one : many}`;
}

async function openTask(text, name) {
  const box = $('#check');
  box.replaceChildren();
  task = null;
  $('[data-op="check"]').disabled = true;
  $('[data-op="sharetask"]').disabled = true;
  if (text.length > MAX_TASK_CHARS) {
    say(`${name} is too large to be a task file.`, 'error');
    return;
  }
  let json;
  try {
    json = await taskJsonOf(text);
  } catch (e) {
    say(`${name} is not a task file: ${e.message || e}`, 'error');
    return;
  }
  const probe = kitCheck(json, '', false);
  if (probe.error) {
    say(`${name} is not a task file: ${probe.error}`, 'error');
    return;
  }
  task = { text, name, json };
  const t = probe.task;
  const visible = probe.cases.length;
  say(`Task ${t.title ? `${t.id}: ${t.title}` : t.id} (${t.model === 'kit' ? "the kit's model" : 'the 8085'}): ` +
      `${plural(visible, 'case')} to check${probe.hidden ? `, ${plural(probe.hidden, 'hidden case')} for your teacher` : ''}.`, 'ok');
  $('[data-op="check"]').disabled = false;
  $('[data-op="sharetask"]').disabled = false;
}

function showResult(r) {
  const box = $('#check');
  box.replaceChildren();
  box.dataset.checks = String(++checks);
  if (r.error) {
    box.append(el('p', { class: 'check-sum', 'data-kind': 'error' }, r.error));
    return;
  }
  const failed = r.cases.filter((c) => !c.passed).length;
  let sum;
  if (!r.loaded) sum = 'The program does not assemble: fix it in the Program tab first.';
  else if (!r.cases.length) sum = 'The task has no visible case to check.';
  else if (!failed) sum = `Every visible case passes: ${r.score} of ${r.max} points.`;
  else sum = `${plural(failed, 'case')} of ${r.cases.length} fail${failed === 1 ? 's' : ''}: ${r.score} of ${r.max} points.`;
  box.append(el('p', { class: 'check-sum', 'data-score': r.score, 'data-max': r.max, 'data-kind': r.loaded && !failed ? 'ok' : 'error' }, sum));
  if (!r.loaded) {
    const ul = el('ul', { class: 'check-errors' });
    for (const e of r.errors) ul.append(el('li', {}, e));
    box.append(ul);
  }
  const list = el('ul', { class: 'check-cases', 'aria-label': 'Cases' });
  for (const c of r.cases) {
    const li = el('li', { class: 'check-case', 'data-case': c.name, 'data-passed': c.passed ? '1' : '0' },
      el('span', { class: 'check-mark' }, c.passed ? 'pass' : 'fail'), ' ',
      el('span', { class: 'check-name' }, c.name), ` (${plural(c.points, 'point')})`);
    if (!c.passed && r.loaded) {
      if (c.reason) li.append(el('p', { class: 'check-reason' }, c.reason));
      if (c.diffs.length) {
        const table = el('table', { class: 'check-diffs' },
          el('thead', {}, el('tr', {}, el('th', { scope: 'col' }, ''), el('th', { scope: 'col' }, 'expected'), el('th', { scope: 'col' }, 'found'))));
        const body = el('tbody');
        for (const d of c.diffs) {
          body.append(el('tr', { 'data-what': d.what }, el('th', { scope: 'row' }, d.what),
            el('td', { class: 'check-expected' }, d.expected), el('td', { class: 'check-found' }, d.found)));
        }
        table.append(body);
        li.append(table);
      }
    }
    list.append(li);
  }
  box.append(list);
  if (r.hidden) {
    box.append(el('p', { class: 'check-hidden', 'data-hidden': r.hidden },
      `${plural(r.hidden, 'hidden case')}: not run here; your teacher's grading runs ${r.hidden === 1 ? 'it' : 'them'}.`));
  }
}

function onCheck() {
  if (!task) return;
  showResult(kitCheck(task.json, sourceText()));
}

async function onFileChosen(ev) {
  const file = ev.target.files && ev.target.files[0];
  ev.target.value = '';
  if (!file) return;
  if (file.size > MAX_TASK_CHARS) {
    say(`${file.name} is too large to be a task file.`, 'error');
    return;
  }
  await openTask(await file.text(), file.name);
}

async function onShareTask() {
  if (!task) return;
  let fragment;
  try {
    fragment = await encodeSource(task.text, TASK_PREFIX, 'task');
  } catch (e) {
    say(e instanceof ShareError ? `No link: ${e.message}.` : 'No link could be made.', 'error');
    return;
  }
  const url = location.href.replace(/#.*$/, '') + fragment;
  const row = $('#task-link-row');
  row.hidden = false;
  $('#task-link').value = url;
  try {
    await navigator.clipboard.writeText(url);
    say('The task link is on the clipboard: whoever opens it can check a program against this task.', 'ok');
  } catch (e) {
    say('The task link is below: copy it to pass this task on.', 'ok');
  }
}

async function openLink() {
  if (!location.hash.startsWith(TASK_PREFIX)) return;
  const fragment = location.hash;
  history.replaceState(null, '', location.href.replace(/#.*$/, ''));
  selectTab($('#tab-check'));
  let text;
  try {
    text = await decodeFragment(fragment, TASK_PREFIX, 'task');
  } catch (e) {
    say(`This task link could not be opened: ${e instanceof ShareError ? e.message : 'it is corrupt'}.`, 'error');
    return;
  }
  await openTask(text, 'The task from the link');
}

export function initCheck() {
  pageOps.set('opentask', () => $('#task-file').click());
  pageOps.set('check', onCheck);
  pageOps.set('sharetask', onShareTask);
  $('#task-file').addEventListener('change', onFileChosen);
  window.addEventListener('hashchange', openLink);
  openLink();
}
