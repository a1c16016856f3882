#include "core/pixels/pixel_rows.h"

#include <bit>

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

// On a little-endian machine a pixel's bytes in memory are its blue, green,
// red and top bytes: the first three are a BMP pixel as it stands. Read as
// bytes, and with the rows known not to overlap, the loops are a byte
// shuffle, which the compiler makes about twice as fast as the shifts.
constexpr bool kPixelBytesAreBgr = std::endian::native == std::endian::little;

BOOTPANE_PIXEL_LOOP void Bgr24FromPixels(const std::uint32_t* __restrict src, std::size_t count,
                                         std::uint8_t* __restrict dst) {
  if constexpr (kPixelBytesAreBgr) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(src);
    for (std::size_t x = 0; x < count; ++x) {
      dst[3 * x] = bytes[4 * x];
      dst[3 * x + 1] = bytes[4 * x + 1];
      dst[3 * x + 2] = bytes[4 * x + 2];
    }
  } else {
    for (std::size_t x = 0; x < count; ++x) {
      dst[3 * x] = std::uint8_t(src[x]);            // blue
      dst[3 * x + 1] = std::uint8_t(src[x] >> 8);   // green
      dst[3 * x + 2] = std::uint8_t(src[x] >> 16);  // red
    }
  }
}

// Every pixel is compared, the differences gathered, and the answer given at
// the end: a loop without an early way out is one the compiler vectorizes.
// The callers hand over a few thousand pixels at a time, so a difference is
// still found soon.
BOOTPANE_PIXEL_LOOP bool Bgr24MatchesPixels(const std::uint8_t* __restrict src, std::size_t count,
                                            const std::uint32_t* __restrict pixels) {
  if constexpr (kPixelBytesAreBgr) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(pixels);
    std::uint8_t differences = 0;
    for (std::size_t x = 0; x < count; ++x) {
      differences |= std::uint8_t((bytes[4 * x] ^ src[3 * x]) | (bytes[4 * x + 1] ^ src[3 * x + 1]) |
                                  (bytes[4 * x + 2] ^ src[3 * x + 2]) | (bytes[4 * x + 3] ^ 0xFF));
    }
    return differences == 0;
  } else {
    std::uint32_t differences = 0;
    for (std::size_t x = 0; x < count; ++x, src += 3) {
      const std::uint32_t read = 0xFF000000u | (std::uint32_t{src[2]} << 16) | (std::uint32_t{src[1]} << 8) | src[0];
      differences |= read ^ pixels[x];
    }
    return differences == 0;
  }
}

// ColorToRgb565(ColorFromRgb32(p)) taken straight from 0xffRRGGBB: the top
// five bits of red, six of green and five of blue, each shifted into place.
// By way of the colour value, which swaps red and blue first, the vector loop
// took 0.25 ns a pixel of a row in the cache; so, with whole-word stores
// (EncodeFixed16), 0.15, where the two together had taken 0.40.
BOOTPANE_PIXEL_LOOP void WordBytesFromPixels(const std::uint32_t* pixels, std::size_t count, std::uint8_t* dst) {
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint32_t p = pixels[i];
    EncodeFixed16(dst + i * kPixelWordSize,
                  static_cast<std::uint16_t>(((p >> 8) & 0xF800) | ((p >> 5) & 0x07E0) | ((p >> 3) & 0x001F)));
  }
}

BOOTPANE_PIXEL_LOOP void PixelsFromWords(const std::uint16_t* words, std::size_t count, std::uint32_t* dst) {
  for (std::size_t i = 0; i < count; ++i) dst[i] = Rgb32FromColor(Rgb565ToColor(words[i]));
}

BOOTPANE_PIXEL_LOOP void Bgr24FromWordBytes(const std::uint8_t* __restrict words, std::size_t count,
                                            std::uint8_t* __restrict dst) {
  for (std::size_t i = 0; i < count; ++i) {
    const ColorValue c = Rgb565ToColor(DecodeFixed16(words + i * kPixelWordSize));
    dst[3 * i] = std::uint8_t(c >> 16);     // blue
    dst[3 * i + 1] = std::uint8_t(c >> 8);  // green
    dst[3 * i + 2] = std::uint8_t(c);       // red
  }
}

}  // namespace bootpane
