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

// What slot n shows of an unpack that did not reach it, or null.
const keptMark = (page, n) => page.$eval(`[data-card="${n}"] [data-role="kept"]`, (e) => (e.hidden ? null : e.textContent));
const message = (page) => page.textContent('[data-role="message"]');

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
      // A slot the file ended before says so, in bootpane-cli's words.
      assert.equal(await keptMark(page, n), reached ? null : expected.lines[n], `slot ${n}'s mark`);
    }
    const left = Object.keys(expected.lines).filter((n) => /^no entry/.test(expected.lines[n])).map(Number);
    const slots = left.length === 1 ? `slot ${left[0]}` : `slots ${left[0]} to ${left.at(-1)}`;
    assert.equal(await message(page), left.length === 0 ? 'StartUpRes.dll has been unpacked'
      : `StartUpRes.dll has been unpacked; ${slots}: no entry in the file, left as it was`);
    const zip = await download(page, '[data-role="zip"]');
    const zipped = zipFiles(zip.bytes);
    assert.deepEqual(Object.keys(zipped).sort(), Object.keys(expected.files).sort());
    for (const [name, bytes] of Object.entries(zipped)) assertSameBytes(bytes, expected.files[name], `${zip.name}: ${name}`);
    assert.deepEqual(problems, []);
    await context.close();
  });
}

// A container cut inside slot 1 after a whole one: slot 1 is the cut
// entry's, and slots 2 to 8, still the first container's pictures, say that
// they were left as they were, on the slot and in the result line, in
// Chinese as bootpane-cli says it; the next whole unpack takes the marks away.
test('unpack: a container cut inside slot 1, after a whole one, in Chinese', async () => {
  const whole = packed(eight);
  const cut = new ContainerBytes().header().entry(1, 4, 4, 32, 1).words([1, 2, 3]).bytes;
  const expected = cliUnpack(cut, 'StartUpRes.dll', {}, { language: 'zh' });
  assert.equal(expected.status, 0, expected.stderr);
  const { context, page, problems } = await openPage(browser, { locale: 'zh-CN', viewport: { width: 390, height: 844 } });
  await pickContainer(page, { name: 'StartUpRes.dll', bytes: whole });
  const before = await labels(page);
  await pickContainer(page, { name: 'StartUpRes.dll', bytes: cut });
  assert.equal(await errorText(page), '');
  const after = await labels(page);
  assert.equal(after[0], '1.bmp -> W:4 x H:4');
  assert.equal(await keptMark(page, 1), null);
  for (let n = 2; n <= 8; n++) {
    assert.equal(expected.lines[n], '文件中没有这一项，保持原样', `bootpane-cli's line for slot ${n}`);
    assert.equal(await keptMark(page, n), expected.lines[n], `slot ${n}'s mark`);
    assert.equal(after[n - 1], before[n - 1], `label ${n}`);
    assert.ok(await page.isVisible(`[data-card="${n}"] [data-role="kept"]`), `slot ${n}'s mark is in sight`);
  }
  assert.equal(await message(page), 'StartUpRes.dll文件分解完成；槽位 2 到 8：文件中没有这一项，保持原样');
  const kept = await download(page, '[data-role="slot-download"][data-slot="5"]');
  assertSameBytes(kept.bytes, cliUnpack(whole).files['5.bmp'], '5.bmp, left as it was');
  // A file picked into a slot is no longer what the unpack left there.
  await pick(page, 4, { name: 'new.bmp', bytes: letterF(6, 2) });
  assert.equal(await keptMark(page, 4), null, 'slot 4 after a pick');
  assert.equal(await keptMark(page, 3), '文件中没有这一项，保持原样', 'slot 3 after slot 4\'s pick');
  await pickContainer(page, { name: 'StartUpRes.dll', bytes: whole });
  for (let n = 1; n <= 8; n++) assert.equal(await keptMark(page, n), null, `slot ${n}'s mark after a whole unpack`);
  assert.equal(await message(page), 'StartUpRes.dll文件分解完成');
  assert.deepEqual(problems, []);
  await context.close();
});

// 分解 takes a container whatever its name: a browser that renamed a
// download, or a file without a suffix, through the input and dropped.
test('unpack: a container under any name', async () => {
  const container = packed(mixed);
  const expected = cliUnpack(container);
  const accept = await (async () => {
    const { context, page } = await openPage(browser);
    const value = await page.getAttribute('input[data-role="container"]', 'accept');
    await context.close();
    return value;
  })();
  assert.ok(accept === null || accept === '', `the file dialog shows every file (accept="${accept}")`);
  for (const [how, name] of [['pick', 'StartUpRes (1).dll.download'], ['pick', 'StartUpRes'], ['drop', 'startupres.bin']]) {
    const { context, page, problems } = await openPage(browser);
    const file = { name, bytes: container };
    if (how === 'drop') await drop(page, '#unpack', [file]);
    else await pickContainer(page, file);
    assert.equal(await errorText(page), '', `${how} ${name}`);
    const got = await download(page, '[data-role="slot-download"][data-slot="2"]');
    assertSameBytes(got.bytes, expected.files['2.bmp'], `2.bmp from ${name}`);
    assert.deepEqual(problems, []);
    await context.close();
  }
});
