// The page in a hand: every control a finger takes at least 44 x 44 CSS
// pixels, every text at least 4.5:1 on what it stands on, thumbnails that
// are named buttons, Tab in the window's order, several photos in one pick,
// the share sheet where the browser has one; measured on the rendered page
// (getBoundingClientRect, computed colours). Screenshots at 360 x 640,
// 390 x 844 and 1280 x 800, in Chinese and English, into
// build/web/screenshots/.
import assert from 'node:assert/strict';
import { mkdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, test } from 'node:test';

import { cliConvert, cliPack, corpus } from './support/cli.mjs';
import { assertSameBytes } from './support/compare.mjs';
import { ContainerBytes, letterF, noiseBmp } from './support/fixtures.mjs';
import { download, errorText, idle, labels, launch, openPage, pick, pickContainer, repoRoot } from './support/harness.mjs';

const shots = join(repoRoot, 'build', 'web', 'screenshots');
const photo = (name) => ({ name, bytes: readFileSync(join(corpus, 'photos', name)) });
const phone = { width: 390, height: 844 };

let browser;
before(async () => { browser = await launch(); mkdirSync(shots, { recursive: true }); });
after(async () => { await browser.close(); });

// A page as a user leaves it: a container unpacked, a photo and BMPs in
// their slots, one slot empty, the settings open, a slot in the view.
async function used(page) {
  const container = cliPack({ 1: { name: 'a.bmp', bytes: letterF(800, 480) }, 2: { name: 'b.bmp', bytes: noiseBmp(320, 240, 3) } });
  await pickContainer(page, { name: 'StartUpRes.dll', bytes: container.container });
  await pick(page, 3, photo('rocket.jpg'));
  await pick(page, 5, { name: 'letter.bmp', bytes: letterF(800, 480) });
  if (!(await page.$eval('[data-role="convert"]', (d) => d.open))) await page.click('[data-role="convert"] summary');
  await page.click('[data-role="label"][data-slot="1"]');
  await idle(page);
  assert.equal(await errorText(page), '');
}

// Every control in sight that a finger takes, with its size: buttons,
// links, fields, the settings' summary, and the label of each radio button
// and file input (the label is what is tapped).
const targets = (page) => page.evaluate(() => {
  const all = [...document.querySelectorAll('button, a[href], select, summary, input, label')];
  const taken = all.filter((e) => {
    if (e.matches('input[type="radio"], input[type="file"]')) return false;
    if (e.matches('label')) return Boolean(e.querySelector('input[type="radio"], input[type="file"]'));
    return true;
  });
  return taken.filter((e) => e.checkVisibility()).map((e) => {
    const r = e.getBoundingClientRect();
    const name = `${e.tagName.toLowerCase()}${e.dataset.role ? `[${e.dataset.role}]` : ''}${e.id ? `#${e.id}` : ''} "${e.textContent.trim().slice(0, 20)}"`;
    return { name, width: r.width, height: r.height };
  });
});

// Each text in sight against the first opaque background behind it
// (WCAG's contrast of relative luminances).
const contrasts = (page) => page.evaluate(() => {
  const rgb = (value) => value.match(/[\d.]+/g).map(Number);
  const luminance = ([r, g, b]) => {
    const linear = (c) => { c /= 255; return c <= 0.03928 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4; };
    return 0.2126 * linear(r) + 0.7152 * linear(g) + 0.0722 * linear(b);
  };
  const background = (element) => {
    for (let e = element; e; e = e.parentElement) {
      const [r, g, b, a = 1] = rgb(getComputedStyle(e).backgroundColor);
      if (a > 0) return [r, g, b];
    }
    return [255, 255, 255];
  };
  const found = [];
  const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
  for (let node = walker.nextNode(); node; node = walker.nextNode()) {
    const element = node.parentElement;
    if (!node.textContent.trim() || !element.checkVisibility() || element.closest('script, template, [disabled]')) continue;
    if (element.getBoundingClientRect().width === 0) continue;
    const colour = rgb(getComputedStyle(element).color);
    const [lighter, darker] = [luminance(colour), luminance(background(element))].sort((a, b) => b - a);
    found.push({ text: node.textContent.trim().slice(0, 30), ratio: (lighter + 0.05) / (darker + 0.05) });
  }
  return found;
});

