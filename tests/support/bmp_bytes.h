// BMP files made in memory for the tests: headers of every size, masks,
// palettes and rows from a function of the pixel. No Qt: the core's tests
// use it in every build, the parity test beside Qt's reader.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/bmp/bmp_format.h"

namespace bootpane {

using Bytes = std::vector<std::uint8_t>;

inline constexpr std::uint8_t kJunk = 0xEE;  // what padding holds here, so it is never taken for pixels

inline void Put16(Bytes& b, std::uint32_t v) {
  b.push_back(std::uint8_t(v));
  b.push_back(std::uint8_t(v >> 8));
}
inline void Put32(Bytes& b, std::uint32_t v) {
  Put16(b, v & 0xFFFF);
  Put16(b, v >> 16);
}
inline void Set32(Bytes& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = std::uint8_t(v >> (8 * i));
}

// What a file's headers say; MakeBmp lays them out.
struct BmpLayout {
  std::uint32_t infoSize = bmp::kInfoHeaderSize;
  int bitCount = 24;
  std::uint32_t compression = bmp::kUncompressed;
  bool topDown = false;
  std::vector<std::uint32_t> palette;  // 0xRRGGBB
  std::vector<std::uint32_t> masks;    // red, green, blue (and alpha in V4 and V5)
};

inline Bytes MakeBmp(const BmpLayout& l, int width, int height, const Bytes& pixels) {
  Bytes info;
  Put32(info, l.infoSize);
  if (l.infoSize == bmp::kCoreInfoHeaderSize) {
    Put16(info, width);
    Put16(info, l.topDown ? -height : height);
    Put16(info, 1);
    Put16(info, l.bitCount);
  } else {
    Put32(info, width);
    Put32(info, l.topDown ? -height : height);
    Put16(info, 1);
    Put16(info, l.bitCount);
    Put32(info, l.compression);
    Put32(info, std::uint32_t(pixels.size()));
    Put32(info, 2835);
    Put32(info, 2835);
    Put32(info, std::uint32_t(l.palette.size()));
    Put32(info, 0);
    if (l.infoSize >= bmp::kV4InfoHeaderSize) {
      for (std::size_t i = 0; i < 4; ++i) Put32(info, i < l.masks.size() ? l.masks[i] : 0);
    }
    info.resize(l.infoSize, 0);
  }
  Bytes between;  // masks after a 40-byte header, or the palette
  if (l.infoSize < bmp::kV4InfoHeaderSize) {
    for (const std::uint32_t m : l.masks) Put32(between, m);
  }
  for (const std::uint32_t c : l.palette) {
    between.insert(between.end(), {std::uint8_t(c), std::uint8_t(c >> 8), std::uint8_t(c >> 16)});
    if (l.infoSize != bmp::kCoreInfoHeaderSize) between.push_back(0);
  }
  const std::uint32_t dataOffset = std::uint32_t(bmp::kFileHeaderSize + info.size() + between.size());
  Bytes file = {'B', 'M'};
  Put32(file, dataOffset + std::uint32_t(pixels.size()));
  Put32(file, 0);
  Put32(file, dataOffset);
  file.insert(file.end(), info.begin(), info.end());
  file.insert(file.end(), between.begin(), between.end());
  file.insert(file.end(), pixels.begin(), pixels.end());
  return file;
}

// Uncompressed rows from `value(x, y)` (y from the top): a palette index,
// a 16- or 32-bit word, or 0xRRGGBB at 24 bits; bottom-up unless top-down,
// each padded to 4 bytes with junk.
template <typename Value>
Bytes BmpRows(int width, int height, int bitCount, bool topDown, Value value) {
  Bytes out;
  for (int r = 0; r < height; ++r) {
    const int y = topDown ? r : height - 1 - r;
    Bytes row;
    if (bitCount < 8) {
      row.assign(std::size_t((width * bitCount + 7) / 8), 0);
      for (int x = 0; x < width; ++x) {
        const int bit = x * bitCount;
        row[bit / 8] |= std::uint8_t(value(x, y) << (8 - bitCount - bit % 8));
      }
    }
    for (int x = 0; x < width && bitCount >= 8; ++x) {
      const std::uint32_t v = value(x, y);
      for (int i = 0; i < bitCount / 8; ++i) row.push_back(std::uint8_t(v >> (8 * i)));
    }
    row.resize(std::size_t(bmp::RowBytes(width, bitCount)), kJunk);
    out.insert(out.end(), row.begin(), row.end());
  }
  return out;
}

}  // namespace bootpane
