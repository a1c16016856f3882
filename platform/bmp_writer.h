// Writes a picture as the BMP files Bootpane makes: 24 bits, uncompressed,
// the 40-byte info header, rows bottom-up (platform/bmp_format.h).
#pragma once

#include <QImage>

#include "byte_stream.h"

namespace bootpane {

// Writes `picture` (QImage::Format_RGB32, not null) as a whole BMP file to
// `out`; the caller flushes. 24 bits keep every colour a picture holds.
void WriteBmp24(const QImage& picture, BufferedWriter& out);

}  // namespace bootpane
