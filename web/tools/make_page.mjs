// Makes the one page: web/page/index.html with its style, the core's
// module (emscripten's output, the WebAssembly inside it) and the page's
// scripts put in place, so that the file works alone: from file://, a USB
// stick or any static host.
//   node web/tools/make_page.mjs MODULE.js OUT.html
import { readFileSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

const [modulePath, outPath] = process.argv.slice(2);
if (!modulePath || !outPath) {
  console.error('usage: node web/tools/make_page.mjs MODULE.js OUT.html');
  process.exit(2);
}
const pageDir = join(dirname(fileURLToPath(import.meta.url)), '..', 'page');
const read = (path) => readFileSync(path, 'utf8');

// Inside a <script> element nothing may close it early.
const asScript = (text) => text.replace(/<\/(script)/gi, '<\\/$1').replace(/<!--/g, '<\\!--');

const scripts = ['texts.js', 'zip.js', 'app.js'].map((name) => read(join(pageDir, name))).join('\n');
const html = read(join(pageDir, 'index.html'))
  .replace('/*STYLE*/', () => read(join(pageDir, 'style.css')))
  .replace('/*CORE*/', () => asScript(read(modulePath)))
  .replace('/*APP*/', () => asScript(scripts));
writeFileSync(outPath, html);
