// The BMP layout as Bootpane reads its usual files and writes its own: a
// 14-byte file header, then the 40-byte info header, then the pixel rows.
// All integers are little-endian (container/little_endian.h reads them).
//
//   offset  size  field
//   0       2     signature        "BM"
//   2       4     fileSize         bytes in the whole file
//   6       4     reserved         0
//   10      4     dataOffset       where the pixel rows start
//   -- info header --
//   14      4     infoSize         40 here; 12 for the OS/2 core header below,
//                                  larger ones add masks and colour spaces
//   18      4     width            pixels, signed
//   22      4     height           pixels, signed; negative: rows run top-down
//   26      2     planes           1
//   28      2     bitCount         bits per pixel: 1, 2, 4, 8, 16, 24 or 32
//   30      4     compression      kRgb (none), RLE or bit masks
//   34      4     imageSize        bytes of pixel data; may be 0 when uncompressed
//   38      4     xPelsPerMeter    resolution
//   42      4     yPelsPerMeter
//   46      4     colorsUsed       palette entries; 0: all the depth allows
//   50      4     colorsImportant
//   54            the palette (depths up to 8) or masks, then the pixels
//
// The OS/2 1.x core header (infoSize 12) has 16-bit, unsigned sides:
//   18  2 width,  20  2 height,  22  2 planes,  24  2 bitCount.
//
// Pixel rows run bottom-up unless the height is negative, each padded to a
// multiple of 4 bytes; at 24 and 32 bits a pixel is its blue, green and red
// bytes (and one ignored byte).
#pragma once

#include <cstddef>
#include <cstdint>

namespace bootpane::bmp {

inline constexpr std::size_t kSignature = 0;
inline constexpr std::size_t kFileSize = 2;
inline constexpr std::size_t kReserved = 6;
inline constexpr std::size_t kDataOffset = 10;
inline constexpr std::size_t kFileHeaderSize = 14;

inline constexpr std::size_t kInfoSize = 14;
inline constexpr std::size_t kWidth = 18;
inline constexpr std::size_t kHeight = 22;
inline constexpr std::size_t kPlanes = 26;
inline constexpr std::size_t kBitCount = 28;
inline constexpr std::size_t kCompression = 30;
inline constexpr std::size_t kImageSize = 34;
inline constexpr std::size_t kXPelsPerMeter = 38;
inline constexpr std::size_t kYPelsPerMeter = 42;
inline constexpr std::size_t kColorsUsed = 46;
inline constexpr std::size_t kColorsImportant = 50;
inline constexpr std::size_t kInfoHeaderSize = 40;
inline constexpr std::size_t kHeadersSize = kFileHeaderSize + kInfoHeaderSize;  // 54

inline constexpr std::size_t kCoreInfoHeaderSize = 12;
inline constexpr std::size_t kCoreWidth = 18;
inline constexpr std::size_t kCoreHeight = 20;
inline constexpr std::size_t kCoreBitCount = 24;

// compression; 1 and 2 are RLE at 8 and 4 bits, 4 and 5 a JPEG or PNG inside
inline constexpr std::uint32_t kRgb = 0;             // uncompressed
inline constexpr std::uint32_t kBitFields = 3;       // uncompressed, channels by masks
inline constexpr std::uint32_t kAlphaBitFields = 6;  // the same with an alpha mask

// Bytes in one row of pixels, padding included.
constexpr std::int64_t RowBytes(std::int64_t width, std::int64_t bitsPerPixel) {
  return (width * bitsPerPixel + 31) / 32 * 4;
}

}  // namespace bootpane::bmp
