// Into a folder the user chose (the File System Access API, where the
// browser has it): after an unpack, the folder holds what bootpane-cli
// unpack leaves in a folder that held the same slot files: N.bmp written
// for each picture, removed for each slot without one.
import assert from 'node:assert/strict';
import { createServer } from 'node:http';
import { readFileSync } from 'node:fs';
import { after, before, test } from 'node:test';

import { cliPack, cliUnpack } from './support/cli.mjs';
import { assertSameBytes } from './support/compare.mjs';
import { letterF, noiseBmp } from './support/fixtures.mjs';
import { errorText, idle, launch, openPage, pagePath, pick, pickContainer } from './support/harness.mjs';

let browser, server, url;
before(async () => {
  browser = await launch();
  // The folder lives in the page's origin-private file system, which only a
  // served page has; the picker is the one thing a test cannot click.
  server = createServer((request, response) => response.writeHead(200, { 'content-type': 'text/html' }).end(readFileSync(pagePath)));
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  url = `http://127.0.0.1:${server.address().port}/bootpane.html`;
});
after(async () => { await browser.close(); server.close(); });

const held = Object.fromEntries(Array.from({ length: 8 }, (_, i) => [`${i + 1}.bmp`, letterF(5 + i, 4, 20 * i)]));

test('write into a folder: the unpack\'s files written, the empty slots\' removed', async () => {
  const packed = cliPack({ 1: { name: 'a.bmp', bytes: noiseBmp(31, 7, 1) }, 4: { name: 'b.bmp', bytes: letterF(9, 9) } });
  assert.equal(packed.status, 0, packed.stderr);
  const expected = cliUnpack(packed.container, 'StartUpRes.dll', held);
  assert.equal(expected.status, 0, expected.stderr);

  const { context, page, problems } = await openPage(browser, { url });
  await page.evaluate(async (files) => {
    const root = await navigator.storage.getDirectory();
    const folder = await root.getDirectoryHandle('slots', { create: true });
    for (const [name, data] of Object.entries(files)) {
      const writable = await (await folder.getFileHandle(name, { create: true })).createWritable();
      await writable.write(Uint8Array.from(atob(data), (c) => c.charCodeAt(0)));
      await writable.close();
    }
    window.showDirectoryPicker = async () => folder;
  }, Object.fromEntries(Object.entries(held).map(([name, bytes]) => [name, bytes.toString('base64')])));
  for (const [name, bytes] of Object.entries(held)) await pick(page, Number.parseInt(name, 10), { name, bytes });
  await pickContainer(page, { name: 'StartUpRes.dll', bytes: packed.container });
  await page.click('[data-role="folder"]');
  await idle(page);
  assert.equal(await errorText(page), '');

  const inFolder = await page.evaluate(async () => {
    const folder = await (await navigator.storage.getDirectory()).getDirectoryHandle('slots');
    const files = {};
    for await (const [name, handle] of folder.entries()) {
      const bytes = new Uint8Array(await (await handle.getFile()).arrayBuffer());
      files[name] = btoa(String.fromCharCode(...bytes));
    }
    return files;
  });
  assert.deepEqual(Object.keys(inFolder).sort(), Object.keys(expected.files).sort());
  for (const [name, data] of Object.entries(inFolder)) assertSameBytes(Buffer.from(data, 'base64'), expected.files[name], name);
  assert.deepEqual(problems, []);
  await context.close();
});
