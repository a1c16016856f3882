// A zip file of stored (uncompressed) files, as every unzip reads it: the
// slot files are pictures already, and a stored zip needs no library.
//
// Layout (all integers little-endian), per file then once at the end:
//   local header    50 4B 03 04, version 20, flags, method 0, DOS time and
//                   date, CRC-32, sizes, name length, extra length 0, name
//   the file's bytes
//   central header  50 4B 01 02, the same fields, its local header's offset
//   end record      50 4B 05 06, entry counts, the central directory's size
//                   and offset
// Names are ASCII (1.bmp ... 8.bmp), so no UTF-8 flag is needed.
'use strict';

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

// The DOS time and date of `when`, as zip stores them.
function zipDosTime(when) {
  const time = (when.getHours() << 11) | (when.getMinutes() << 5) | (when.getSeconds() >> 1);
  const date = (Math.max(when.getFullYear() - 1980, 0) << 9) | ((when.getMonth() + 1) << 5) | when.getDate();
  return { time, date };
}

// files: [{ name, bytes: Uint8Array }] -> a Blob of the zip file.
function makeStoredZip(files, when = new Date()) {
  const { time, date } = zipDosTime(when);
  const parts = [];
  const central = [];
  let offset = 0;
  for (const file of files) {
    const name = new TextEncoder().encode(file.name);
    const crc = zipCrc32(file.bytes);
    const size = file.bytes.length;
    const local = new DataView(new ArrayBuffer(30));
    local.setUint32(0, 0x04034b50, true);
    local.setUint16(4, 20, true);  // version needed: 2.0
    local.setUint16(6, 0, true);  // flags
    local.setUint16(8, 0, true);  // method: stored
    local.setUint16(10, time, true);
    local.setUint16(12, date, true);
    local.setUint32(14, crc, true);
    local.setUint32(18, size, true);  // compressed size
    local.setUint32(22, size, true);  // size
    local.setUint16(26, name.length, true);
    local.setUint16(28, 0, true);  // extra field length
    parts.push(local, name, file.bytes);

    const entry = new DataView(new ArrayBuffer(46));
    entry.setUint32(0, 0x02014b50, true);
    entry.setUint16(4, 20, true);  // made by: 2.0
    entry.setUint16(6, 20, true);  // version needed
    entry.setUint16(8, 0, true);
    entry.setUint16(10, 0, true);
    entry.setUint16(12, time, true);
    entry.setUint16(14, date, true);
    entry.setUint32(16, crc, true);
    entry.setUint32(20, size, true);
    entry.setUint32(24, size, true);
    entry.setUint16(28, name.length, true);
    entry.setUint16(30, 0, true);  // extra field length
    entry.setUint16(32, 0, true);  // comment length
    entry.setUint16(34, 0, true);  // disk number
    entry.setUint16(36, 0, true);  // internal attributes
    entry.setUint32(38, 0, true);  // external attributes
    entry.setUint32(42, offset, true);
    central.push(entry, name);
    offset += 30 + name.length + size;
  }
  const centralSize = central.reduce((sum, part) => sum + part.byteLength, 0);
  const end = new DataView(new ArrayBuffer(22));
  end.setUint32(0, 0x06054b50, true);
  end.setUint16(4, 0, true);  // this disk
  end.setUint16(6, 0, true);  // the disk of the central directory
  end.setUint16(8, files.length, true);
  end.setUint16(10, files.length, true);
  end.setUint32(12, centralSize, true);
  end.setUint32(16, offset, true);
  end.setUint16(20, 0, true);  // comment length
  return new Blob([...parts, ...central, end], { type: 'application/zip' });
}
