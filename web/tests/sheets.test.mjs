// What the page draws to look at, against bootpane-cli: the test card as a
// slot file, byte for byte with `testcard`; the sheet of a container and
// the dither preview, pixel for pixel with `sheet` and `convert --preview`
// (both PNGs decoded by the browser: PNG encoders differ, their pixels
// must not), and the preview's figures as the command prints them.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';

import { cliDraw, cliPack } from './support/cli.mjs';
import { assertSameBytes } from './support/compare.mjs';
import { ContainerBytes, letterF, noiseBmp, pngRgba } from './support/fixtures.mjs';
import { download, errorText, idle, launch, openPage, pick, pickContainer, setValue } from './support/harness.mjs';

let browser;
before(async () => { browser = await launch(); });
after(async () => { await browser.close(); });

// A container of slots 1 and 2 at 320 x 200, slot 3 at 64 x 48.
const slotFiles = {
  1: { name: 'a.bmp', bytes: letterF(320, 200) },
  2: { name: 'b.bmp', bytes: noiseBmp(320, 200, 2) },
  3: { name: 'c.bmp', bytes: letterF(64, 48, 9) },
};
const packed = cliPack(slotFiles);

// size: typed [width, height], or like: the unpacked container's entry.
const cards = [
  { size: [800, 480], slot: 1 },
  { size: [37, 5], slot: 8 },  // smaller than the layout: squeezed
  { size: [3, 300], slot: 4 },
  { like: 3, slot: 3 },
];

for (const c of cards) {
  const what = c.size ? c.size.join(' x ') : `slot ${c.like}'s entry`;
  test(`test card: ${what} for slot ${c.slot}`, async () => {
    const expected = c.size
      ? cliDraw(['testcard', '--size', c.size.join('x'), '--slot', String(c.slot), '-o', 'card.bmp'], 'card.bmp')
      : cliDraw(['testcard', '--like', `StartUpRes.dll:${c.like}`, '-o', 'card.bmp'], 'card.bmp', { 'StartUpRes.dll': packed.container });
    assert.equal(expected.status, 0, expected.stderr);
    const { context, page, problems } = await openPage(browser);
    if (c.like) {
      await pickContainer(page, { name: 'StartUpRes.dll', bytes: packed.container });
      await page.check('[data-role="size-entry"]');
    } else {
      await page.check('[data-role="size-typed"]');
      await setValue(page, 'width', String(c.size[0]));
      await setValue(page, 'height', String(c.size[1]));
    }
    await page.selectOption('[data-role="testcard-slot"]', String(c.slot));
    await page.click('[data-role="testcard"]');
    await idle(page);
    assert.equal(await errorText(page), '');
    const made = await download(page, `[data-role="slot-download"][data-slot="${c.slot}"]`);
    assert.equal(made.name, `testcard-${c.slot}.bmp`);
    assertSameBytes(made.bytes, expected.bytes, made.name);
    // In its slot like any BMP put in: labelled, and packed as it is.
    const [width, height] = c.size || [64, 48];
    assert.equal(await page.textContent(`[data-role="label"][data-slot="${c.slot}"]`), `${made.name} -> W:${width} x H:${height}`);
    assert.deepEqual(problems, []);
    await context.close();
  });
}

// Where two PNGs' pixels differ, both decoded by the browser: null when
// they are the same, else the sizes or the first pixel that differs.
const pngDifference = (page, a, b) => page.evaluate(async ([a, b]) => {
  const pixels = async (base64) => {
    const bytes = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
    const bitmap = await createImageBitmap(new Blob([bytes], { type: 'image/png' }), { colorSpaceConversion: 'none' });
    const context = new OffscreenCanvas(bitmap.width, bitmap.height).getContext('2d');
    context.drawImage(bitmap, 0, 0);
    return context.getImageData(0, 0, bitmap.width, bitmap.height);
  };
  const [x, y] = [await pixels(a), await pixels(b)];
  if (x.width !== y.width || x.height !== y.height) return `${x.width} x ${x.height} against ${y.width} x ${y.height}`;
  const at = x.data.findIndex((v, k) => v !== y.data[k]);
  return at < 0 ? null : `pixel (${(at >> 2) % x.width}, ${Math.floor((at >> 2) / x.width)}) differs`;
}, [Buffer.from(a).toString('base64'), Buffer.from(b).toString('base64')]);

