// Failures: the page says what bootpane-cli says, naming the slot and the
// file, in English and in Chinese, and a pack or unpack that fails changes
// no slot and offers nothing.
import assert from 'node:assert/strict';
import { readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, test } from 'node:test';

import { cliPack, cliUnpack, corpus, failureOf } from './support/cli.mjs';
import { assertSameBytes } from './support/compare.mjs';
import { bmp24, ContainerBytes, letterF } from './support/fixtures.mjs';
import { downloadsDuring, download, errorText, idle, labels, launch, openPage, pick, pickContainer, setValue } from './support/harness.mjs';

// A PNG of one red pixel, for the browser to decode.
const png1x1 = Buffer.from('89504e470d0a1a0a0000000d4948445200000001000000010802000000907753de0000000c49444154789c63f8cfc0000003010100c9fe92ef0000000049454e44ae426082', 'hex');

const held = Object.fromEntries(Array.from({ length: 8 }, (_, i) => [i + 1, { name: `${i + 1}.bmp`, bytes: letterF(3 + i, 2, 30 * i) }]));

// A BMP whose header claims `width` x `height`, with no pixels behind it.
function claiming(width, height) {
  const bytes = bmp24(1, 1, () => [0, 0, 0]);
  bytes.writeInt32LE(width, 18);
  bytes.writeInt32LE(height, 22);
  return bytes;
}

const packCases = [
  { name: 'a slot file that is no BMP', slot: 3, file: { name: 'bad.bmp', bytes: Buffer.from('this is not a picture, only text') } },
  { name: 'a slot file of 5 bytes', slot: 5, file: { name: 'short.bmp', bytes: Buffer.from('BM123') } },
  // bootpane-cli keeps the size refusal English on a Chinese line; the
  // page's Chinese is its own (zh).
  {
    name: 'a picture beyond the limit', slot: 6, file: { name: 'huge.bmp', bytes: claiming(100000, 100000) },
    zh: 'huge.bmp：槽位 6：无法容纳 100000 x 100000 像素的图片（至多 67108864 个像素）',
  },
  {
    name: 'a row beyond the limit', slot: 8, file: { name: 'wide.bmp', bytes: claiming(1 << 26, 1) },
    zh: 'wide.bmp：槽位 8：无法容纳 67108864 x 1 像素的图片（每行至多 67108863 个像素）',
  },
];

const entries = (n) => { const b = new ContainerBytes().header(); for (let i = 0; i < n; i++) b.image(i, 2, 2, i); return b; };
const unpackCases = [
  { name: 'a file shorter than its header', container: Buffer.from([8, 0, 0]) },
  { name: 'a file cut inside entry 4\'s header', container: entries(4).cut(4 + 3 * 28 + 11) },
  { name: 'a present entry of width 0 with a word', container: new ContainerBytes().header().image(0, 1, 1).entry(2, 0, 3, 2, 1).word(9).bytes },
  { name: 'a single byte where a word should be', container: new ContainerBytes().header().entry(1, 3, 1, 6, 1).word(7).byte(1).bytes },
  {
    name: 'an entry too large to hold', container: new ContainerBytes().header().image(0, 1, 1).absent(1).entry(1, 100000, 100000, 0, 1).bytes,
    zh: 'StartUpRes.dll：槽位 3：无法容纳 100000 x 100000 像素的图片（至多 67108864 个像素）',
  },
  {
    name: 'an entry of negative width', container: new ContainerBytes().header().entry(1, -4, 2, 0, 1).bytes,
    zh: 'StartUpRes.dll：槽位 1：尺寸为负，-4 x 2',
  },
  // Files of other kinds picked by mistake, each long enough to pass for
  // entries: told for what they are, as bootpane-cli tells them.
  ...[
    ['a PNG picture', Buffer.from('89504e470d0a1a0a0000000d49484452', 'hex')],
    ['a ZIP archive', Buffer.from('504b030414000000', 'hex')],
    ['a JPEG picture', Buffer.from('ffd8ffe000104a464946', 'hex')],
    ['a gzip file', Buffer.from('1f8b080000000000', 'hex')],
    ['a Windows program file', Buffer.from('4d5a90000300000004000000ffff0000', 'hex')],
  ].map(([kind, start]) => ({ name: kind, container: Buffer.concat([start, Buffer.alloc(400)]) })),
];

let browser;
before(async () => { browser = await launch(); });
after(async () => { await browser.close(); });

// The page with every slot holding a small file of its own.
async function filledPage(locale = 'en-US') {
  const opened = await openPage(browser, { locale });
  for (const [slot, file] of Object.entries(held)) await pick(opened.page, slot, file);
  return opened;
}

async function slotState(page) {
  const offered = await page.$$eval('[data-role="slot-download"]', (all) => all.map((a) => (a.hidden ? null : a.download)));
  return { labels: await labels(page), offered };
}

