// Writes a picture as the BMP files Bootpane makes: 24 bits, uncompressed,
// the 40-byte info header, rows bottom-up (core/bmp/bmp_format.h).
#pragma once

#include <cstdint>

#include "core/files/byte_stream.h"
#include "core/pixels/picture.h"

namespace bootpane {

// Writes `picture` (not empty) as a whole BMP file to `out`; the caller
// flushes. 24 bits keep every colour a picture holds.
void WriteBmp24(const Picture& picture, BufferedWriter& out);

// The bytes WriteBmp24 writes for a picture of that size (both sides > 0),
// for a caller that makes room for the file before it is written.
std::uint64_t Bmp24FileSize(int width, int height);

}  // namespace bootpane
