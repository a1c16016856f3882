// The page's pack and unpack of eight 800 x 480 pictures, timed inside the
// page by its own user timing once it has loaded, beside bootpane-cli's,
// timed as the processes a user starts. The median of several runs each.
//   node web/bench/page_bench.mjs   (./dev web bench sets the paths)
import { spawnSync } from 'node:child_process';
import { mkdirSync, readFileSync, statSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { gzipSync } from 'node:zlib';

import { cliPath } from '../tests/support/cli.mjs';
import { noiseBmp } from '../tests/support/fixtures.mjs';
import { idle, launch, openPage, pagePath, pick, temporaryFolder } from '../tests/support/harness.mjs';

const RUNS = Number(process.env.BOOTPANE_BENCH_RUNS || 15);
const median = (values) => { const v = [...values].sort((a, b) => a - b); return v[Math.floor(v.length / 2)]; };

const folder = temporaryFolder('bootpane-bench-');
try {
  const slots = join(folder.path, 'slots');
  mkdirSync(slots);
  const files = Array.from({ length: 8 }, (_, k) => ({ name: `${k + 1}.bmp`, bytes: noiseBmp(800, 480, k + 1) }));
  for (const file of files) writeFileSync(join(slots, file.name), file.bytes);

  const processTime = (args) => {
    const times = [];
    for (let r = 0; r < RUNS; r++) {
      const start = process.hrtime.bigint();
      const run = spawnSync(cliPath, args, { cwd: folder.path });
      times.push(Number(process.hrtime.bigint() - start) / 1e6);
      if (run.status !== 0) throw new Error(`bootpane-cli ${args.join(' ')}: ${run.stderr}`);
    }
    return median(times);
  };
  const native = {
    pack: processTime(['pack', '-q', '-o', 'StartUpRes.dll', 'slots']),
    unpack: processTime(['unpack', '-q', 'StartUpRes.dll', '-C', 'slots']),
  };
  const container = readFileSync(join(folder.path, 'StartUpRes.dll'));

  const browser = await launch();
  const { page } = await openPage(browser);
  for (const [k, file] of files.entries()) await pick(page, k + 1, file);
  const lastMeasure = (name) => page.evaluate((n) => performance.getEntriesByName(n).at(-1).duration, name);
  const inPage = { pack: [], unpack: [] };
  for (let r = 0; r < RUNS; r++) {
    await Promise.all([page.waitForEvent('download'), page.click('[data-role="pack"]')]);
    await idle(page);
    inPage.pack.push(await lastMeasure('bootpane pack'));
    await page.setInputFiles('input[data-role="container"]', { name: 'StartUpRes.dll', mimeType: 'application/octet-stream', buffer: container });
    await idle(page);
    inPage.unpack.push(await lastMeasure('bootpane unpack'));
  }
  await browser.close();

  const html = readFileSync(pagePath);
  console.log(`Page: ${statSync(pagePath).size} bytes, ${gzipSync(html, { level: 9 }).length} gzipped`);
  console.log(`Eight 800 x 480 pictures, median of ${RUNS} runs:`);
  console.log('command   page (in Chromium)   bootpane-cli (process)   page / native');
  for (const command of ['pack', 'unpack']) {
    const p = median(inPage[command]), n = native[command];
    console.log(`${command.padEnd(9)} ${`${p.toFixed(1)} ms`.padStart(18)}   ${`${n.toFixed(1)} ms`.padStart(22)}   ${(p / n).toFixed(2).padStart(13)}`);
  }
} finally {
  folder.remove();
}