for (const c of packCases) {
  test(`pack fails: ${c.name}`, async () => {
    const expected = cliPack({ ...held, [c.slot]: c.file });
    assert.notEqual(expected.status, 0);
    const { context, page } = await filledPage();
    // Picking it is the window's ShowSlot, which fails as the pack will.
    await pick(page, c.slot, c.file);
    assert.equal(await errorText(page), failureOf(expected));
    const state = await slotState(page);
    const seen = await downloadsDuring(page, () => page.click('[data-role="pack"]'));
    assert.equal(await errorText(page), failureOf(expected));
    assert.equal(seen.length, 0, 'nothing is downloaded');
    assert.deepEqual(await slotState(page), state);
    await context.close();
  });
}

for (const c of unpackCases) {
  test(`unpack fails: ${c.name}`, async () => {
    const expected = cliUnpack(c.container);
    assert.notEqual(expected.status, 0);
    const { context, page } = await filledPage();
    const state = await slotState(page);
    const seen = await downloadsDuring(page, () => pickContainer(page, { name: 'StartUpRes.dll', bytes: c.container }));
    assert.equal(await errorText(page), failureOf(expected));
    assert.equal(seen.length, 0, 'nothing is downloaded');
    assert.deepEqual(await slotState(page), state);
    const kept = await download(page, '[data-role="slot-download"][data-slot="4"]');
    assertSameBytes(kept.bytes, held[4].bytes, 'slot 4 after the failed unpack');
    await context.close();
  });
}

// The same failures on a Chinese page: bootpane-cli's Chinese line, word for
// word, or the page's own where bootpane-cli keeps the core's English; and
// no text of the core's English left in it (the file's name aside).
const english = /[A-Za-z]{3,}/g;
const withoutNames = (text, names) => names.reduce((rest, name) => rest.split(name).join(''), text);

test('in Chinese: every failure of the pack and the unpack', async (t) => {
  for (const c of packCases) {
    await t.test(`pack: ${c.name}`, async () => {
      const expected = c.zh ?? failureOf(cliPack({ ...held, [c.slot]: c.file }, { language: 'zh' }));
      const { context, page } = await filledPage('zh-CN');
      await pick(page, c.slot, c.file);
      assert.equal(await errorText(page), expected);
      await page.click('[data-role="pack"]');
      await idle(page);
      assert.equal(await errorText(page), expected);
      assert.deepEqual(withoutNames(expected, [c.file.name]).match(english), null, `"${expected}" holds no English`);
      await context.close();
    });
  }
  for (const c of unpackCases) {
    await t.test(`unpack: ${c.name}`, async () => {
      const expected = c.zh ?? failureOf(cliUnpack(c.container, 'StartUpRes.dll', {}, { language: 'zh' }));
      const { context, page } = await filledPage('zh-CN');
      await pickContainer(page, { name: 'StartUpRes.dll', bytes: c.container });
      assert.equal(await errorText(page), expected);
      assert.deepEqual(withoutNames(expected, ['StartUpRes.dll', 'ZIP', 'PNG', 'JPEG', 'Windows', 'gzip']).match(english), null,
        `"${expected}" holds no English`);
      await context.close();
    });
  }
});

// The page's own size checks, before the core is asked, in both languages.
test('a typed size beyond the limit, in both languages', async () => {
  const cases = [
    { locale: 'en-US', width: 100000, height: 100000, text: 'slot 1: bootpane.png: An image of 100000 x 100000 pixels cannot be held (at most 67108864 pixels)' },
    { locale: 'zh-CN', width: 100000, height: 100000, text: '槽位 1：bootpane.png：无法容纳 100000 x 100000 像素的图片（至多 67108864 个像素）' },
    { locale: 'zh-CN', width: 67108864, height: 1, text: '槽位 1：bootpane.png：无法容纳 67108864 x 1 像素的图片（每行至多 67108863 个像素）' },
  ];
  for (const c of cases) {
    const { context, page } = await openPage(browser, { locale: c.locale });
    await setValue(page, 'width', String(c.width));
    await setValue(page, 'height', String(c.height));
    await pick(page, 1, { name: 'bootpane.png', bytes: png1x1 });
    assert.equal(await errorText(page), c.text, `${c.locale} ${c.width} x ${c.height}`);
    await context.close();
  }
});

// The suite's bad and questionable files, each in slot 2: refused with
// bootpane-cli's text, or packed to its bytes where it reads them.
for (const folder of ['b', 'q']) {
  test(`the BMP suite's ${folder}/ files in slot 2`, async (t) => {
    const names = readdirSync(join(corpus, 'bmpsuite', folder)).filter((name) => name.endsWith('.bmp')).sort();
    const { context, page } = await openPage(browser);
    for (const name of names) {
      await t.test(name, async () => {
        const file = { name, bytes: readFileSync(join(corpus, 'bmpsuite', folder, name)) };
        const expected = cliPack({ 2: file });
        await pick(page, 2, file);
        if (expected.status !== 0) {
          assert.equal(await errorText(page), failureOf(expected));
          const seen = await downloadsDuring(page, () => page.click('[data-role="pack"]'));
          assert.equal(seen.length, 0);
          assert.equal(await errorText(page), failureOf(expected));
        } else {
          assert.equal(await errorText(page), '');
          const packed = await download(page, '[data-role="pack"]');
          assertSameBytes(packed.bytes, expected.container, `StartUpRes.dll from ${name}`);
        }
      });
    }
    await context.close();
  });
}
