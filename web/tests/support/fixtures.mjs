// Small files made byte by byte for the tests, apart from the code under
// test: BMP files, containers and PNG files.
import { deflateSync, inflateRawSync } from 'node:zlib';

// A 24-bit bottom-up BMP of width x height whose pixel (x, y) is
// colour(x, y) = [r, g, b]; rows padded to 4 bytes.
export function bmp24(width, height, colour) {
  const row = Math.ceil((width * 3) / 4) * 4;
  const bytes = Buffer.alloc(54 + row * height);
  bytes.write('BM', 0, 'ascii');
  bytes.writeUInt32LE(bytes.length, 2);
  bytes.writeUInt32LE(54, 10);
  bytes.writeUInt32LE(40, 14);
  bytes.writeInt32LE(width, 18);
  bytes.writeInt32LE(height, 22);
  bytes.writeUInt16LE(1, 26);
  bytes.writeUInt16LE(24, 28);
  bytes.writeUInt32LE(row * height, 34);
  for (let y = 0; y < height; y++) {
    for (let x = 0; x < width; x++) {
      const [r, g, b] = colour(x, y);
      const at = 54 + (height - 1 - y) * row + x * 3;
      bytes[at] = b;
      bytes[at + 1] = g;
      bytes[at + 2] = r;
    }
  }
  return bytes;
}

// The asymmetric "F", red on blue, scaled up to width x height: a flipped
// row order or swapped red and blue shows at once.
export function letterF(width, height, seed = 0) {
  const cell = (x, y) => [Math.floor((x * 5) / width), Math.floor((y * 6) / height)];
  return bmp24(width, height, (x, y) => {
    const [cx, cy] = cell(x, y);
    const ink = cx === 1 || (cy === 1 && cx >= 1 && cx <= 4) || (cy === 3 && cx >= 1 && cx <= 3);
    return ink ? [255 - seed, (x * 7 + seed) & 0xff, 0] : [(y * 3 + seed) & 0xff, seed & 0xff, 255];
  });
}

// Every colour changing from pixel to pixel, so every bit of every word shows.
export function noiseBmp(width, height, seed) {
  let state = (seed * 2654435761) >>> 0 || 1;
  const next = () => {
    state ^= state << 13; state >>>= 0;
    state ^= state >>> 17;
    state ^= state << 5; state >>>= 0;
    return state;
  };
  return bmp24(width, height, () => { const v = next(); return [v & 0xff, (v >>> 8) & 0xff, (v >>> 16) & 0xff]; });
}

// A container byte by byte: header, entries, words, cut anywhere.
export class ContainerBytes {
  constructor() { this.parts = []; }
  int(value) { const b = Buffer.alloc(4); b.writeInt32LE(value); this.parts.push(b); return this; }
  word(value) { const b = Buffer.alloc(2); b.writeUInt16LE(value); this.parts.push(b); return this; }
  byte(value) { this.parts.push(Buffer.from([value])); return this; }
  header(entryCount = 8) { return this.int(entryCount); }
  entry(kind, width, height, dataSize, present) {
    return this.int(kind).int(width).int(height).int(dataSize).int(present);
  }
  absent(index) { return this.entry((index % 2) + 1, 0x00403374, 0x004020c4, 0, 0); }
  // A present entry of width x height words, word k = first + k * step.
  image(index, width, height, first = 1, step = 0x0841) {
    this.entry((index % 2) + 1, width, height, width * height * 2, 1);
    for (let k = 0; k < width * height; k++) this.word((first + k * step) & 0xffff);
    return this;
  }
  words(list) { for (const w of list) this.word(w); return this; }
  get bytes() { return Buffer.concat(this.parts); }
  cut(size) { return this.bytes.subarray(0, size); }
}

const CRC_TABLE = Array.from({ length: 256 }, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});
export function crc32(bytes) {
  let crc = 0xffffffff;
  for (const b of bytes) crc = CRC_TABLE[(crc ^ b) & 0xff] ^ (crc >>> 8);
  return (crc ^ 0xffffffff) >>> 0;
}

