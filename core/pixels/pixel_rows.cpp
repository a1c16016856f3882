#include "core/pixels/pixel_rows.h"

namespace bootpane {

BOOTPANE_PIXEL_LOOP void PixelsFromBgr24(const std::uint8_t* src, std::size_t count, std::uint32_t* dst) {
  for (std::size_t x = 0; x < count; ++x, src += 3) {
    dst[x] = 0xFF000000u | (std::uint32_t{src[2]} << 16) | (std::uint32_t{src[1]} << 8) | src[0];
  }
}

BOOTPANE_PIXEL_LOOP void PixelsFromBgrx32(const std::uint8_t* src, std::size_t count, std::uint32_t* dst) {
  for (std::size_t x = 0; x < count; ++x, src += 4) {
    dst[x] = 0xFF000000u | (std::uint32_t{src[2]} << 16) | (std::uint32_t{src[1]} << 8) | src[0];
  }
}

BOOTPANE_PIXEL_LOOP void Bgr24FromPixels(const std::uint32_t* src, std::size_t count, std::uint8_t* dst) {
  for (std::size_t x = 0; x < count; ++x) {
    dst[3 * x] = std::uint8_t(src[x]);            // blue
    dst[3 * x + 1] = std::uint8_t(src[x] >> 8);   // green
    dst[3 * x + 2] = std::uint8_t(src[x] >> 16);  // red
  }
}

BOOTPANE_PIXEL_LOOP void WordBytesFromPixels(const std::uint32_t* pixels, std::size_t count, std::uint8_t* dst) {
  for (std::size_t i = 0; i < count; ++i) {
    EncodeFixed16(dst + i * kPixelWordSize, ColorToRgb565(ColorFromRgb32(pixels[i])));
  }
}

BOOTPANE_PIXEL_LOOP void PixelsFromWords(const std::uint16_t* words, std::size_t count, std::uint32_t* dst) {
  for (std::size_t i = 0; i < count; ++i) dst[i] = Rgb32FromColor(Rgb565ToColor(words[i]));
}

}  // namespace bootpane
