// Pictures made into slot files: the page's BMP against bootpane-cli
// convert's from the same picture and settings, byte for byte for PNG
// (every decoder reads a PNG without colour information alike); for JPEG,
// whose decoders may round differently, how close the two are.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, test } from 'node:test';

import { cliConvert, cliPack, corpus } from './support/cli.mjs';
import { assertSameBytes } from './support/compare.mjs';
import { letterF, pngRgba } from './support/fixtures.mjs';
import { download, drop, errorText, idle, launch, openPage, pick, pickContainer, setValue } from './support/harness.mjs';

const photo = (name) => ({ name, bytes: readFileSync(join(corpus, 'photos', name)) });
const FITS = { cover: '0', contain: '1', stretch: '2' };
const DITHERS = { none: '0', ordered: '1', diffusion: '2' };

// Alpha from transparent to opaque across, colours down; a transparent
// corner whose colour must never show.
const translucent = {
  name: 'translucent.png',
  bytes: pngRgba(61, 37, (x, y) => (x < 5 && y < 5 ? [255, 0, 255, 0] : [(y * 7) & 0xff, 255 - ((x * 3) & 0xff), (x * y) & 0xff, Math.min(255, x * 5)])),
};

// size: [width, height]; options as bootpane-cli takes them.
const cases = [
  { picture: photo('coffee.png'), size: [800, 480], fit: 'cover', dither: 'none' },
  { picture: photo('chelsea.png'), size: [800, 480], fit: 'contain', dither: 'ordered', background: '#3366cc' },
  { picture: photo('astronaut.png'), size: [480, 800], fit: 'stretch', dither: 'diffusion' },
  { picture: photo('coffee.png'), size: [160, 96], fit: 'cover', dither: 'diffusion' },
  { picture: photo('chelsea.png'), size: [200, 480], fit: 'stretch', dither: 'none' },
  { picture: translucent, size: [100, 60], fit: 'contain', dither: 'none', background: '#ff8000' },
  { picture: translucent, size: [45, 80], fit: 'cover', dither: 'ordered', background: '#000000' },
  { picture: photo('coffee.png'), size: [801, 479], fit: 'contain', dither: 'none', background: '#ffffff', how: 'drop' },
];

let browser;
before(async () => { browser = await launch(); });
after(async () => { await browser.close(); });

async function chooseSettings(page, c) {
  await page.check('[data-role="size-typed"]');
  await setValue(page, 'width', String(c.size[0]));
  await setValue(page, 'height', String(c.size[1]));
  await page.selectOption('[data-role="fit"]', FITS[c.fit]);
  await page.selectOption('[data-role="dither"]', DITHERS[c.dither]);
  await setValue(page, 'background', c.background || '#000000');
}

const cliOptions = (c) => ['--size', `${c.size[0]}x${c.size[1]}`, '--fit', c.fit, '--dither', c.dither,
  '--background', c.background || '#000000'];

for (const c of cases) {
  const name = `${c.picture.name} to ${c.size.join(' x ')}, ${c.fit}, dither ${c.dither}` +
    (c.background ? ` on ${c.background}` : '') + (c.how === 'drop' ? ', dropped' : '');
  test(`convert: ${name}`, async () => {
    const expected = cliConvert(c.picture, cliOptions(c));
    assert.equal(expected.status, 0, expected.stderr);
    const { context, page, problems } = await openPage(browser);
    await chooseSettings(page, c);
    if (c.how === 'drop') await drop(page, '[data-card="4"] [data-role="thumb"]', [c.picture]);
    else await pick(page, 4, c.picture);
    assert.equal(await errorText(page), '');
    const made = await download(page, '[data-role="slot-download"][data-slot="4"]');
    assertSameBytes(made.bytes, expected.bmp, made.name);
    // The choice is in the view before anything is packed.
    assert.deepEqual(await page.$eval('[data-role="device-view"]', (v) => [v.width, v.height]), c.size);
    assert.deepEqual(problems, []);
    await context.close();
  });
}

test('convert: the size of the loaded container\'s entry', async () => {
  const packed = cliPack({ 3: { name: 'small.bmp', bytes: letterF(320, 200) } });
  assert.equal(packed.status, 0, packed.stderr);
  const picture = photo('chelsea.png');
  const expected = cliConvert(picture, ['--like', 'StartUpRes.dll:3', '--fit', 'cover'], { 'StartUpRes.dll': packed.container });
  assert.equal(expected.status, 0, expected.stderr);
  const { context, page } = await openPage(browser);
  await pickContainer(page, { name: 'StartUpRes.dll', bytes: packed.container });
  await page.click('[data-role="label"][data-slot="3"]');
  assert.equal(await page.isChecked('[data-role="size-entry"]'), true);
  await pick(page, 3, picture);
  const made = await download(page, '[data-role="slot-download"][data-slot="3"]');
  assertSameBytes(made.bytes, expected.bmp, made.name);
  await context.close();
});

// A JPEG is decoded by the browser's libjpeg-turbo, not Qt's: how far apart
// the two slot files are, pixel by pixel.
test('convert: a JPEG, as close as the two decoders allow', async (t) => {
  const c = { picture: photo('rocket.jpg'), size: [800, 480], fit: 'cover', dither: 'none' };
  const expected = cliConvert(c.picture, cliOptions(c));
  assert.equal(expected.status, 0, expected.stderr);
  const { context, page } = await openPage(browser);
  await chooseSettings(page, c);
  await pick(page, 1, c.picture);
  const made = await download(page, '[data-role="slot-download"][data-slot="1"]');
  assert.equal(made.bytes.length, expected.bmp.length);
  assertSameBytes(made.bytes.subarray(0, 54), expected.bmp.subarray(0, 54), 'the BMP headers');
  let differing = 0, largest = 0, total = 0;
  for (let at = 54; at < made.bytes.length; at++) {
    const d = Math.abs(made.bytes[at] - expected.bmp[at]);
    if (d > 0) differing++;
    largest = Math.max(largest, d);
    total += d;
  }
  const channels = made.bytes.length - 54;
  t.diagnostic(`rocket.jpg: ${differing} of ${channels} channel values differ, by at most ${largest}, ` +
    `${(total / channels).toFixed(4)} on average`);
  // Device levels are 8 (4 for green) apart: a decoder's rounding moves a
  // value one level at most, and only where it sits on a level's edge.
  assert.ok(largest <= 8, `largest difference ${largest}`);
  await context.close();
});

// Settings changed while the made slot is shown remake it at once, so the
// view shows the choice before anything is packed; a change of dither alone
// remakes it from the sized picture the page still holds.
test('convert: settings changed after the picture went in', async () => {
  const picture = photo('chelsea.png');
  const { context, page } = await openPage(browser);
  await pick(page, 2, picture);
  for (const c of [
    { size: [800, 480], fit: 'cover', dither: 'diffusion' },
    { size: [800, 480], fit: 'contain', dither: 'diffusion', background: '#204080' },
    { size: [320, 240], fit: 'contain', dither: 'ordered', background: '#204080' },
  ]) {
    await chooseSettings(page, c);
    await idle(page);
    const expected = cliConvert(picture, cliOptions(c));
    assert.equal(expected.status, 0, expected.stderr);
    const made = await download(page, '[data-role="slot-download"][data-slot="2"]');
    assertSameBytes(made.bytes, expected.bmp, `${made.name} (${c.fit}, ${c.dither})`);
    assert.deepEqual(await page.$eval('[data-role="device-view"]', (v) => [v.width, v.height]), c.size);
  }
  await context.close();
});
