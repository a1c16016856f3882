#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "core/container/startupres.h"
#include "core/pixels/picture.h"
#include "core/pixels/pixel_rows.h"

namespace bootpane {
namespace {

// Every colour's word, by the rule's own two steps, and in the container's
// byte order: all 2^24 colours, with their top byte set or not, in rows of
// a length that leaves the vector loop a remainder.
TEST(PixelRows, WordsAreEachColoursRgb565InLittleEndianBytes) {
  constexpr std::size_t kRow = 4099;
  std::vector<std::uint32_t> pixels(kRow);
  std::vector<std::uint8_t> bytes(kRow * 2);
  std::uint64_t wrong = 0;
  for (std::uint32_t first = 0; first < (1u << 24); first += kRow) {
    const std::size_t count = std::min<std::size_t>(kRow, (1u << 24) - first);
    for (std::size_t x = 0; x < count; ++x) pixels[x] = (first + std::uint32_t(x)) | (x % 2 ? kOpaque : 0);
    WordBytesFromPixels(pixels.data(), count, bytes.data());
    for (std::size_t x = 0; x < count; ++x) {
      const std::uint16_t word = ColorToRgb565(ColorFromRgb32(pixels[x]));
      wrong += bytes[2 * x] != std::uint8_t(word) || bytes[2 * x + 1] != std::uint8_t(word >> 8);
    }
  }
  EXPECT_EQ(wrong, 0u);
}

// Rows of several lengths, so that the vector loops' full steps and their
// remainders are all taken: every byte of the 24-bit row, and the top byte
// of every pixel, decides whether the row matches.
TEST(PixelRows, Bgr24MatchesExactlyThePixelsItReadsAs) {
  for (const std::size_t count : {std::size_t{1}, std::size_t{7}, std::size_t{33}, std::size_t{100}}) {
    std::vector<std::uint32_t> pixels(count);
    for (std::size_t x = 0; x < count; ++x) pixels[x] = kOpaque | std::uint32_t(x * 2654435761u) >> 8;
    std::vector<std::uint8_t> bytes(count * 3);
    Bgr24FromPixels(pixels.data(), count, bytes.data());
    std::vector<std::uint32_t> read(count);
    PixelsFromBgr24(bytes.data(), count, read.data());
    ASSERT_EQ(read, pixels) << count << " pixels";
    EXPECT_TRUE(Bgr24MatchesPixels(bytes.data(), count, pixels.data())) << count << " pixels";
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      bytes[i] ^= 0x10;
      EXPECT_FALSE(Bgr24MatchesPixels(bytes.data(), count, pixels.data())) << count << " pixels, byte " << i;
      bytes[i] ^= 0x10;
    }
    for (std::size_t x = 0; x < count; ++x) {
      pixels[x] &= 0x7FFFFFFF;
      EXPECT_FALSE(Bgr24MatchesPixels(bytes.data(), count, pixels.data())) << count << " pixels, top byte of " << x;
      pixels[x] |= kOpaque;
    }
  }
}

}  // namespace
}  // namespace bootpane
