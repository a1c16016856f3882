// The page's memory bound: pictures at the core's limit (2^26 pixels, the
// 8192 x 8192 here) go through with no more than two of them held at once,
// which is all the module's memory (MAXIMUM_MEMORY) allows; a picture
// beyond the limit is refused before any memory is taken.
import assert from 'node:assert/strict';
import { createHash } from 'node:crypto';
import { after, before, test } from 'node:test';

import { cliUnpack, failureOf } from './support/cli.mjs';
import { ContainerBytes, pngRgba } from './support/fixtures.mjs';
import { download, errorText, idle, labels, launch, openPage, pick, pickContainer } from './support/harness.mjs';

const SIDE = 8192;  // SIDE * SIDE = 2^26
const digest = (bytes) => createHash('sha256').update(bytes).digest('hex');

let browser;
before(async () => { browser = await launch(); });
after(async () => { await browser.close(); });

// Three pictures at the limit one after another, then a picture at the
// limit made into a slot at the limit while the last of them is shown: each
// step lets go of what it no longer needs before it takes memory, or the
// module's memory runs out ("Out of memory").
test('three pictures at the limit unpacked, then one made while one is shown', { timeout: 900000 }, async () => {
  // dataSize 0: no words, so every pixel is white, from a file of a few bytes.
  const b = new ContainerBytes().header();
  for (let i = 0; i < 3; i++) b.entry((i % 2) + 1, SIDE, SIDE, 0, 1);
  b.image(3, 1, 1, 0xf800);
  for (let i = 4; i < 8; i++) b.absent(i);
  const container = b.bytes;
  const expected = cliUnpack(container);
  assert.equal(expected.status, 0, expected.stderr);
  const { context, page } = await openPage(browser);
  await pickContainer(page, { name: 'StartUpRes.dll', bytes: container });
  assert.equal(await errorText(page), '');
  assert.deepEqual((await labels(page)).slice(0, 4), [1, 2, 3, 4].map((n) => expected.lines[n]));
  const third = await download(page, '[data-role="slot-download"][data-slot="3"]');
  assert.equal(digest(third.bytes), digest(expected.files['3.bmp']));
  await page.click('[data-role="label"][data-slot="3"]');
  await idle(page);

  await page.check('[data-role="size-typed"]');
  for (const [role, value] of [['width', SIDE], ['height', SIDE]]) {
    await page.$eval(`[data-role="${role}"]`, (input, v) => { input.value = v; input.dispatchEvent(new Event('change')); }, String(value));
  }
  // One colour with half its alpha: the decoded, sized and device pictures
  // are each 2^26 pixels.
  await pick(page, 5, { name: 'limit.png', bytes: pngRgba(SIDE, SIDE, () => [200, 100, 50, 128]) });
  assert.equal(await errorText(page), '');
  assert.equal((await labels(page))[4], `limit.bmp -> W:${SIDE} x H:${SIDE}`);
  await context.close();
});

test('unpack: one pixel row more is refused, nothing taken', async () => {
  const container = new ContainerBytes().header().entry(1, SIDE, SIDE + 1, 0, 1).bytes;
  const expected = cliUnpack(container);
  assert.notEqual(expected.status, 0);
  const { context, page } = await openPage(browser);
  await pickContainer(page, { name: 'StartUpRes.dll', bytes: container });
  assert.equal(await errorText(page), failureOf(expected));
  await context.close();
});
