// Stages the files of web/ into the built page, smaller, as the page serves
// them (it sits beside the editor's bundler because it runs the same esbuild):
//   - the page's modules, js/boot.js and every module it imports, bundled
//     and minified into one js/boot.js (the editor's bundle, which the page
//     imports when the Program tab first needs it, stays a file of its own);
//     a module of js/ that nothing imports is an entry of its own, and the
//     code that several entries share goes into a chunk beside them;
//   - every other script and every style sheet minified one for one;
//   - the HTML pages without comments and indentation (a <pre>, <textarea>,
//     <script> or <style> is left as written);
//   - every other file copied as it is.
// A file whose staged bytes are already there is not written again, so that
// an unchanged file keeps its time; a staged file whose source has gone is
// removed (the list of what was staged is kept in .staged).
//   node stage.mjs SOURCE_DIR OUT_DIR
//   node stage.mjs --glue FILE        minifies Emscripten's kit85.js in place
// The service worker's file list is written into it afterwards
// (precache.cmake), between markers that minifying keeps.
import { build, transform } from 'esbuild';
import fs from 'node:fs';
import path from 'node:path';

const target = ['es2020'];

function writeIfChanged(file, bytes) {
  const data = typeof bytes === 'string' ? Buffer.from(bytes) : bytes;
  try {
    if (fs.readFileSync(file).equals(data)) return;
  } catch {
    // not there yet
  }
  fs.mkdirSync(path.dirname(file), { recursive: true });
  fs.writeFileSync(file, data);
}

function filesUnder(dir, base = dir) {
  const out = [];
  for (const entry of fs.readdirSync(dir, { withFileTypes: true })) {
    const p = path.join(dir, entry.name);
    if (entry.isDirectory()) out.push(...filesUnder(p, base));
    else out.push(path.relative(base, p).split(path.sep).join('/'));
  }
  return out.sort();
}

// Comments out, and each line's indentation: a newline is as much white
// space to HTML as a newline and spaces, so the page lays out the same.
export function squeezeHtml(html) {
  const keep = /<(pre|textarea|script|style)\b[\s\S]*?<\/\1\s*>/gi;
  let out = '';
  let at = 0;
  const squeeze = (s) => s.replace(/<!--[\s\S]*?-->/g, '').replace(/[ \t]*\n\s*/g, '\n');
  for (const m of html.matchAll(keep)) {
    out += squeeze(html.slice(at, m.index)) + m[0];
    at = m.index + m[0].length;
  }
  return out + squeeze(html.slice(at));
}

async function minify(code, loader) {
  const r = await transform(code, { loader, minify: true, target, legalComments: 'none', logLevel: 'warning' });
  return r.code;
}

// The worker's list block survives minifying: it stands in as a string
// while esbuild works, and goes back between its markers after.
const LIST_BLOCK = /\/\* precache:begin \*\/[\s\S]*?\/\* precache:end \*\//;
async function minifyWorker(code) {
  const block = LIST_BLOCK.exec(code);
  if (!block) throw new Error('sw.js has no /* precache:begin */ ... /* precache:end */ block');
  const stand = '"@@precache-list@@"';
  const small = await minify(code.replace(LIST_BLOCK, stand), 'js');
  if (!small.includes(stand)) throw new Error('sw.js: the list block did not survive minifying');
  return small.replace(stand, () => block[0]);
}

// The page's modules: entries are js/boot.js and whatever js/ holds that
// no other module imports; the editor's bundle is left to load at run time.
async function bundleModules(src, out) {
  const modules = filesUnder(path.join(src, 'js')).filter((f) => f.endsWith('.js')).map((f) => 'js/' + f);
  if (!modules.length) return [];
  const keepEditorOut = {
    name: 'editor-bundle-apart',
    setup(b) {
      b.onResolve({ filter: /(^|\/)editor\.js$/ }, (a) => ({ path: a.path, external: true }));
    },
  };
  const probe = await build({
    entryPoints: [path.join(src, 'js', 'boot.js')],
    bundle: true, write: false, format: 'esm', metafile: true, logLevel: 'silent',
    outdir: path.join(out, 'js'), plugins: [keepEditorOut],
  });
  const reached = new Set(Object.keys(probe.metafile.inputs).map((f) => path.resolve(f)));
  const entries = modules.filter((m) => m === 'js/boot.js' || !reached.has(path.resolve(src, m)));
  const result = await build({
    entryPoints: entries.map((m) => path.join(src, m)),
    outdir: path.join(out, 'js'),
    outbase: path.join(src, 'js'),
    bundle: true,
    splitting: entries.length > 1,
    chunkNames: 'chunk-[hash]',
    format: 'esm',
    minify: true,
    target,
    legalComments: 'none',
    write: false,
    logLevel: 'warning',
    plugins: [keepEditorOut],
  });
  const written = [];
  // js/ of the built page holds the bundle's output and nothing else.
  const outputs = new Set(result.outputFiles.map((f) => path.resolve(f.path)));
  if (fs.existsSync(path.join(out, 'js'))) {
    for (const f of filesUnder(path.join(out, 'js'))) {
      const p = path.resolve(out, 'js', f);
      if (!outputs.has(p) && !outputs.has(p.replace(/\.gz$/, ''))) fs.rmSync(p, { force: true });
    }
  }
  for (const f of result.outputFiles) {
    writeIfChanged(f.path, f.contents);
    written.push(path.relative(out, f.path).split(path.sep).join('/'));
  }
  return written;
}

