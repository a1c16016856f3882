// The window's layout and texts, and the page on a phone: screenshots at
// 390 x 844 and 1280 x 800 into build/web/screenshots/ (and into docs/
// when BOOTPANE_DOCS_SCREENSHOTS is set), the panel's controls where the
// window has them, cards a thumb can hit, and both languages.
import assert from 'node:assert/strict';
import { copyFileSync, mkdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, test } from 'node:test';

import { cliPack, corpus } from './support/cli.mjs';
import { letterF, noiseBmp } from './support/fixtures.mjs';
import { errorText, idle, launch, openPage, pick, pickContainer, repoRoot } from './support/harness.mjs';

const shots = join(repoRoot, 'build', 'web', 'screenshots');
const photo = (name) => ({ name, bytes: readFileSync(join(corpus, 'photos', name)) });

let browser;
before(async () => { browser = await launch(); mkdirSync(shots, { recursive: true }); });
after(async () => { await browser.close(); });

// Slots as a user fills them: four photos made into the device's size, two
// BMPs (one of another size), two empty, one of them clicked.
async function fill(page) {
  for (const [slot, name] of [[1, 'coffee.png'], [2, 'chelsea.png'], [3, 'astronaut.png'], [4, 'rocket.jpg']]) {
    await pick(page, slot, photo(name));
  }
  await pick(page, 5, { name: 'letter.bmp', bytes: letterF(800, 480) });
  await pick(page, 6, { name: 'small.bmp', bytes: noiseBmp(320, 240, 6) });
  await page.click('[data-role="label"][data-slot="7"]');
  await idle(page);
  await page.click('[data-role="label"][data-slot="1"]');
  await idle(page);
  assert.equal(await errorText(page), '');
}

// A container unpacked, a test card into slot 8, the container's sheet, a
// photo into slot 3 and its dither preview, through the real controls and
// file inputs.
async function sheetAndCard(page) {
  const packed = cliPack({ 1: { name: 'a.bmp', bytes: letterF(800, 480) }, 2: { name: 'b.bmp', bytes: noiseBmp(320, 240, 3) } });
  assert.equal(packed.status, 0, packed.stderr);
  await pickContainer(page, { name: 'StartUpRes.dll', bytes: packed.container });
  if (!(await page.$eval('[data-role="convert"]', (d) => d.open))) await page.click('[data-role="convert"] summary');
  await page.selectOption('[data-role="testcard-slot"]', '8');
  await page.click('[data-role="testcard"]');
  await idle(page);
  await page.click('[data-role="sheet-show"]');
  await idle(page);
  await pick(page, 3, photo('rocket.jpg'));
  await page.click('[data-role="preview-show"]');
  await idle(page);
  assert.equal(await errorText(page), '');
}

// forDocs: the README shows it.
async function screenshot(page, name, forDocs = true) {
  const path = join(shots, `${name}.png`);
  await page.screenshot({ path, fullPage: true });
  if (forDocs && process.env.BOOTPANE_DOCS_SCREENSHOTS) copyFileSync(path, join(repoRoot, 'docs', `web-${name}.png`));
}

const box = (page, selector) => page.$eval(selector, (e) => { const r = e.getBoundingClientRect(); return { x: r.x, y: r.y, width: r.width, height: r.height }; });

test('desktop: the panel as the window lays it out', async () => {
  const { context, page, problems } = await openPage(browser, { locale: 'zh-CN', viewport: { width: 1280, height: 800 } });
  const panel = await box(page, '[data-role="panel"]');
  const at = async (selector) => { const b = await box(page, selector); return [b.x - panel.x, b.y - panel.y, b.width, b.height]; };
  // Positions and sizes of the window's controls (left, top, width, height).
  const buttons = [[8, 8], [72, 8], [136, 8], [200, 8], [8, 40], [72, 40], [136, 40], [200, 40]];
  for (let n = 1; n <= 8; n++) {
    assert.deepEqual(await at(`[data-card="${n}"] .pick`), [...buttons[n - 1], 60, 25], `指定BMP${n}`);
    const label = await at(`[data-role="label"][data-slot="${n}"]`);
    assert.deepEqual(label.slice(0, 2), [n <= 4 ? 280 : 432, 8 + 16 * ((n - 1) % 4)], `label ${n}`);
  }
  assert.deepEqual(await at('#pack'), [584, 8, 121, 25]);
  assert.deepEqual(await at('#unpack'), [584, 40, 121, 25]);
  await fill(page);
  await screenshot(page, 'desktop');
  await sheetAndCard(page);
  await screenshot(page, 'desktop-sheet', false);
  assert.deepEqual(problems, []);
  await context.close();
});