test('phone: every tap target at least 44 x 44, every text at least 4.5:1', async () => {
  for (const locale of ['zh-CN', 'en-US']) {
    const { context, page, problems } = await openPage(browser, { locale, viewport: phone });
    await used(page);
    // An unpack that ends early marks slots, and says so.
    await pickContainer(page, { name: 'StartUpRes.dll', bytes: new ContainerBytes().header().image(0, 2, 2, 7).bytes });
    const measured = await targets(page);
    assert.ok(measured.length > 30, `${measured.length} controls measured`);
    const small = measured.filter((t) => !(t.width >= 44 && t.height >= 44)).map((t) => `${t.name} is ${t.width} x ${t.height}`);
    assert.deepEqual(small, [], `${locale}: controls smaller than 44 x 44`);
    const texts = await contrasts(page);
    assert.ok(texts.some((t) => /点击或拖入图片|Tap or drop/.test(t.text)), 'the empty-slot hint is measured');
    assert.ok(texts.some((t) => /^(下载|Download) /.test(t.text)), 'a download link is measured');
    const faint = texts.filter((t) => !(t.ratio >= 4.5)).map((t) => `"${t.text}" at ${t.ratio.toFixed(2)}:1`);
    assert.deepEqual(faint, [], `${locale}: texts below 4.5:1`);
    assert.deepEqual(problems, []);
    await context.close();
  }
});

test('a thumbnail that holds a picture is a button named for its slot and file', async () => {
  const { context, page } = await openPage(browser, { locale: 'zh-CN', viewport: phone });
  await used(page);
  for (const [n, name] of [[1, '1.bmp'], [2, '2.bmp'], [3, 'rocket.bmp'], [5, 'letter.bmp']]) {
    const thumb = page.getByRole('button', { name: `显示槽位 ${n}：${name}`, exact: true });
    assert.equal(await thumb.count(), 1, `slot ${n}'s thumbnail`);
    await thumb.click();
    await idle(page);
    assert.equal(await page.textContent('[data-role="view-title"]'), `槽位 ${n}：${name}`);
  }
  // An empty one is the button that picks a file, and says so.
  assert.equal(await page.getByRole('button', { name: '点击或拖入图片' }).count(), 4);
  await context.close();
});

// The window's ten buttons in its own order, each slot's label after its
// button on the page, where a label is a button too.
test('Tab walks the slots and the commands in the window\'s order', async () => {
  const expected = [];
  for (const stop of [1, 'pack', 2, 'unpack', 5, 6, 3, 7, 4, 8]) {
    if (typeof stop === 'number') expected.push(`pick ${stop}`, `label ${stop}`);
    else expected.push(stop);
  }
  for (const viewport of [phone, { width: 1280, height: 800 }]) {
    const { context, page } = await openPage(browser, { locale: 'zh-CN', viewport });
    await pick(page, 2, { name: 'b.bmp', bytes: letterF(4, 4) });  // a slot with a thumbnail and a download
    await page.evaluate(() => document.activeElement.blur());
    const walked = [];
    for (let k = 0; k < expected.length; k++) {
      await page.keyboard.press('Tab');
      walked.push(await page.evaluate(() => {
        const e = document.activeElement;
        if (e.dataset.slot && e.type === 'file') return `pick ${e.dataset.slot}`;
        if (e.dataset.role === 'label') return `label ${e.dataset.slot}`;
        if (e.dataset.role === 'container') return 'unpack';
        return e.dataset.role || e.tagName;
      }));
    }
    assert.deepEqual(walked, expected, `${viewport.width} x ${viewport.height}`);
    // Enter on the focused label shows its slot, as the window's keys do.
    await page.focus('[data-role="label"][data-slot="2"]');
    await page.keyboard.press('Enter');
    await idle(page);
    assert.equal(await page.textContent('[data-role="view-title"]'), '槽位 2：b.bmp');
    await context.close();
  }
});