// A whole container with a slot of another size, unpacked and packed by
// the page; one cut short inside its third entry, and one whose second
// entry claims a size no picture can have, which the unpack refuses: the
// sheet marks both.
const sheets = [
  { what: 'three slots, one of another size', container: packed.container },
  { what: 'the container the page packed', container: packed.container, how: 'pack' },
  { what: 'a file cut short in slot 3', container: new ContainerBytes().header().image(0, 40, 30).absent(1).image(2, 40, 30, 7).cut(4 + 20 + 2400 + 20 + 20 + 100) },
  { what: 'an entry the unpack refuses', refused: 'Slot 2: an image of 3000000 x 2000000 pixels',
    container: new ContainerBytes().header().image(0, 40, 30).entry(2, 3000000, 2000000, 64, 1).words(Array(32).fill(0x1234)).bytes },
];

for (const s of sheets) {
  test(`sheet: ${s.what}`, async () => {
    const expected = cliDraw(['sheet', 'StartUpRes.dll', '-o', 'sheet.png'], 'sheet.png', { 'StartUpRes.dll': s.container });
    assert.equal(expected.status, 0, expected.stderr);
    const { context, page, problems } = await openPage(browser);
    assert.equal(await page.isHidden('[data-role="sheet-show"]'), true, 'no sheet before a container');
    if (s.how === 'pack') {
      for (const [slot, file] of Object.entries(slotFiles)) await pick(page, Number(slot), file);
      await page.click('#pack');
      await idle(page);
    } else {
      await pickContainer(page, { name: 'StartUpRes.dll', bytes: s.container });
      assert.equal((await errorText(page)).includes(s.refused), Boolean(s.refused), await errorText(page));
    }
    await page.click('[data-role="sheet-show"]');
    await idle(page);
    const made = await download(page, '[data-role="sheet-download"]');
    assert.equal(made.name, 'sheet.png');
    assert.equal(await pngDifference(page, made.bytes, expected.bytes), null, s.what);
    assert.deepEqual(problems, []);
    await context.close();
  });
}

// A gradient that bands under plain truncation, and one smaller than the
// blur, which has no figures ("-").
const gradient = { name: 'sky.png', bytes: pngRgba(300, 200, (x, y) => [40 + (x >> 3), 60 + (y >> 2), 120 + ((x + y) >> 3), 255]) };
const tiny = { name: 'tiny.png', bytes: pngRgba(4, 3, (x, y) => [x * 60, y * 80, 200, 255]) };
const previews = [
  { picture: gradient, size: [800, 480], fit: 'cover' },
  { picture: tiny, size: [4, 3], fit: 'stretch' },
];

for (const p of previews) {
  test(`dither preview: ${p.picture.name} at ${p.size.join(' x ')}`, async () => {
    const expected = cliDraw(['convert', p.picture.name, '-o', 'out.bmp', '--size', p.size.join('x'), '--fit', p.fit,
      '--preview', 'preview.png'], 'preview.png', { [p.picture.name]: p.picture.bytes });
    assert.equal(expected.status, 0, expected.stderr);
    const { context, page, problems } = await openPage(browser);
    await page.check('[data-role="size-typed"]');
    await setValue(page, 'width', String(p.size[0]));
    await setValue(page, 'height', String(p.size[1]));
    await page.selectOption('[data-role="fit"]', { cover: '0', contain: '1', stretch: '2' }[p.fit]);
    await pick(page, 2, p.picture);
    await page.click('[data-role="preview-show"]');
    await idle(page);
    assert.equal(await errorText(page), '');
    const made = await download(page, '[data-role="preview-download"]');
    assert.equal(made.name, 'preview.png');
    assert.equal(await pngDifference(page, made.bytes, expected.bytes), null, p.picture.name);
    // "dither none: blurred error 3.52", and the crop's line, in the figures.
    const figures = await page.textContent('[data-role="preview-figures"]');
    const lines = [...expected.stdout.matchAll(/^dither (\w+): blurred error (\S+)$/gm)];
    assert.equal(lines.length, 3, expected.stdout);
    for (const [, dither, error] of lines) {
      assert.ok(figures.includes(`${dither} ${error}`), `"${figures}" gives ${dither} ${error}`);
    }
    const [, crop] = /the crop at (\d+,\d+, \d+ x \d+)/.exec(expected.stdout);
    assert.ok(figures.includes(crop), `"${figures}" gives the crop ${crop}`);
    assert.deepEqual(problems, []);
    await context.close();
  });
}
