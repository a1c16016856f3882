// Reads a BMP file into a picture of 32-bit colours, whatever its layout:
// 1, 4 and 8 bits with palettes, RLE4 and RLE8, 16 bits (5-5-5 and bit
// fields), 24 bits, 32 bits with and without bit fields and alpha; the
// OS/2 1.x and 2.x headers, the 40-byte, V4 and V5 headers; bottom-up and
// top-down rows. The pixels are those Qt's reader gives for the same file,
// alpha dropped, so a file reads the same in every edition of the program.
#pragma once

#include <optional>

#include "core/files/file_system.h"
#include "core/pixels/picture.h"
#include "core/pixels/placement.h"

namespace bootpane {

// Reads `file` (not empty) into `target`, whose memory is reused when it
// already has the file's size, and otherwise let go of before new memory is
// taken from `memory`, so a load never holds more than the picture shown and
// this one. On failure `target` holds no particular picture.
//
// Fails with Error "Stream read error" for a file too short for its headers
// or its uncompressed pixels, "Bitmap image is not valid" for anything else
// that is not a BMP this reads, ImageSizeError for a picture beyond the
// limit (before any memory is taken), "Out of memory", and the file's own
// IoError when a read is refused.
void ReadBmp(RandomAccessFile& file, Picture& target, PictureMemory& memory);

// The size of the picture in `file`, from its headers: what ReadBmp would
// take the memory for. Nothing where the headers are not those of a BMP this
// reads, the file is too short for its rows, the picture is beyond the limit
// or the file refuses a read. A file ReadBmp refuses later (for its palette,
// its masks or its pixels) may still have a size: this is for making memory
// ready, never the answer.
std::optional<Size> ReadBmpSize(RandomAccessFile& file);

}  // namespace bootpane
