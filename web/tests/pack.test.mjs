// Pack: the page's StartUpRes.dll against bootpane-cli pack's, byte for
// byte, from the same slot files; and each slot label as bootpane-cli
// prints it.
import assert from 'node:assert/strict';
import { readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, test } from 'node:test';

import { cli, cliPack, corpus, folderWith } from './support/cli.mjs';
import { assertSameBytes } from './support/compare.mjs';
import { letterF, noiseBmp } from './support/fixtures.mjs';
import { download, downloadsDuring, drop, idle, labels, launch, openPage, pick } from './support/harness.mjs';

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
  { name: 'no slot at all, the question answered "pack it all the same" by keys', slots: {} },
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

const question = '[data-role="empty-pack"]';

// After a click on 合成 without a slot file: the question open, or (a page
// that packs without asking) what the pack said.
async function askedOrPacked(page) {
  await page.waitForFunction(() => document.querySelector('[data-role="empty-pack"]')?.open
    || document.querySelector('[data-role="message"]').textContent !== '');
  assert.ok(await page.$eval(question, (d) => d.open), 'the page asks before it packs no slot file');
}

// 合成 on a page without a slot file, by keys: Tab to 合成, Enter; the
// question opens, Tab moves from "do not pack" to "pack it all the same",
// Enter takes it; the download that follows.
async function packEmptyByKeys(page) {
  await page.focus('[data-role="pack"]');
  await page.keyboard.press('Enter');
  await askedOrPacked(page);
  await page.keyboard.press('Tab');
  assert.equal(await page.evaluate(() => document.activeElement.dataset.role), 'empty-pack-yes');
  const [offered] = await Promise.all([page.waitForEvent('download'), page.keyboard.press('Enter')]);
  const bytes = readFileSync(await offered.path());
  await idle(page);
  return { name: offered.suggestedFilename(), bytes };
}

for (const c of cases) {
  test(`pack: ${c.name}`, async () => {
    const expected = cliPack(c.slots);
    assert.equal(expected.status, 0, expected.stderr);
    const { context, page, problems } = await openPage(browser);
    for (const [slot, file] of Object.entries(c.slots)) {
      if (c.how === 'drop') await drop(page, `[data-card="${slot}"] [data-role="thumb"]`, [file]);
      else await pick(page, slot, file);
    }
    const packed = Object.keys(c.slots).length > 0 ? await download(page, '[data-role="pack"]') : await packEmptyByKeys(page);
    assert.equal(packed.name, 'StartUpRes.dll');
    assertSameBytes(packed.bytes, expected.container, 'StartUpRes.dll');
    assert.deepEqual(await labels(page), Array.from({ length: 8 }, (_, i) => expected.lines[i + 1]));
    assert.deepEqual(problems, []);
    await context.close();
  });
}

// bootpane-cli refuses a pack of no slot file, as a mistyped folder would
// blank the device; the page asks first, "do not pack" the answer Enter
// and Escape give, and then writes nothing, at a phone's size and a
// computer's.
test('pack of no slot file: asked first, Enter and Escape write nothing', async () => {
  const empty = folderWith({});
  const refused = cli(['pack', '-o', 'StartUpRes.dll', '.'], empty.path);
  empty.remove();
  assert.equal(refused.status, 1);
  assert.match(refused.stderr, /holds none of the slot files/);
  for (const viewport of [{ width: 390, height: 844 }, { width: 1280, height: 800 }]) {
    for (const [locale, key, declined] of [['zh-CN', 'Enter', '未合成：没有任何槽位文件'], ['en-US', 'Escape', 'Not packed: no slot holds a file']]) {
      const { context, page, problems } = await openPage(browser, { locale, viewport });
      const seen = await downloadsDuring(page, async () => {
        await page.click('[data-role="pack"]');
        await askedOrPacked(page);
        assert.equal(await page.evaluate(() => document.activeElement.dataset.role), 'empty-pack-no', 'the safe answer has the focus');
        const buttons = await page.$$eval(`${question} button`, (all) => all.map((b) => { const r = b.getBoundingClientRect(); return [r.width, r.height]; }));
        for (const [width, height] of buttons) assert.ok(width >= 44 && height >= 44, `an answer of ${width} x ${height}`);
        await page.keyboard.press(key);
      });
      assert.equal(seen.length, 0, `${key}: nothing is downloaded`);
      assert.equal(await page.$eval(question, (d) => d.open), false);
      assert.equal(await page.textContent('[data-role="message"]'), declined);
      assert.equal(await page.$eval('[data-role="pack-download"]', (a) => a.hidden), true);
      assert.deepEqual(problems, []);
      await context.close();
    }
  }
});

