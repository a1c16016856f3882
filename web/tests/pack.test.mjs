// Pack: the page's StartUpRes.dll against bootpane-cli pack's, byte for
// byte, from the same slot files; and each slot label as bootpane-cli
// prints it.
import assert from 'node:assert/strict';
import { readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, test } from 'node:test';

import { cliPack, corpus } from './support/cli.mjs';
import { assertSameBytes } from './support/compare.mjs';
import { letterF, noiseBmp } from './support/fixtures.mjs';
import { download, drop, labels, launch, openPage, pick } from './support/harness.mjs';

const good = join(corpus, 'bmpsuite', 'g');
const suite = readdirSync(good).filter((name) => name.endsWith('.bmp')).sort();
const fromSuite = (names) => Object.fromEntries(names.map((name, k) => [k + 1, { name, bytes: readFileSync(join(good, name)) }]));
const groupsOfEight = Array.from({ length: Math.ceil(suite.length / 8) }, (_, g) => suite.slice(g * 8, g * 8 + 8));

const eightOfTheDevice = Object.fromEntries(
  Array.from({ length: 8 }, (_, k) => [k + 1, { name: `boot${k + 1}.bmp`, bytes: noiseBmp(800, 480, k + 1) }]));

// slots: { N: { name, bytes } }; how: 'pick' through the inputs, 'drop' onto the slots.
const cases = [
  { name: "eight slots of the device's size", slots: eightOfTheDevice },
  { name: 'slots 1 and 4 only: the others absent', slots: { 1: { name: 'a.bmp', bytes: letterF(2, 2) }, 4: { name: 'b.bmp', bytes: letterF(3, 1) } } },
  { name: 'no slot at all', slots: {} },
  {
    name: 'odd widths, rows padded in the files',
    slots: {
      1: { name: 'one.bmp', bytes: letterF(1, 1) }, 2: { name: 'three.bmp', bytes: letterF(3, 2) },
      3: { name: 'five.bmp', bytes: noiseBmp(5, 3, 9) }, 5: { name: 'seven.bmp', bytes: noiseBmp(7, 1, 3) },
      8: { name: 'thirteen.bmp', bytes: letterF(13, 6) },
    },
  },
  { name: 'a 0-byte slot file: a picture of 0 x 0', slots: { 2: { name: 'zero.bmp', bytes: Buffer.alloc(0) }, 3: { name: 'f.bmp', bytes: letterF(5, 6) } } },
  { name: 'files dropped onto the slots', slots: { 3: { name: 'f.bmp', bytes: letterF(10, 12) }, 7: { name: 'n.bmp', bytes: noiseBmp(33, 17, 7) } }, how: 'drop' },
  ...groupsOfEight.map((names) => ({ name: `the BMP suite's good files: ${names.join(', ')}`, slots: fromSuite(names) })),
];

let browser;
before(async () => { browser = await launch(); });
after(async () => { await browser.close(); });

for (const c of cases) {
  test(`pack: ${c.name}`, async () => {
    const expected = cliPack(c.slots);
    assert.equal(expected.status, 0, expected.stderr);
    const { context, page, problems } = await openPage(browser);
    for (const [slot, file] of Object.entries(c.slots)) {
      if (c.how === 'drop') await drop(page, `[data-card="${slot}"] [data-role="thumb"]`, [file]);
      else await pick(page, slot, file);
    }
    const packed = await download(page, '[data-role="pack"]');
    assert.equal(packed.name, 'StartUpRes.dll');
    assertSameBytes(packed.bytes, expected.container, 'StartUpRes.dll');
    assert.deepEqual(await labels(page), Array.from({ length: 8 }, (_, i) => expected.lines[i + 1]));
    assert.deepEqual(problems, []);
    await context.close();
  });
}
