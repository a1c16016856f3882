// Builds StartUpRes containers byte by byte for tests, independent of the
// writer under test.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "core/container/startupres.h"

namespace bootpane::testing {

class ContainerBytes {
 public:
  // Little-endian, low byte first: 0x01020304 gives 04 03 02 01, and -1 goes through uint32 as FF
  // FF FF FF.
  ContainerBytes& Int(std::int32_t v) {
    for (int i = 0; i < 4; ++i) bytes.push_back(std::uint8_t(std::uint32_t(v) >> (8 * i)));
    return *this;
  }
  ContainerBytes& Word(std::uint16_t w) {
    bytes.push_back(std::uint8_t(w));
    bytes.push_back(std::uint8_t(w >> 8));
    return *this;
  }
  ContainerBytes& Byte(std::uint8_t b) {
    bytes.push_back(b);
    return *this;
  }
  // A header is just the entry count as one Int.
  ContainerBytes& Header(std::int32_t entryCount = 8) { return Int(entryCount); }
  ContainerBytes& Entry(std::int32_t kind, std::int32_t width, std::int32_t height, std::int32_t dataSize,
                        std::int32_t present) {
    return Int(kind).Int(width).Int(height).Int(dataSize).Int(present);
  }
  // The kind alternates with the index: even gives 1, odd gives 2; data size and present are 0.
  ContainerBytes& Absent(int index) { return Entry(index % 2 + 1, kAbsentWidth, kAbsentHeight, 0, 0); }
  // A present entry with exactly width * height words, word k = first + k.
  ContainerBytes& Image(int index, int width, int height, std::uint16_t first = 1) {
    // Two bytes a word: a 3 x 2 image declares 12 bytes and writes the six words first to first +
    // 5, which wrap past 0xFFFF through the cast.
    Entry(index % 2 + 1, width, height, width * height * 2, 1);
    for (int k = 0; k < width * height; ++k) Word(std::uint16_t(first + k));
    return *this;
  }
  ContainerBytes& Words(std::initializer_list<std::uint16_t> words) {
    for (std::uint16_t w : words) Word(w);
    return *this;
  }
  // Cuts the container to size bytes for truncated input, or, when size is larger, pads it with
  // zero bytes.
  ContainerBytes& Cut(std::size_t size) {
    bytes.resize(size);
    return *this;
  }

  std::vector<std::uint8_t> bytes;
};

}  // namespace bootpane::testing
