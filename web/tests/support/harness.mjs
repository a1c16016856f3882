// The page in Debian's Chromium, driven by playwright-core: open it, pick
// and drop files, click, and take what it offers for download.
//
// Paths come from the environment where ./dev sets them, else from the
// repository's layout: BOOTPANE_PAGE (build/web/bootpane.html),
// BOOTPANE_CHROMIUM (chromium on PATH).
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { basename, dirname, join, resolve } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { chromium } from 'playwright-core';

export const repoRoot = resolve(dirname(fileURLToPath(import.meta.url)), '..', '..', '..');
export const pagePath = process.env.BOOTPANE_PAGE || join(repoRoot, 'build', 'web', 'bootpane.html');
export const pageUrl = pathToFileURL(pagePath).href;

function chromiumPath() {
  if (process.env.BOOTPANE_CHROMIUM) return process.env.BOOTPANE_CHROMIUM;
  return execFileSync('sh', ['-c', 'command -v chromium'], { encoding: 'utf8' }).trim();
}

// A browser of its own (a fresh profile each time); headless, no GPU, and
// none of the browser's own traffic.
export async function launch() {
  return chromium.launch({
    executablePath: chromiumPath(),
    headless: true,
    args: [
      '--disable-gpu', '--no-first-run', '--disable-background-networking', '--disable-component-update',
      '--disable-sync',
    ],
  });
}

// The page loaded and ready, in English unless `locale` says otherwise.
export async function openPage(browser, { locale = 'en-US', viewport = { width: 1280, height: 800 }, url = pageUrl } = {}) {
  const context = await browser.newContext({ locale, viewport, acceptDownloads: true });
  // Every wait is for a state (the page idle, a download begun); on a busy
  // machine a step at the picture limit can take minutes, so no wait gives
  // up before the whole test's own limit would.
  context.setDefaultTimeout(10 * 60 * 1000);
  const page = await context.newPage();
  const problems = [];
  page.on('pageerror', (e) => problems.push(e.message));
  page.on('console', (m) => { if (m.type() === 'error') problems.push(m.text()); });
  await page.goto(url);
  await page.waitForSelector('body[data-ready]:not([data-busy])');
  return { context, page, problems };
}

export async function idle(page) {
  await page.waitForSelector('body:not([data-busy])');
}

// A file for the page: a path, or { name, bytes }.
function asPayload(file) {
  if (typeof file === 'string') return { name: basename(file), mimeType: 'application/octet-stream', buffer: readFileSync(file) };
  return { name: file.name, mimeType: 'application/octet-stream', buffer: Buffer.from(file.bytes) };
}

// Through the slot's own file input, as the 指定BMP button picks.
// Sets a control of the page (found by its data-role) as a user's typing
// or choosing would, change event included.
export async function setValue(page, role, value) {
  await page.$eval(`[data-role="${role}"]`, (input, v) => {
    input.value = v;
    input.dispatchEvent(new Event('change', { bubbles: true }));
  }, value);
}

export async function pick(page, slot, file) {
  await page.setInputFiles(`input[data-slot="${slot}"]`, asPayload(file));
  await idle(page);
}

export async function pickContainer(page, file) {
  await page.setInputFiles('input[data-role="container"]', asPayload(file));
  await idle(page);
}

// Dropped on `selector` as a drag from the file manager drops them: a
// DataTransfer holding the files, dragenter, dragover, drop.
export async function drop(page, selector, files) {
  const payloads = files.map(asPayload).map((f) => ({ name: f.name, data: f.buffer.toString('base64') }));
  const transfer = await page.evaluateHandle((items) => {
    const dt = new DataTransfer();
    for (const item of items) {
      const bytes = Uint8Array.from(atob(item.data), (c) => c.charCodeAt(0));
      dt.items.add(new File([bytes], item.name));
    }
    return dt;
  }, payloads);
  for (const type of ['dragenter', 'dragover', 'drop']) await page.dispatchEvent(selector, type, { dataTransfer: transfer });
  await idle(page);
}

// Clicks `selector` and returns what the page gives for download:
// { name, bytes }.
export async function download(page, selector) {
  const [offered] = await Promise.all([page.waitForEvent('download'), page.click(selector)]);
  const path = await offered.path();
  const result = { name: offered.suggestedFilename(), bytes: readFileSync(path) };
  await offered.delete();
  return result;
}

// Every download that happens while `action` runs.
export async function downloadsDuring(page, action) {
  const seen = [];
  const listener = (d) => seen.push(d);
  page.on('download', listener);
  await action();
  await idle(page);
  page.off('download', listener);
  return seen;
}

export const labels = (page) => page.$$eval('[data-role="label"]', (all) => all.map((l) => l.textContent));
export const errorText = (page) =>
  page.$eval('[data-role="error"]', (box) => (box.hidden ? '' : box.textContent));

export function temporaryFolder(prefix = 'bootpane-page-') {
  const path = mkdtempSync(join(tmpdir(), prefix));
  return { path, remove: () => rmSync(path, { recursive: true, force: true }) };
}