// An 8-bit RGBA PNG without colour information (no gAMA, no iCCP), so
// every decoder reads the same numbers: pixel(x, y) = [r, g, b, a].
export function pngRgba(width, height, pixel) {
  const raw = Buffer.alloc((width * 4 + 1) * height);
  for (let y = 0; y < height; y++) {
    raw[y * (width * 4 + 1)] = 0;  // no filter
    for (let x = 0; x < width; x++) {
      const at = y * (width * 4 + 1) + 1 + x * 4;
      const [r, g, b, a] = pixel(x, y);
      raw[at] = r; raw[at + 1] = g; raw[at + 2] = b; raw[at + 3] = a;
    }
  }
  const chunk = (type, data) => {
    const head = Buffer.alloc(8);
    head.writeUInt32BE(data.length, 0);
    head.write(type, 4, 'ascii');
    const crc = Buffer.alloc(4);
    crc.writeUInt32BE(crc32(Buffer.concat([head.subarray(4), data])));
    return Buffer.concat([head, data, crc]);
  };
  const ihdr = Buffer.alloc(13);
  ihdr.writeUInt32BE(width, 0);
  ihdr.writeUInt32BE(height, 4);
  ihdr[8] = 8;  // bits per channel
  ihdr[9] = 6;  // RGBA
  return Buffer.concat([
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    chunk('IHDR', ihdr), chunk('IDAT', deflateSync(raw)), chunk('IEND', Buffer.alloc(0)),
  ]);
}

// The entries of a zip, read by its central directory as unzip reads it,
// each checked against its local header (the fields a reader that goes by
// local headers alone takes: method, time, date, CRC-32, sizes, name, and no
// data descriptor) and against its CRC-32 once inflated:
// [{ name, method, time, date, stored, bytes }].
export function readZip(zip) {
  const bytes = Buffer.from(zip);
  const end = bytes.lastIndexOf(Buffer.from([0x50, 0x4b, 0x05, 0x06]));
  if (end < 0) throw new Error('no end of central directory');
  const count = bytes.readUInt16LE(end + 10);
  let at = bytes.readUInt32LE(end + 16);
  const entries = [];
  for (let k = 0; k < count; k++) {
    if (bytes.readUInt32LE(at) !== 0x02014b50) throw new Error(`no central header at ${at}`);
    const nameLength = bytes.readUInt16LE(at + 28), extra = bytes.readUInt16LE(at + 30), comment = bytes.readUInt16LE(at + 32);
    const name = bytes.subarray(at + 46, at + 46 + nameLength).toString('utf8');
    const local = bytes.readUInt32LE(at + 42);
    if (bytes.readUInt32LE(local) !== 0x04034b50) throw new Error(`${name}: no local header`);
    // version needed, flags, method, time, date, CRC-32, sizes, name length:
    // 4 + 22 bytes from offset 6 of the central header and 4 of the local one.
    const central = bytes.subarray(at + 6, at + 30), inLocal = bytes.subarray(local + 4, local + 28);
    if (!central.equals(inLocal)) throw new Error(`${name}: the local header differs from the central one`);
    if (bytes.subarray(local + 30, local + 30 + nameLength).toString('utf8') !== name) throw new Error(`${name}: local name`);
    const flags = bytes.readUInt16LE(at + 8), method = bytes.readUInt16LE(at + 10);
    if (flags !== 0) throw new Error(`${name}: flags ${flags} (a data descriptor, or encryption)`);
    const crc = bytes.readUInt32LE(at + 16), storedSize = bytes.readUInt32LE(at + 20), size = bytes.readUInt32LE(at + 24);
    const start = local + 30 + nameLength + bytes.readUInt16LE(local + 28);
    const stored = bytes.subarray(start, start + storedSize);
    if (method !== 0 && method !== 8) throw new Error(`${name}: method ${method}`);
    const data = method === 8 ? inflateRawSync(stored) : stored;
    if (data.length !== size) throw new Error(`${name}: ${data.length} bytes, the headers say ${size}`);
    if (crc32(data) !== crc) throw new Error(`${name}: CRC-32 does not match`);
    entries.push({ name, method, time: bytes.readUInt16LE(at + 12), date: bytes.readUInt16LE(at + 14), stored: storedSize, bytes: data });
    at += 46 + nameLength + extra + comment;
  }
  return entries;
}

// The files of a zip, checked as readZip checks them: { name: bytes }.
export const zipFiles = (zip) => Object.fromEntries(readZip(zip).map((entry) => [entry.name, entry.bytes]));
