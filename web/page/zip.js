// A zip file of the slot files, as every unzip reads it. Each file is
// deflated by the browser's own CompressionStream('deflate-raw') where it
// has one, and stored where it has none (or deflating would not make it
// smaller): no library comes with the page.
//
// Layout (all integers little-endian), per file then once at the end:
//   local header    50 4B 03 04, version 20, flags 0, method (8 deflate,
//                   0 stored), DOS time and date, CRC-32, compressed size,
//                   size, name length, extra length 0, name
//   the file's bytes, deflated or as they are
//   central header  50 4B 01 02, the same fields, its local header's offset
//   end record      50 4B 05 06, entry counts, the central directory's size
//                   and offset
// Each file is deflated whole before its local header is written, so the
// header carries its CRC-32 and sizes (no data descriptor after the data),
// and readers that go by the local headers alone read it as well.
// Names are ASCII (1.bmp ... 8.bmp), so no UTF-8 flag is needed.
'use strict';

const ZIP_METHOD_STORED = 0;
const ZIP_METHOD_DEFLATED = 8;

const ZIP_CRC_TABLE = (() => {
  const table = new Uint32Array(256);
  for (let n = 0; n < 256; n++) {
    let c = n;
    for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    table[n] = c >>> 0;
  }
  return table;
})();

// CRC-32 as zip (and PNG, and gzip) define it.
function zipCrc32(bytes) {
  let crc = 0xffffffff;
  for (let i = 0; i < bytes.length; i++) crc = ZIP_CRC_TABLE[(crc ^ bytes[i]) & 0xff] ^ (crc >>> 8);
  return (crc ^ 0xffffffff) >>> 0;
}

// The DOS time and date of `when` (local time, as zip keeps it; seconds
// halved). DOS dates run from 1980 to 2107: a clock outside them gives the
// nearest end, never a date that wrapped into another year.
function zipDosTime(when) {
  const year = when.getFullYear();
  if (!(year >= 1980)) return { time: 0, date: (1 << 5) | 1 };
  if (year > 2107) return { time: (23 << 11) | (59 << 5) | 29, date: (127 << 9) | (12 << 5) | 31 };
  const time = (when.getHours() << 11) | (when.getMinutes() << 5) | (when.getSeconds() >> 1);
  const date = ((year - 1980) << 9) | ((when.getMonth() + 1) << 5) | when.getDate();
  return { time, date };
}

// The raw deflate stream of `bytes`, or null where the browser cannot make
// one: no CompressionStream, or one that knows only gzip and deflate.
async function zipDeflateRaw(bytes) {
  if (typeof CompressionStream !== 'function') return null;
  let compressor;
  try {
    compressor = new CompressionStream('deflate-raw');
  } catch (e) {
    return null;
  }
  const deflated = new Blob([bytes]).stream().pipeThrough(compressor);
  return new Uint8Array(await new Response(deflated).arrayBuffer());
}

// How one file goes into the zip: its method, the bytes stored, the CRC-32
// and size of the file itself.
async function zipEntryData(file) {
  const deflated = await zipDeflateRaw(file.bytes);
  const smaller = deflated !== null && deflated.length < file.bytes.length;
  return {
    name: new TextEncoder().encode(file.name),
    method: smaller ? ZIP_METHOD_DEFLATED : ZIP_METHOD_STORED,
    data: smaller ? deflated : file.bytes,
    crc: zipCrc32(file.bytes),
    size: file.bytes.length,
  };
}

// The fields a local and a central header share, from the version needed on.
function zipPutCommonFields(view, at, entry, stamp) {
  view.setUint16(at, 20, true);  // version needed: 2.0 (deflate)
  view.setUint16(at + 2, 0, true);  // flags
  view.setUint16(at + 4, entry.method, true);
  view.setUint16(at + 6, stamp.time, true);
  view.setUint16(at + 8, stamp.date, true);
  view.setUint32(at + 10, entry.crc, true);
  view.setUint32(at + 14, entry.data.length, true);  // compressed size
  view.setUint32(at + 18, entry.size, true);
  view.setUint16(at + 22, entry.name.length, true);
  view.setUint16(at + 24, 0, true);  // extra field length
}

function zipLocalHeader(entry, stamp) {
  const local = new DataView(new ArrayBuffer(30));
  local.setUint32(0, 0x04034b50, true);
  zipPutCommonFields(local, 4, entry, stamp);
  return local;
}

function zipCentralHeader(entry, stamp, offset) {
  const central = new DataView(new ArrayBuffer(46));
  central.setUint32(0, 0x02014b50, true);
  central.setUint16(4, 20, true);  // made by: 2.0
  zipPutCommonFields(central, 6, entry, stamp);
  central.setUint16(32, 0, true);  // comment length
  central.setUint16(34, 0, true);  // disk number
  central.setUint16(36, 0, true);  // internal attributes
  central.setUint32(38, 0, true);  // external attributes
  central.setUint32(42, offset, true);
  return central;
}

function zipEndRecord(count, centralSize, centralOffset) {
  const end = new DataView(new ArrayBuffer(22));
  end.setUint32(0, 0x06054b50, true);
  end.setUint16(4, 0, true);  // this disk
  end.setUint16(6, 0, true);  // the disk of the central directory
  end.setUint16(8, count, true);
  end.setUint16(10, count, true);
  end.setUint32(12, centralSize, true);
  end.setUint32(16, centralOffset, true);
  end.setUint16(20, 0, true);  // comment length
  return end;
}

// files: [{ name, bytes: Uint8Array }] -> a promise of a Blob of the zip file.
async function makeZip(files, when = new Date()) {
  const stamp = zipDosTime(when);
  const parts = [];
  const central = [];
  let offset = 0;
  for (const file of files) {
    const entry = await zipEntryData(file);
    parts.push(zipLocalHeader(entry, stamp), entry.name, entry.data);
    central.push(zipCentralHeader(entry, stamp, offset), entry.name);
    offset += 30 + entry.name.length + entry.data.length;
  }
  const centralSize = central.reduce((sum, part) => sum + part.byteLength, 0);
  return new Blob([...parts, ...central, zipEndRecord(files.length, centralSize, offset)], { type: 'application/zip' });
}