// The example programs travel inside the menu's index: each entry of
// examples/index.json gets its file's text as `source`, and the files named
// there are not served one by one. One file of them all compresses to two
// thirds of the files apart, and the menu needs one request.
function foldExamples(src) {
  const indexFile = path.join(src, 'examples', 'index.json');
  if (!fs.existsSync(indexFile)) return { folded: new Set(), index: null };
  const list = JSON.parse(fs.readFileSync(indexFile, 'utf8'));
  const folded = new Set();
  for (const ex of list) {
    const file = path.join(src, 'examples', ex.file);
    if (typeof ex.file !== 'string' || !fs.existsSync(file)) throw new Error(`examples/index.json names a missing file: ${ex.file}`);
    ex.source = fs.readFileSync(file, 'utf8');
    folded.add('examples/' + ex.file);
  }
  return { folded, index: Buffer.from(JSON.stringify(list)) };
}

// The simulator's style sheets in one: the sheets index.html links after
// style.css, then the bench's (bench.css, which the bench's view links
// itself when the page is served unbuilt), appended to style.css in that
// order, the cascade's own; index.html then links style.css alone. One
// file compresses better than five and costs one request.
const LINKED_SHEET = /<link rel="stylesheet" href="([a-z-]+\.css)">\s*/g;
function foldSheets(src) {
  const html = fs.readFileSync(path.join(src, 'index.html'), 'utf8');
  const linked = [...html.matchAll(LINKED_SHEET)].map((m) => m[1]);
  if (linked[0] !== 'style.css') return { folded: new Set(), css: null, html: null };
  const parts = [...linked.slice(1), 'bench.css'].filter((f) => fs.existsSync(path.join(src, f)));
  const css = ['style.css', ...parts].map((f) => fs.readFileSync(path.join(src, f), 'utf8')).join('\n');
  const kept = html.replace(LINKED_SHEET, (m, f) => (f === 'style.css' ? m : ''));
  return { folded: new Set(parts), css, html: kept };
}

async function stage(src, out) {
  fs.mkdirSync(out, { recursive: true });
  const staged = await bundleModules(src, out);
  const examples = foldExamples(src);
  const sheets = foldSheets(src);
  for (const f of filesUnder(src)) {
    if (f.startsWith('js/') && f.endsWith('.js')) continue;
    if (examples.folded.has(f) || sheets.folded.has(f)) continue;
    if (sheets.css !== null && (f === 'style.css' || f === 'index.html')) {
      const bytes = f === 'style.css' ? await minify(sheets.css, 'css') : squeezeHtml(sheets.html);
      writeIfChanged(path.join(out, f), bytes);
      staged.push(f);
      continue;
    }
    if (f === 'examples/index.json') {
      writeIfChanged(path.join(out, f), examples.index);
      staged.push(f);
      continue;
    }
    const from = path.join(src, f);
    const to = path.join(out, f);
    const ext = path.extname(f);
    const base = path.basename(f);
    let bytes = fs.readFileSync(from);
    if (ext === '.css') bytes = await minify(bytes.toString('utf8'), 'css');
    else if (ext === '.js' && base !== 'sw.js') bytes = await minify(bytes.toString('utf8'), 'js');
    else if (ext === '.html') bytes = squeezeHtml(bytes.toString('utf8'));
    // The service worker gets its list written in after staging: its
    // minified source goes to .sw-source.js, from which precache.cmake
    // writes sw.js whole; sw.js itself is written only when there is none
    // yet, so that the list sees it.
    if (f === 'sw.js') {
      writeIfChanged(path.join(out, '.sw-source.js'), await minifyWorker(bytes.toString('utf8')));
      if (!fs.existsSync(to)) writeIfChanged(to, bytes);
      staged.push(f);
      continue;
    }
    writeIfChanged(to, bytes);
    staged.push(f);
  }
  const listFile = path.join(out, '.staged');
  const before = fs.existsSync(listFile) ? fs.readFileSync(listFile, 'utf8').split('\n').filter(Boolean) : [];
  const now = new Set(staged);
  for (const f of before) {
    if (now.has(f)) continue;
    fs.rmSync(path.join(out, f), { force: true });
    fs.rmSync(path.join(out, f + '.gz'), { force: true });
  }
  writeIfChanged(listFile, [...now].sort().join('\n') + '\n');
}

const args = process.argv.slice(2);
if (args[0] === '--glue' && args.length === 2) {
  const code = fs.readFileSync(args[1], 'utf8');
  writeIfChanged(args[1], await minify(code, 'js'));
} else if (args.length === 2 && !args[0].startsWith('-')) {
  await stage(path.resolve(args[0]), path.resolve(args[1]));
} else {
  console.error('usage: node stage.mjs SOURCE_DIR OUT_DIR | node stage.mjs --glue FILE');
  process.exit(2);
}