// Several photos picked at once fill the slot picked and the ones after it,
// each made as bootpane-cli convert makes it; those past slot 8 are left.
test('one pick of several photos fills that slot onwards', async () => {
  const names = ['coffee.png', 'chelsea.png', 'rocket.jpg'];
  const { context, page, problems } = await openPage(browser, { viewport: phone });
  await page.setInputFiles('input[data-slot="7"]', names.map((name) => ({ name, mimeType: 'application/octet-stream', buffer: photo(name).bytes })));
  await idle(page);
  assert.equal(await errorText(page), '');
  const shown = await labels(page);
  assert.deepEqual(shown.slice(0, 6), ['1', '2', '3', '4', '5', '6']);
  assert.deepEqual(shown.slice(6), ['coffee.bmp -> W:800 x H:480', 'chelsea.bmp -> W:800 x H:480']);
  for (const [n, name] of [[7, 'coffee.png'], [8, 'chelsea.png']]) {
    const expected = cliConvert(photo(name), ['--size', '800x480']);
    assert.equal(expected.status, 0, expected.stderr);
    const got = await download(page, `[data-role="slot-download"][data-slot="${n}"]`);
    assertSameBytes(got.bytes, expected.bmp, `slot ${n} from ${name}`);
  }
  assert.deepEqual(problems, []);
  await context.close();
});

// The share sheet (Web Share with files) where the browser can hand files
// on. Debian's Chromium has none: the button stays hidden. A browser that
// has one is stood in for by the page's navigator as such a browser gives
// it, recording what it is handed.
test('the share sheet: hidden without Web Share, the packed file handed to it with', async () => {
  const slotFile = { name: 'a.bmp', bytes: letterF(5, 3) };
  const expected = cliPack({ 1: slotFile });
  const without = await openPage(browser, { viewport: phone });
  assert.equal(await without.page.evaluate(() => typeof navigator.canShare), 'undefined');
  await pick(without.page, 1, slotFile);
  await download(without.page, '[data-role="pack"]');
  assert.equal(await without.page.isVisible('[data-role="share"]'), false);
  await without.context.close();

  for (const canShare of [true, false]) {
    const context = await browser.newContext({ viewport: phone, acceptDownloads: true });
    await context.addInitScript((can) => {
      window.shared = [];
      navigator.canShare = (data) => can && Array.isArray(data.files) && data.files.length > 0;
      navigator.share = async (data) => {
        for (const file of data.files) window.shared.push({ name: file.name, bytes: [...new Uint8Array(await file.arrayBuffer())] });
      };
    }, canShare);
    const page = await context.newPage();
    await page.goto((await import('./support/harness.mjs')).pageUrl);
    await page.waitForSelector('body[data-ready]:not([data-busy])');
    await pick(page, 1, slotFile);
    assert.equal(await page.isVisible('[data-role="share"]'), false, 'nothing to share before a pack');
    await download(page, '[data-role="pack"]');
    assert.equal(await page.isVisible('[data-role="share"]'), canShare, `canShare ${canShare}`);
    if (canShare) {
      await page.click('[data-role="share"]');
      await page.waitForFunction(() => window.shared.length > 0);
      const shared = await page.evaluate(() => window.shared);
      assert.deepEqual(shared.map((f) => f.name), ['StartUpRes.dll']);
      assertSameBytes(Buffer.from(shared[0].bytes), expected.container, 'the file shared');
      const b = await page.$eval('[data-role="share"]', (e) => e.getBoundingClientRect());
      assert.ok(b.width >= 44 && b.height >= 44);
    }
    await context.close();
  }
});

test('screenshots at 360 x 640, 390 x 844 and 1280 x 800, in Chinese and English', async () => {
  for (const viewport of [{ width: 360, height: 640 }, phone, { width: 1280, height: 800 }]) {
    for (const locale of ['zh-CN', 'en-US']) {
      const { context, page, problems } = await openPage(browser, { locale, viewport });
      await page.click('[data-role="pack"]');
      await page.waitForSelector('[data-role="empty-pack"][open]');
      await page.screenshot({ path: join(shots, `hand-${viewport.width}x${viewport.height}-${locale}-question.png`) });
      await page.keyboard.press('Escape');
      await idle(page);
      await used(page);
      await pickContainer(page, { name: 'StartUpRes.dll', bytes: new ContainerBytes().header().image(0, 2, 2, 7).image(1, 3, 2, 9).bytes });
      assert.ok(await page.evaluate(() => document.documentElement.scrollWidth <= window.innerWidth), 'no sideways scrolling');
      await page.screenshot({ path: join(shots, `hand-${viewport.width}x${viewport.height}-${locale}.png`), fullPage: true });
      await page.click('[data-role="pack"]');
      await idle(page);
      await page.screenshot({ path: join(shots, `hand-${viewport.width}x${viewport.height}-${locale}-packed.png`) });
      assert.deepEqual(problems, []);
      await context.close();
    }
  }
});
