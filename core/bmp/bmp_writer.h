// Writes a picture as the BMP files Bootpane makes: 24 bits, uncompressed,
// the 40-byte info header, rows bottom-up (core/bmp/bmp_format.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include "core/files/byte_stream.h"
#include "core/files/file_system.h"
#include "core/pixels/picture.h"

namespace bootpane {

// Writes `picture` (not empty) as a whole BMP file to `out`; the caller
// flushes. 24 bits keep every colour a picture holds.
void WriteBmp24(const Picture& picture, BufferedWriter& out);

// The same file for a picture that is not held whole: `fill` puts the blue,
// green and red bytes of pixels x0 .. x0 + count - 1 of row y into `dst`,
// asked for in the order the file holds them (rows bottom-up, each left to
// right, a long row in several runs).
using Bgr24RunFiller = std::function<void(int y, int x0, std::size_t count, std::uint8_t* dst)>;
void WriteBmp24(int width, int height, const Bgr24RunFiller& fill, BufferedWriter& out);

// Whether reading `file` would give `picture` (not empty) back unchanged:
// the file holds exactly the bytes WriteBmp24 writes for it, and every pixel
// is opaque, as every pixel read is. Much cheaper than reading the file into
// a picture: nothing is allocated, and the file is read only as far as its
// first byte that differs. Throws the file's IoError when a read is refused.
bool ReadsBackAs(RandomAccessFile& file, const Picture& picture);

// The bytes WriteBmp24 writes for a picture of that size (both sides > 0),
// for a caller that makes room for the file before it is written.
std::uint64_t Bmp24FileSize(int width, int height);

}  // namespace bootpane
