// The page alone: from file:// with the network cut off, and from a
// static host, it loads, picks, converts, packs and unpacks without a
// single request leaving it.
import assert from 'node:assert/strict';
import { createServer } from 'node:http';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, test } from 'node:test';

import { corpus } from './support/cli.mjs';
import { letterF } from './support/fixtures.mjs';
import { download, errorText, labels, launch, pageUrl, pagePath, pick, pickContainer } from './support/harness.mjs';

let browser;
before(async () => { browser = await launch(); });
after(async () => { await browser.close(); });

// Loads the page at `url` in a context whose every network request is
// aborted and recorded, works it, and returns what it asked for.
async function workOffline(url) {
  const context = await browser.newContext({ locale: 'en-US', acceptDownloads: true });
  const aborted = [];
  const requested = [];
  await context.route('**/*', (route) => {
    const request = route.request().url();
    if (request === url) return route.continue();
    aborted.push(request);
    return route.abort();
  });
  context.on('request', (request) => requested.push(request.url()));
  const page = await context.newPage();
  const problems = [];
  page.on('pageerror', (e) => problems.push(e.message));
  await page.goto(url);
  if (url.startsWith('file:')) await context.setOffline(true);
  await page.waitForSelector('body[data-ready]:not([data-busy])');
  await pick(page, 1, { name: 'f.bmp', bytes: letterF(40, 30) });
  await pick(page, 2, { name: 'coffee.png', bytes: readFileSync(join(corpus, 'photos', 'coffee.png')) });
  const packed = await download(page, '[data-role="pack"]');
  await pickContainer(page, packed);
  await download(page, '[data-role="zip"]');
  const result = { aborted, requested, problems, error: await errorText(page), labels: await labels(page) };
  await context.close();
  return result;
}

const ownOrInPage = (url, page) => url === page || url.startsWith('data:') || url.startsWith('blob:');

test('from file:// with the network cut off', async () => {
  const run = await workOffline(pageUrl);
  assert.equal(run.error, '');
  assert.deepEqual(run.labels.slice(0, 3), ['1.bmp -> W:40 x H:30', '2.bmp -> W:800 x H:480', '3:不存在']);
  assert.deepEqual(run.aborted, []);
  assert.deepEqual(run.requested.filter((url) => !ownOrInPage(url, pageUrl)), []);
  assert.deepEqual(run.problems, []);
});

test('from a static host, nothing asked of it but the page', async () => {
  const served = [];
  const server = createServer((request, response) => {
    served.push(request.url);
    if (request.url !== '/bootpane.html') {
      response.writeHead(404).end();
      return;
    }
    response.writeHead(200, { 'content-type': 'text/html; charset=utf-8' }).end(readFileSync(pagePath));
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const url = `http://127.0.0.1:${server.address().port}/bootpane.html`;
  try {
    const run = await workOffline(url);
    assert.equal(run.error, '');
    assert.deepEqual(run.aborted, []);
    assert.deepEqual(served, ['/bootpane.html']);
    assert.deepEqual(run.problems, []);
  } finally {
    server.close();
  }
});
