// Writes a picture as the BMP files Bootpane makes: 24 bits, uncompressed,
// the 40-byte info header, rows bottom-up (core/bmp/bmp_format.h).
#pragma once

#include "core/files/byte_stream.h"
#include "core/pixels/picture.h"

namespace bootpane {

// Writes `picture` (not empty) as a whole BMP file to `out`; the caller
// flushes. 24 bits keep every colour a picture holds.
void WriteBmp24(const Picture& picture, BufferedWriter& out);

}  // namespace bootpane