// A long name: the label keeps its size part whole inside its column and
// shortens the name; its text and tooltip stay whole.
test('desktop: a long label keeps its size and stays in its column', async () => {
  const { context, page, problems } = await openPage(browser, { locale: 'zh-CN', viewport: { width: 1280, height: 800 } });
  const name = '__a_picture_whose_name_runs_on_and_on_and_on__.bmp';
  for (const slot of [1, 5]) await pick(page, slot, { name, bytes: letterF(800, 480) });
  const panel = await box(page, '[data-role="panel"]');
  const pack = await box(page, '#pack');
  const column2 = await box(page, '[data-role="label"][data-slot="5"]');
  for (const [slot, end] of [[1, column2.x], [5, pack.x]]) {
    const label = `[data-role="label"][data-slot="${slot}"]`;
    assert.equal(await page.textContent(label), `${name} -> W:800 x H:480`);
    assert.equal(await page.$eval(label, (e) => e.title.split('\n')[0]), `${name} -> W:800 x H:480`);
    const whole = await box(page, label);
    const size = await box(page, `${label} .label-size`);
    assert.ok(whole.x + whole.width < end, `label ${slot} ends at ${whole.x + whole.width - panel.x}, before ${end - panel.x}`);
    assert.ok(size.x + size.width <= whole.x + whole.width + 0.5, `label ${slot}'s size part shows whole`);
    assert.ok(await page.$eval(`${label} .label-name`, (e) => e.scrollWidth > e.clientWidth), `label ${slot}'s name is cut`);
    // Cut in its middle, as the window cuts it: the start and the end with
    // the extension both shown, and what is shown fits.
    const shown = await page.$eval(`${label} .label-name`, (e) => e.dataset.elided || '');
    const [head, tail] = shown.split('…');
    assert.ok(head.length >= 1 && name.startsWith(head), `label ${slot} shows "${shown}": the name's start`);
    assert.ok(tail !== undefined && tail.endsWith('.bmp') && name.endsWith(tail), `label ${slot} shows "${shown}": the name's end`);
    assert.ok(await page.$eval(`${label} .label-name`, (e) => {
      const context = document.createElement('canvas').getContext('2d');
      context.font = getComputedStyle(e).font;
      return context.measureText(e.dataset.elided).width <= e.clientWidth;
    }), `label ${slot}'s shortened name fits`);
  }
  assert.deepEqual(problems, []);
  await context.close();
});

test('phone: cards a thumb can hit, nothing wider than the screen', async () => {
  const { context, page, problems } = await openPage(browser, {
    locale: 'zh-CN', viewport: { width: 390, height: 844 },
  });
  await fill(page);
  assert.ok(await page.evaluate(() => document.documentElement.scrollWidth <= window.innerWidth), 'no sideways scrolling');
  // Each size part stands on one line, however the name before it wraps.
  for (let n = 1; n <= 6; n++) {
    const lines = await page.$eval(`[data-role="label"][data-slot="${n}"] .label-size`,
      (e) => e.getBoundingClientRect().height / parseFloat(getComputedStyle(e).lineHeight));
    assert.ok(lines < 1.5, `slot ${n}'s size part takes ${lines.toFixed(2)} lines`);
  }
  for (let n = 1; n <= 8; n++) {
    for (const part of ['.pick', '[data-role="thumb"]']) {
      const b = await box(page, `[data-card="${n}"] ${part}`);
      assert.ok(b.width >= 44 && b.height >= 44, `slot ${n} ${part}: ${b.width} x ${b.height}`);
    }
  }
  for (const command of ['#pack', '#unpack']) {
    const b = await box(page, command);
    assert.ok(b.width >= 44 && b.height >= 44, `${command}: ${b.width} x ${b.height}`);
  }
  await screenshot(page, 'phone');
  await sheetAndCard(page);
  assert.ok(await page.evaluate(() => document.documentElement.scrollWidth <= window.innerWidth), 'no sideways scrolling with the sheet');
  await screenshot(page, 'phone-sheet', false);
  assert.deepEqual(problems, []);
  await context.close();
});

test('the window\'s Chinese texts, English for other browsers, and the switch', async () => {
  const texts = (page) => page.evaluate(() => ({
    picks: [...document.querySelectorAll('.pick span')].map((s) => s.textContent),
    pack: document.querySelector('#pack').textContent,
    unpack: document.querySelector('#unpack span').textContent,
    labelHint: document.querySelector('[data-role="label"]').title.split('\n').pop(),
    lang: document.documentElement.lang,
  }));
  const chinese = {
    picks: Array.from({ length: 8 }, (_, i) => `指定BMP${i + 1}`), pack: '合成 StartUpRes', unpack: '分解 StartUpRes',
    labelHint: '点击:显示此bmp文件', lang: 'zh-CN',
  };
  const zh = await openPage(browser, { locale: 'zh-CN' });
  assert.deepEqual(await texts(zh.page), chinese);
  await zh.context.close();

  const en = await openPage(browser, { locale: 'en-US' });
  const english = await texts(en.page);
  assert.equal(english.lang, 'en');
  assert.notDeepEqual(english.picks, chinese.picks);
  await en.page.click('[data-role="language"]');
  assert.deepEqual(await texts(en.page), chinese);
  // The labels are the window's in either language.
  await en.page.click('[data-role="label"][data-slot="3"]');
  await idle(en.page);
  assert.equal(await en.page.textContent('[data-role="label"][data-slot="3"]'), '3:不存在');
  await en.context.close();
});
