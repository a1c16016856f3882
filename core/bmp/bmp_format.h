// The BMP layout: a 14-byte file header, an info header (12, 40, 64, 108
// or 124 bytes), the masks or palette, then the pixel rows. All integers are
// little-endian (container/little_endian.h reads them).
//
//   offset  size  field
//   0       2     signature        "BM"
//   2       4     fileSize         bytes in the whole file
//   6       4     reserved         0
//   10      4     dataOffset       where the pixel rows start
//   -- info header --
//   14      4     infoSize         the info header's size: 40 here; 12 for the
//                                  OS/2 1.x core header below, 64 for OS/2
//                                  2.x, 108 and 124 for V4 and V5
//   18      4     width            pixels, signed
//   22      4     height           pixels, signed; negative: rows run top-down
//   26      2     planes           1
//   28      2     bitCount         bits per pixel: 1, 4, 8, 16, 24 or 32 (2 exists
//                                  in the wild, but is not read)
//   30      4     compression      kUncompressed, RLE or bit masks
//   34      4     imageSize        bytes of pixel data; may be 0 when uncompressed
//   38      4     xPelsPerMeter    resolution
//   42      4     yPelsPerMeter
//   46      4     colorsUsed       palette entries; 0: all the depth allows
//   50      4     colorsImportant
//   54            the end of a 40-byte info header: the palette (depths up
//                 to 8, 4 bytes an entry: blue, green, red, unused) or, with
//                 kBitFields, the red, green and blue masks; then the pixels
//   -- V4 (108 bytes) and V5 (124 bytes) go on --
//   54      4     redMask          the masks belong to the header here
//   58      4     greenMask
//   62      4     blueMask
//   66      4     alphaMask
//   70      4     csType           colour space
//   74      36    endpoints        colour space end points
//   110     12    gamma            red, green and blue
//   122     4     intent           V5 only, as are the three below
//   126     4     profileData
//   130     4     profileSize
//   134     4     reserved
//
// The OS/2 1.x core header (infoSize 12) has 16-bit sides, read as signed
// (a negative height runs top-down here too), and 3-byte palette entries:
//   18  2 width,  20  2 height,  22  2 planes,  24  2 bitCount.
// An info header of any size but 40, 64, 108 and 124 is read as this one,
// whatever its size says; only its palette entries keep 4 bytes.
//
// Pixel rows run bottom-up unless the height is negative, each padded to a
// multiple of 4 bytes; at 24 and 32 bits a pixel is its blue, green and red
// bytes (and one ignored byte); at 1 and 4 bits the leftmost pixel is in the
// high bits of a byte.
//
// RLE8 and RLE4 streams: a pair (n, c) with n > 0 repeats colour byte c n
// times (at 4 bits, c's two nibbles in turn); an escape 0 is followed by 0
// (end of line), 1 (end of bitmap), 2 dx dy (a jump) or n >= 3 (n literal
// pixels, padded to a 16-bit boundary).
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

inline constexpr std::size_t kOs2InfoHeaderSize = 64;
inline constexpr std::size_t kV4InfoHeaderSize = 108;
inline constexpr std::size_t kV5InfoHeaderSize = 124;
inline constexpr std::size_t kRedMask = 54;
inline constexpr std::size_t kGreenMask = 58;
inline constexpr std::size_t kBlueMask = 62;
inline constexpr std::size_t kAlphaMask = 66;
inline constexpr std::size_t kMaskSize = 4;

inline constexpr std::size_t kCoreInfoHeaderSize = 12;
inline constexpr std::size_t kCoreWidth = 18;
inline constexpr std::size_t kCoreHeight = 20;
inline constexpr std::size_t kCorePlanes = 22;
inline constexpr std::size_t kCoreBitCount = 24;

inline constexpr std::size_t kPaletteEntrySize = 4;
inline constexpr std::size_t kCorePaletteEntrySize = 3;
inline constexpr int kMaxPaletteEntries = 256;

// compression; 4 and 5 are a JPEG or PNG inside. kUncompressed is the
// format's BI_RGB, a name that reads like a colour rather than "none".
inline constexpr std::uint32_t kUncompressed = 0;
inline constexpr std::uint32_t kRle8 = 1;
inline constexpr std::uint32_t kRle4 = 2;
inline constexpr std::uint32_t kBitFields = 3;       // uncompressed, channels by masks
inline constexpr std::uint32_t kAlphaBitFields = 6;  // the same with an alpha mask

// The byte after an RLE escape (0).
inline constexpr std::uint8_t kRleEndOfLine = 0;
inline constexpr std::uint8_t kRleEndOfBitmap = 1;
inline constexpr std::uint8_t kRleDelta = 2;

// Bytes in one row of pixels, padding included.
constexpr std::int64_t RowBytes(std::int64_t width, std::int64_t bitsPerPixel) {
  return (width * bitsPerPixel + 31) / 32 * 4;
}

}  // namespace bootpane::bmp
