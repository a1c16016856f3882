// The StartUpRes.dll container: the power-on pictures of the navigation
// device. Despite its name the file holds no code, only up to eight raw images.
//
// Layout (all integers little-endian, signed 32-bit; no padding anywhere):
//
//   offset  size  field
//   0       4     entryCount   always written as 8; the reader ignores it
//   then up to eight entries, entry i belonging to slot index i:
//   +0      4     kind         (i mod 2) + 1, with an image or without:
//                              1, 2, 1, 2 ...; the reader ignores it
//   +4      4     width        pixels
//   +8      4     height       pixels
//   +12     4     dataSize     bytes of pixel data that follow; width*height*2,
//                              wrapping in 32 bits; 0 for an absent entry
//   +16     4     present      nonzero when pixel data follows
//   +20     dataSize bytes     RGB565 words, row-major from the top-left,
//                              rows unpadded
//
// An absent entry is written with width 0x00403374 and height 0x004020C4, not
// 0, and dataSize 0; every absent entry carries these same two values, and the
// reader never looks at them.
// Eight absent entries make the smallest file: 4 + 8 * 20 = 164 bytes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/container/little_endian.h"

namespace bootpane {

inline constexpr int kSlotCount = 8;
inline constexpr std::size_t kFileHeaderSize = 4;
inline constexpr std::size_t kEntryHeaderSize = 20;
inline constexpr std::size_t kPixelWordSize = 2;
inline constexpr std::int32_t kWrittenEntryCount = kSlotCount;
inline constexpr std::int32_t kAbsentWidth = 0x00403374;   // 4207476
inline constexpr std::int32_t kAbsentHeight = 0x004020C4;  // 4202692

// Where each field of an entry header sits, from the start of the entry.
inline constexpr std::size_t kKindOffset = 0;
inline constexpr std::size_t kWidthOffset = 4;
inline constexpr std::size_t kHeightOffset = 8;
inline constexpr std::size_t kDataSizeOffset = 12;
inline constexpr std::size_t kPresentOffset = 16;

constexpr std::int32_t KindOfEntry(int index) { return index % 2 + 1; }

struct EntryHeader {
  std::int32_t kind = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::int32_t dataSize = 0;
  std::int32_t present = 0;

  bool HasImage() const { return present != 0; }
  // dataSize div 2, truncating toward zero; zero or negative sizes give none.
  std::int64_t WordCount() const { return dataSize > 0 ? dataSize / 2 : 0; }

  friend bool operator==(const EntryHeader&, const EntryHeader&) = default;
};

// The header the writer puts before slot `index`'s pixels, or for an empty slot.
EntryHeader PresentEntry(int index, std::int32_t width, std::int32_t height);
EntryHeader AbsentEntry(int index);

void EncodeEntryHeader(std::uint8_t* dst, const EntryHeader& header);
EntryHeader DecodeEntryHeader(const std::uint8_t* src);

// A colour value holds red in bits 0-7, green in 8-15 and blue in 16-23.
using ColorValue = std::uint32_t;

constexpr ColorValue MakeColor(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
  return ColorValue{red} | (ColorValue{green} << 8) | (ColorValue{blue} << 16);
}

// Keeps the top 5, 6 and 5 bits of red, green and blue. Truncation, not
// rounding or dithering: the format drops the low bits, and so every colour
// Rgb565ToColor gives comes back as the word it came from.
constexpr std::uint16_t ColorToRgb565(ColorValue c) {
  return static_cast<std::uint16_t>(((c << 8) & 0xF800) | ((c >> 5) & 0x07E0) | ((c >> 19) & 0x001F));
}

// Shifts each channel back into place with zero low bits (no bit
// replication), so ColorToRgb565(Rgb565ToColor(w)) == w for every word.
constexpr ColorValue Rgb565ToColor(std::uint16_t w) {
  return ((ColorValue{w} & 0x001F) << 19) | ((ColorValue{w} & 0x07E0) << 5) | ((ColorValue{w} & 0xF800) >> 8);
}

}  // namespace bootpane
