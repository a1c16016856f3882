// Little-endian integers, the byte order of the container and of BMP files
// alike: one encode/decode pair per width, so that neither the host's byte
// order nor the alignment of the bytes ever matters.
//
//   EncodeFixed32(p, 0x04030201) gives p[0..3] = 01 02 03 04.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

namespace bootpane {

// On a little-endian host the word is stored whole (memcpy, any alignment):
// a loop of these then becomes vector stores, where two byte stores a word
// kept the pack's words loop at a third of that speed.
inline void EncodeFixed16(std::uint8_t* dst, std::uint16_t value) {
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(dst, &value, sizeof value);
  } else {
    dst[0] = static_cast<std::uint8_t>(value);
    dst[1] = static_cast<std::uint8_t>(value >> 8);
  }
}

inline std::uint16_t DecodeFixed16(const std::uint8_t* src) {
  return static_cast<std::uint16_t>(src[0] | (src[1] << 8));
}

// Signed, as the container's fields are; an unsigned field is the same bits
// read through a cast.
inline void EncodeFixed32(std::uint8_t* dst, std::int32_t value) {
  const auto bits = static_cast<std::uint32_t>(value);
  dst[0] = static_cast<std::uint8_t>(bits);
  dst[1] = static_cast<std::uint8_t>(bits >> 8);
  dst[2] = static_cast<std::uint8_t>(bits >> 16);
  dst[3] = static_cast<std::uint8_t>(bits >> 24);
}

inline std::int32_t DecodeFixed32(const std::uint8_t* src) {
  const std::uint32_t bits = std::uint32_t{src[0]} | (std::uint32_t{src[1]} << 8) | (std::uint32_t{src[2]} << 16) |
                             (std::uint32_t{src[3]} << 24);
  return static_cast<std::int32_t>(bits);
}

}  // namespace bootpane
