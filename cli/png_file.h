// PNG files of the pictures bootpane-cli draws to look at (a container's
// sheet, the test card's preview, convert's dither preview).
#pragma once

#include <cstdint>
#include <vector>

#include "core/pixels/picture.h"

namespace bootpane::cli {

// `picture` (opaque 0xffRRGGBB pixels, not empty) as the bytes of an 8-bit
// RGB PNG, every pixel exactly as it is. Throws Error "Out of memory".
std::vector<std::uint8_t> EncodePng(ConstPictureView picture);

}  // namespace bootpane::cli
