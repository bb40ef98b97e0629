// Bundles the program editor (src/editor.js and the packages it imports) into one minified ES module of the page, with the licence texts
// of the bundled packages in a file beside it.
//   node build.mjs OUTFILE [--metafile FILE]
// The build of the page runs this (platform/web/web.cmake); the packages
// come from package-lock.json through `npm ci` (scripts/setup.sh).
import { build } from 'esbuild';
import { fileURLToPath } from 'node:url';
import path from 'node:path';
import fs from 'node:fs';

const here = path.dirname(fileURLToPath(import.meta.url));
const args = process.argv.slice(2);
const outfile = args[0] && path.resolve(args[0]);
if (!outfile || args[0].startsWith('-')) {
  console.error('usage: node build.mjs OUTFILE [--metafile FILE]');
  process.exit(2);
}
const metaAt = args.indexOf('--metafile');
const metafileOut = metaAt >= 0 ? args[metaAt + 1] : null;
const licenceName = path.basename(outfile).replace(/\.js$/, '') + '.licenses.txt';

const result = await build({
  entryPoints: [path.join(here, 'src', 'editor.js')],
  outfile,
  bundle: true,
  format: 'esm',
  minify: true,
  target: ['es2020'],
  legalComments: 'none',
  banner: { js: `/* Kit85's program editor, with the TOML reader it carries (MIT licence: ${licenceName}) */` },
  metafile: true,
  logLevel: 'warning',
  absWorkingDir: here,
});

// Every package with code in the bundle, and its licence text.
const packages = new Map();
for (const input of Object.keys(result.metafile.outputs[path.relative(here, outfile)]?.inputs ?? result.metafile.inputs)) {
  const m = /^(.*node_modules\/(@[^/]+\/[^/]+|[^/]+))\//.exec(input);
  if (m && !packages.has(m[2])) packages.set(m[2], path.join(here, m[1]));
}
let licences = "Licences of the packages bundled into Kit85's program editor.\n";
for (const [name, dir] of [...packages].sort()) {
  const version = JSON.parse(fs.readFileSync(path.join(dir, 'package.json'), 'utf8')).version;
  const file = fs.readdirSync(dir).find((f) => /^licen[cs]e/i.test(f));
  if (!file) throw new Error(`${name} has no licence file`);
  licences += `\n==== ${name} ${version} ====\n\n` + fs.readFileSync(path.join(dir, file), 'utf8').trim() + '\n';
}
fs.writeFileSync(path.join(path.dirname(outfile), licenceName), licences);
if (metafileOut) fs.writeFileSync(metafileOut, JSON.stringify(result.metafile));
