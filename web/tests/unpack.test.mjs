// Unpack: each slot file the page offers against what bootpane-cli unpack
// writes from the same container into a folder that held the same slot
// files, byte for byte; the files it removes are the slots the page empties;
// the labels are bootpane-cli's slot lines; the zip holds the same files.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';

import { cliPack, cliUnpack } from './support/cli.mjs';
import { assertSameBytes } from './support/compare.mjs';
import { ContainerBytes, letterF, noiseBmp, zipFiles } from './support/fixtures.mjs';
import { download, drop, errorText, labels, launch, openPage, pick, pickContainer } from './support/harness.mjs';

// What every slot held before the unpack: N.bmp, small and of its own.
const held = Object.fromEntries(Array.from({ length: 8 }, (_, i) => [`${i + 1}.bmp`, letterF(4 + i, 3, 40 * i)]));

const packed = (slots) => {
  const run = cliPack(slots);
  assert.equal(run.status, 0, run.stderr);
  return run.container;
};
const eight = Object.fromEntries(Array.from({ length: 8 }, (_, k) => [k + 1, { name: `p${k}.bmp`, bytes: noiseBmp(800, 480, 11 + k) }]));
const mixed = { 1: { name: 'f.bmp', bytes: letterF(7, 5) }, 2: { name: 'n.bmp', bytes: noiseBmp(3, 9, 2) } };
const threeImages = () => new ContainerBytes().header().image(0, 2, 1, 10).image(1, 1, 1, 0xf800).image(2, 5, 3, 0x1234, 0x3333);

const cases = [
  { name: 'eight pictures of the device\'s size, as the pack wrote them', container: () => packed(eight) },
  { name: 'slots 1 and 4 only: the other slot files are removed', container: () => packed({ 1: mixed[1], 4: mixed[2] }) },
  { name: 'a file that ends after entry 2: slots 4 to 8 left as they were', container: () => threeImages().bytes },
  { name: 'the file header alone', container: () => new ContainerBytes().header().bytes },
  { name: 'fewer words than pixels: the rest white', container: () => new ContainerBytes().header().entry(1, 3, 2, 4, 1).words([0xf800, 0x07e0]).bytes },
  { name: 'the file ends inside the words, on a word', container: () => new ContainerBytes().header().entry(1, 4, 4, 32, 1).words([1, 2, 3]).bytes },
  { name: 'words past the last row', container: () => new ContainerBytes().header().entry(1, 1, 2, 8, 1).words([0xf800, 0x07e0, 0x001f, 0xffff]).absent(1).bytes },
  {
    name: 'width 5, height 0 and dataSize 10: a 0-byte 6.bmp',
    container: () => { const b = new ContainerBytes().header(); for (let i = 0; i < 5; i++) b.absent(i); return b.entry(2, 5, 0, 10, 1).words([1, 2, 3, 4, 5]).absent(6).absent(7).bytes; },
  },
  { name: 'an odd dataSize leaves its last byte to the next header', container: () => new ContainerBytes().header().entry(1, 2, 1, 5, 1).words([0x1111, 0x2222]).image(1, 1, 1, 0xabcd).bytes },
  {
    name: 'whatever entryCount says and whatever follows the eighth entry',
    container: () => { const b = new ContainerBytes().header(3); for (let i = 0; i < 8; i++) b.image(i, 1 + i, 2, i * 99); return b.words([1, 2, 3]).bytes; },
  },
  { name: 'a container dropped onto the unpack button', container: () => packed(mixed), how: 'drop' },
];

let browser;
before(async () => { browser = await launch(); });
after(async () => { await browser.close(); });

for (const c of cases) {
  test(`unpack: ${c.name}`, async () => {
    const container = c.container();
    const expected = cliUnpack(container, 'StartUpRes.dll', held);
    assert.equal(expected.status, 0, expected.stderr);

    const { context, page, problems } = await openPage(browser);
    for (const [name, bytes] of Object.entries(held)) await pick(page, Number.parseInt(name, 10), { name, bytes });
    const labelsBefore = await labels(page);
    const file = { name: 'StartUpRes.dll', bytes: container };
    if (c.how === 'drop') await drop(page, '#unpack', [file]);
    else await pickContainer(page, file);
    assert.equal(await errorText(page), '');

    const labelsAfter = await labels(page);
    for (let n = 1; n <= 8; n++) {
      const name = `${n}.bmp`;
      const offered = await page.$(`[data-role="slot-download"][data-slot="${n}"]:not([hidden])`);
      assert.equal(Boolean(offered), name in expected.files, `slot ${n} offers a file exactly when bootpane-cli leaves ${name}`);
      if (offered) {
        const got = await download(page, `[data-role="slot-download"][data-slot="${n}"]`);
        assert.equal(got.name, name);
        assertSameBytes(got.bytes, expected.files[name], name);
      }
      const reached = !/^no entry/.test(expected.lines[n]);
      assert.equal(labelsAfter[n - 1], reached ? expected.lines[n] : labelsBefore[n - 1], `label ${n}`);
    }
    const zip = await download(page, '[data-role="zip"]');
    const zipped = zipFiles(zip.bytes);
    assert.deepEqual(Object.keys(zipped).sort(), Object.keys(expected.files).sort());
    for (const [name, bytes] of Object.entries(zipped)) assertSameBytes(bytes, expected.files[name], `${zip.name}: ${name}`);
    assert.deepEqual(problems, []);
    await context.close();
  });
}
