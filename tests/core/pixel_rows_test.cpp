#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "core/pixels/picture.h"
#include "core/pixels/pixel_rows.h"

namespace bootpane {
namespace {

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
