// The page's StartUpRes.zip as real unzip readers take it: deflated where
// the browser has CompressionStream('deflate-raw'), stored where it has none
// or one without raw deflate. Python's zipfile and unzip -t accept it, the
// local headers agree with the central directory, the files inside are
// bootpane-cli's unpack's byte for byte, and it is dated when it was made.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { readFileSync, writeFileSync } from 'node:fs';
import { createHash } from 'node:crypto';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import vm from 'node:vm';

import { cliPack, cliUnpack } from './support/cli.mjs';
import { bmp24, readZip } from './support/fixtures.mjs';
import { download, errorText, launch, pageUrl, pickContainer, repoRoot, temporaryFolder } from './support/harness.mjs';

// Gradients, as photos of a screen are: they deflate to a fraction.
const slots = Object.fromEntries([1, 2, 5].map((n) => [n, {
  name: `g${n}.bmp`, bytes: bmp24(160, 96, (x, y) => [(x * n) & 0xff, (y * 2) & 0xff, 0x40]),
}]));

const browserCases = [
  { name: 'deflated by the browser', method: 8, init: () => {} },
  { name: 'stored where the browser has no CompressionStream', method: 0, init: () => { delete window.CompressionStream; } },
  {
    name: 'stored where its CompressionStream knows gzip and deflate only',
    method: 0,
    init: () => {
      const Known = window.CompressionStream;
      window.CompressionStream = class extends Known {
        constructor(format) {
          if (format === 'deflate-raw') throw new TypeError(`Unsupported compression format: '${format}'`);
          super(format);
        }
      };
    },
  },
];

let browser;
before(async () => { browser = await launch(); });
after(async () => { await browser.close(); });

const sha256 = (bytes) => createHash('sha256').update(bytes).digest('hex');

// What python's zipfile makes of the zip: testzip() finds no bad file, and
// each file's SHA-256 as it reads it.
function pythonReads(path) {
  const script = 'import hashlib, json, sys, zipfile\n' +
    'z = zipfile.ZipFile(sys.argv[1])\n' +
    'print(json.dumps({"bad": z.testzip(), "files": {n: hashlib.sha256(z.read(n)).hexdigest() for n in z.namelist()}}))';
  return JSON.parse(execFileSync('python3', ['-c', script, path], { encoding: 'utf8' }));
}

const hasUnzip = (() => { try { execFileSync('sh', ['-c', 'command -v unzip']); return true; } catch { return false; } })();

// The local time a DOS time and date stand for.
const fromDos = ({ time, date }) =>
  new Date((date >> 9) + 1980, ((date >> 5) & 15) - 1, date & 31, time >> 11, (time >> 5) & 63, (time & 31) * 2);

for (const c of browserCases) {
  test(`zip: ${c.name}`, async () => {
    const packed = cliPack(slots);
    assert.equal(packed.status, 0, packed.stderr);
    const expected = cliUnpack(packed.container);
    assert.equal(expected.status, 0, expected.stderr);

    const context = await browser.newContext({ locale: 'en-US', acceptDownloads: true });
    await context.addInitScript(c.init);
    const page = await context.newPage();
    const problems = [];
    page.on('pageerror', (e) => problems.push(e.message));
    await page.goto(pageUrl);
    await page.waitForSelector('body[data-ready]:not([data-busy])');
    await pickContainer(page, { name: 'StartUpRes.dll', bytes: packed.container });
    const started = new Date();
    const zip = await download(page, '[data-role="zip"]');
    const finished = new Date();
    assert.equal(await errorText(page), '');
    assert.equal(zip.name, 'StartUpRes.zip');

    const entries = readZip(zip.bytes);
    assert.deepEqual(entries.map((e) => e.name).sort(), Object.keys(expected.files).sort());
    for (const entry of entries) {
      assert.equal(entry.method, c.method, `${entry.name}: method`);
      if (c.method === 8) assert.ok(entry.stored < entry.bytes.length / 2, `${entry.name}: ${entry.stored} of ${entry.bytes.length} bytes`);
      assert.ok(Buffer.from(entry.bytes).equals(expected.files[entry.name]), `${entry.name} is bootpane-cli's`);
      // Made between the click and the download, to the two seconds DOS keeps.
      const made = fromDos(entry).getTime();
      assert.ok(made >= started.getTime() - 2000 && made <= finished.getTime(), `${entry.name} dated ${fromDos(entry)}`);
    }

    const folder = temporaryFolder();
    try {
      const path = join(folder.path, zip.name);
      writeFileSync(path, zip.bytes);
      const read = pythonReads(path);
      assert.equal(read.bad, null);
      assert.deepEqual(read.files, Object.fromEntries(Object.entries(expected.files).map(([n, b]) => [n, sha256(b)])));
      if (hasUnzip) execFileSync('unzip', ['-tq', path], { encoding: 'utf8' });
    } finally {
      folder.remove();
    }
    assert.deepEqual(problems, []);
    await context.close();
  });
}

// zipDosTime as the page runs it, on the clocks at and beyond the two ends
// of what a DOS date holds.
test('zip: DOS dates from 1980 to 2107, a clock outside them at the nearest end', () => {
  const page = { TextEncoder, Uint8Array, Uint32Array, DataView, ArrayBuffer };
  vm.runInNewContext(readFileSync(join(repoRoot, 'web', 'page', 'zip.js'), 'utf8'), page);
  const dos = (y, mo, d, h, mi, s) => ({ date: ((y - 1980) << 9) | (mo << 5) | d, time: (h << 11) | (mi << 5) | (s >> 1) });
  const rows = [
    ['an ordinary moment', new Date(2026, 11, 18, 3, 4, 5), dos(2026, 12, 18, 3, 4, 5)],
    ['the first DOS moment', new Date(1980, 0, 1, 0, 0, 0), dos(1980, 1, 1, 0, 0, 0)],
    ['a clock before 1980', new Date(1979, 5, 30, 12, 30, 0), dos(1980, 1, 1, 0, 0, 0)],
    ['the last DOS moment', new Date(2107, 11, 31, 23, 59, 59), dos(2107, 12, 31, 23, 59, 58)],
    ['a clock after 2107', new Date(2108, 0, 1, 0, 0, 0), dos(2107, 12, 31, 23, 59, 58)],
  ];
  for (const [name, when, expected] of rows) assert.deepEqual({ ...page.zipDosTime(when) }, expected, name);
});
