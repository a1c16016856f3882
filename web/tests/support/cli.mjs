// bootpane-cli, the reference for what the page writes: its path from
// BOOTPANE_CLI (./dev passes build/debug/cli/bootpane-cli).
import { spawnSync } from 'node:child_process';
import { existsSync, mkdirSync, readFileSync, readdirSync, writeFileSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { repoRoot, temporaryFolder } from './harness.mjs';

export const cliPath = process.env.BOOTPANE_CLI || join(repoRoot, 'build', 'debug', 'cli', 'bootpane-cli');
if (!existsSync(cliPath)) throw new Error(`bootpane-cli not found at ${cliPath} (set BOOTPANE_CLI)`);

// Runs bootpane-cli in `cwd`; what it printed and how it ended.
// In English whatever the machine's locale: the lines are compared as
// English; `language` 'zh' runs it under zh_CN.UTF-8 (a locale of the
// tests' own, see chineseLocale).
export function cli(args, cwd, { language = 'en' } = {}) {
  const env = { ...process.env, LC_ALL: 'C.UTF-8' };
  delete env.LANGUAGE;
  if (language === 'zh') Object.assign(env, { LC_ALL: 'zh_CN.UTF-8', LOCPATH: chineseLocale() });
  const run = spawnSync(cliPath, args, { cwd, encoding: 'utf8', env });
  return { status: run.status, stdout: run.stdout, stderr: run.stderr };
}

// zh_CN.UTF-8 made once by localedef into a folder of the tests' own
// (LOCPATH), so that no locale need be installed on the machine.
let localeFolder = null;
function chineseLocale() {
  if (localeFolder) return localeFolder;
  const folder = temporaryFolder('bootpane-locale-');
  const made = spawnSync('localedef', ['-i', 'zh_CN', '-f', 'UTF-8', join(folder.path, 'zh_CN.UTF-8')], { encoding: 'utf8' });
  if (!existsSync(join(folder.path, 'zh_CN.UTF-8'))) throw new Error(`localedef could not make zh_CN.UTF-8: ${made.stderr}`);
  process.on('exit', folder.remove);
  localeFolder = folder.path;
  return localeFolder;
}

// The text of its failure as the page should show it: stderr's first line
// without the program's name.
export const failureOf = (run) => run.stderr.split('\n')[0].replace(/^bootpane-cli: /, '');

// A folder holding `files` ({ name: bytes }); the caller removes it.
export function folderWith(files) {
  const folder = temporaryFolder('bootpane-cli-');
  for (const [name, bytes] of Object.entries(files)) writeFileSync(join(folder.path, name), bytes);
  return folder;
}

// The label each slot shows, by slot, from bootpane-cli's lines: "slot 3:
// 3.bmp, 800 x 480" is the label "3.bmp -> W:800 x H:480", "slot 3: empty"
// the label "3:不存在"; other lines are kept as they are.
export function slotLines(stdout) {
  const lines = {};
  for (const line of stdout.split('\n')) {
    const match = /^slot (\d): (.*)$/.exec(line) || /^(\d):(.*)$/.exec(line);
    if (!match) continue;
    const slot = Number(match[1]);
    const picture = /^(.*), (\d+) x (\d+)$/.exec(match[2]);
    lines[slot] = picture ? `${picture[1]} -> W:${picture[2]} x H:${picture[3]}`
      : match[2] === 'empty' ? `${slot}:不存在` : match[2];
  }
  return lines;
}

// bootpane-cli pack from slot files { 1: { name, bytes }, ... }: the
// container it writes, or its failure.
export function cliPack(slotFiles, options = {}) {
  if (Object.keys(slotFiles).length === 0) return emptyPack();
  const files = {};
  const args = ['pack', '-o', 'StartUpRes.dll'];
  for (const [slot, file] of Object.entries(slotFiles)) {
    files[file.name] = file.bytes;
    args.push(`${slot}=${file.name}`);
  }
  const folder = folderWith(files);
  try {
    const run = cli(args, folder.path, options);
    const out = join(folder.path, 'StartUpRes.dll');
    return { ...run, container: run.status === 0 ? readFileSync(out) : null, lines: slotLines(run.stdout) };
  } finally {
    folder.remove();
  }
}

// bootpane-cli refuses to pack a folder without slot files (a mistyped
// folder would blank the device), while the window packs eight empty slots
// and the page does once the user says so: that pack is held to the format
// itself, the file header 8 and
// eight entries without a picture (kind 1, 2, 1, 2 ..., the absent entry's
// width 0x00403374 and height 0x004020C4), each slot labelled as missing.
function emptyPack() {
  const container = Buffer.alloc(4 + 8 * 20);
  container.writeInt32LE(8, 0);
  const lines = {};
  for (let i = 0; i < 8; ++i) {
    const at = 4 + 20 * i;
    container.writeInt32LE((i % 2) + 1, at);
    container.writeInt32LE(0x00403374, at + 4);
    container.writeInt32LE(0x004020c4, at + 8);
    lines[i + 1] = `${i + 1}:不存在`;
  }
  return { status: 0, stdout: '', stderr: '', container, lines };
}

// bootpane-cli unpack into a folder that held `before` ({ 'N.bmp': bytes }):
// the files there afterwards, its slot lines, or its failure.
export function cliUnpack(container, name = 'StartUpRes.dll', before = {}, options = {}) {
  const folder = folderWith({ [name]: container });
  try {
    const out = join(folder.path, 'slots');
    mkdirSync(out);
    for (const [file, bytes] of Object.entries(before)) writeFileSync(join(out, file), bytes);
    const run = cli(['unpack', name, '-C', 'slots'], folder.path, options);
    const files = {};
    for (const file of readdirSync(out)) files[file] = readFileSync(join(out, file));
    return { ...run, files, lines: slotLines(run.stdout) };
  } finally {
    folder.remove();
  }
}

// bootpane-cli convert of `input` ({ name, bytes }) with `options`
// (["--size", "800x480", ...]): the BMP it writes, or its failure.
export function cliConvert(input, options, extraFiles = {}) {
  const folder = folderWith({ [input.name]: input.bytes, ...extraFiles });
  try {
    const run = cli(['convert', input.name, '-o', 'out.bmp', ...options], folder.path);
    return { ...run, bmp: run.status === 0 ? readFileSync(join(folder.path, 'out.bmp')) : null };
  } finally {
    folder.remove();
  }
}

export const corpus = resolve(process.env.BOOTPANE_CORPUS || join(repoRoot, '..', 'shared', 'corpus'));

// bootpane-cli run with `args` beside `files` ({ name: bytes }): the file
// `out` it writes (testcard, sheet, convert --preview), or its failure.
export function cliDraw(args, out, files = {}) {
  const folder = folderWith(files);
  try {
    const run = cli(args, folder.path);
    return { ...run, bytes: run.status === 0 ? readFileSync(join(folder.path, out)) : null };
  } finally {
    folder.remove();
  }
}
