#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/pixels/smooth_scale.h"

namespace bootpane {
namespace {

struct Pixels {
  int width, height;
  std::vector<std::uint32_t> data;

  Pixels(int w, int h, std::uint32_t fill = 0) : width(w), height(h), data(std::size_t(w) * std::size_t(h), fill) {}
  std::uint32_t& At(int x, int y) { return data[std::size_t(y) * std::size_t(width) + std::size_t(x)]; }
  PictureView view() { return {data.data(), width, height, width}; }
};

Pixels Place(Pixels& picture, Size target, Fit fit, std::uint32_t background) {
  Pixels out(target.width, target.height, 0x12345678u);  // every pixel must be set
  PlaceOnBackground(picture.view(), PlacePicture({picture.width, picture.height}, target, fit), background, out.view());
  return out;
}

std::string Name(Size source, Size target, Fit fit) {
  return std::to_string(source.width) + "x" + std::to_string(source.height) + " -> " + std::to_string(target.width) +
         "x" + std::to_string(target.height) + " fit " + std::to_string(int(fit));
}

// Growing, shrinking and both, on each axis, with odd sides and 1-pixel ones.
const Size kSizes[][2] = {
    {{7, 5}, {7, 5}},  {{3, 2}, {17, 11}}, {{40, 30}, {7, 5}},   {{5, 40}, {33, 6}},   {{1, 1}, {9, 4}},
    {{13, 1}, {4, 9}}, {{1, 9}, {9, 1}},   {{800, 3}, {80, 48}}, {{6, 601}, {80, 48}}, {{19, 23}, {23, 19}},
};
constexpr Fit kFits[] = {Fit::kCover, Fit::kContain, Fit::kStretch};

// A picture of one colour stays that colour wherever PlacePicture puts it,
// and the background fills the rest; a translucent colour shows over the
// background as it does in a 1 x 1 picture left at its size.
TEST(SmoothScale, OneColourLandsWherePlacePictureSays) {
  const std::uint32_t background = 0x204060;
  for (const std::uint32_t straight : {0xFFC08020u, 0x80C08020u, 0x00C08020u}) {
    Pixels one(1, 1, straight);
    PremultiplyAlpha(one.view());
    const std::uint32_t shown = Place(one, {1, 1}, Fit::kStretch, background).At(0, 0);
    for (const auto& sizes : kSizes) {
      for (const Fit fit : kFits) {
        Pixels picture(sizes[0].width, sizes[0].height, straight);
        PremultiplyAlpha(picture.view());
        Pixels out = Place(picture, sizes[1], fit, background);
        const Placement at = PlacePicture(sizes[0], sizes[1], fit);
        for (int y = 0; y < out.height; ++y) {
          for (int x = 0; x < out.width; ++x) {
            const bool inside = x >= at.topLeft.x && x < at.topLeft.x + at.scaled.width && y >= at.topLeft.y &&
                                y < at.topLeft.y + at.scaled.height;
            ASSERT_EQ(out.At(x, y), inside ? shown : 0xFF000000u | background)
                << Name(sizes[0], sizes[1], fit) << " alpha " << (straight >> 24) << " at " << x << "," << y;
          }
        }
      }
    }
  }
}

// Each axis is scaled on its own: stripes across one axis stay stripes, so
// every row (or column) of the result is the same.
TEST(SmoothScale, AxesAreScaledApart) {
  for (const auto& sizes : kSizes) {
    Pixels columns(sizes[0].width, sizes[0].height), rows(sizes[0].width, sizes[0].height);
    for (int y = 0; y < columns.height; ++y) {
      for (int x = 0; x < columns.width; ++x) {
        columns.At(x, y) = 0xFF000000u | std::uint32_t(x * 37 % 256) << 8 | std::uint32_t(x * 91 % 256);
        rows.At(x, y) = 0xFF000000u | std::uint32_t(y * 53 % 256) << 16 | std::uint32_t(y * 29 % 256);
      }
    }
    Pixels across = Place(columns, sizes[1], Fit::kStretch, 0), down = Place(rows, sizes[1], Fit::kStretch, 0);
    for (int y = 0; y < across.height; ++y) {
      for (int x = 0; x < across.width; ++x) {
        ASSERT_EQ(across.At(x, y), across.At(x, 0))
            << Name(sizes[0], sizes[1], Fit::kStretch) << " at " << x << "," << y;
        ASSERT_EQ(down.At(x, y), down.At(0, y)) << Name(sizes[0], sizes[1], Fit::kStretch) << " at " << x << "," << y;
      }
    }
  }
}

// Shrinking by a power of two weighs each covered pixel alike (2^14 divides
// evenly; other factors leave the last pixel a little less), and the sums
// are truncated: each result is the floor of its block's mean.
TEST(SmoothScale, ShrinkingByAWholeFactorAveragesEachBlock) {
  for (const int factor : {2, 4, 8}) {
    Pixels picture(3 * factor, 2 * factor);
    for (int y = 0; y < picture.height; ++y) {
      for (int x = 0; x < picture.width; ++x) {
        picture.At(x, y) = 0xFF000000u | std::uint32_t((x * 73 + y * 151) % 256) << 16 |
                           std::uint32_t((x * x + 7 * y) % 256) << 8 | std::uint32_t((x + y * y * 3) % 256);
      }
    }
    const Pixels out = Place(picture, {3, 2}, Fit::kStretch, 0);
    for (int by = 0; by < 2; ++by) {
      for (int bx = 0; bx < 3; ++bx) {
        std::uint32_t expected = 0xFF000000u;
        for (int shift = 0; shift < 24; shift += 8) {
          std::uint32_t sum = 0;
          for (int y = by * factor; y < (by + 1) * factor; ++y) {
            for (int x = bx * factor; x < (bx + 1) * factor; ++x) sum += (picture.At(x, y) >> shift) & 0xFF;
          }
          expected |= sum / std::uint32_t(factor * factor) << shift;
        }
        EXPECT_EQ(out.data[std::size_t(by) * 3 + std::size_t(bx)], expected) << "factor " << factor;
      }
    }
  }
}

// Premultiplying keeps opaque and transparent pixels exact and never makes
// a colour brighter than its alpha, so the painting cannot carry over.
TEST(SmoothScale, PremultipliedColoursStayWithinTheirAlpha) {
  Pixels all(256, 256);
  for (int a = 0; a < 256; ++a) {
    for (int c = 0; c < 256; ++c) all.At(c, a) = std::uint32_t(a) << 24 | std::uint32_t(c) << 16 | 0xFF00u | 0x00u;
  }
  PremultiplyAlpha(all.view());
  for (int a = 0; a < 256; ++a) {
    for (int c = 0; c < 256; ++c) {
      const std::uint32_t p = all.At(c, a);
      const std::uint32_t red = (p >> 16) & 0xFF, green = (p >> 8) & 0xFF;
      ASSERT_EQ(p >> 24, std::uint32_t(a));
      ASSERT_LE(red, std::uint32_t(a));
      ASSERT_EQ(green, std::uint32_t(a)) << "255 * a / 255";
      ASSERT_NEAR(double(red), c * a / 255.0, 0.51) << c << " at alpha " << a;
      ASSERT_EQ(p & 0xFF, 0u);
    }
  }
}

}  // namespace
}  // namespace bootpane
