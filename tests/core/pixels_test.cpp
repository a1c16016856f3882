// The core's pixel rules without any front end: where a picture is fitted,
// the dithers, and the picture type.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "core/container/startupres.h"
#include "core/error.h"
#include "core/pixels/dithers.h"
#include "core/pixels/picture.h"
#include "core/pixels/pixel_rows.h"
#include "core/pixels/placement.h"

namespace bootpane {
namespace {

// `scaled` is the source's size after fitting. `topLeft` is where its corner lands in the target,
// and a negative coordinate means that side is cropped.
struct PlacementCase {
  const char* name;
  Size source, target;
  Fit fit;
  Size scaled;
  Point topLeft;
};

// clang-format off
const PlacementCase kPlacements[] = {
    {"cover, wider target: fit the width, crop rows", {400, 400}, {800, 480}, Fit::kCover, {800, 800}, {0, -160}},
    {"contain, wider target: fit the height, bars left and right", {400, 400}, {800, 480}, Fit::kContain, {480, 480}, {160, 0}},
    {"stretch: the target whatever the source", {17, 3}, {800, 480}, Fit::kStretch, {800, 480}, {0, 0}},
    {"cover of a wide picture: the width rounds (1441.44) and the crop truncates toward zero (-480.5)", {1000, 333}, {480, 480}, Fit::kCover, {1441, 480}, {-480, 0}},
    {"contain rounds 42.86 up, not down", {7, 3}, {100, 100}, Fit::kContain, {100, 43}, {0, 28}},
    {"contain rounds 14.29 down, not up", {7, 1}, {100, 100}, Fit::kContain, {100, 14}, {0, 43}},
    {"an odd excess loses its last row: (3 - 4) / 2 truncates to 0", {1, 1}, {4, 3}, Fit::kCover, {4, 4}, {0, 0}},
    {"a side never scales to 0", {10000, 1}, {100, 100}, Fit::kContain, {100, 1}, {0, 49}},
};
// clang-format on

TEST(PlacePicture, FitsLikeTheWindowCentres) {
  for (const PlacementCase& c : kPlacements) {
    // For the first case, cover scales 400 x 400 by the larger ratio, 800/400 = 2, to 800 x 800,
    // so y = (480 - 800) / 2 = -160. Contain uses the smaller ratio, 480/400 = 1.2, giving 480 x
    // 480 at x = (800 - 480) / 2 = 160.
    const Placement placement = PlacePicture(c.source, c.target, c.fit);
    EXPECT_EQ(placement.scaled, c.scaled)
        << c.name << ": got " << placement.scaled.width << " x " << placement.scaled.height;
    EXPECT_EQ(placement.topLeft, c.topLeft) << c.name << ": got " << placement.topLeft.x << ", " << placement.topLeft.y;
  }
}

// Channel 0 is the lowest byte of the ColorValue.
int Channel(std::uint32_t pixel, int channel) { return int((ColorFromRgb32(pixel) >> (8 * channel)) & 0xFF); }

Picture Flat(int width, int height, ColorValue colour) {
  Picture picture(width, height, HeapPictureMemory());
  picture.Fill(Rgb32FromColor(colour));
  return picture;
}

TEST(Dithers, EveryPixelEndsAsADeviceColour) {
  Picture ramp(256, 4, HeapPictureMemory());
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 256; ++x)
      ramp.Row(y)[x] = Rgb32FromColor(MakeColor(std::uint8_t(x), std::uint8_t(255 - x), std::uint8_t(x * 7)));
  }
  for (const Dither dither : {Dither::kNone, Dither::kOrdered, Dither::kDiffusion}) {
    Picture out(256, 4, HeapPictureMemory());
    ToDeviceColours(ramp.view(), dither, out.view());
    for (int y = 0; y < 4; ++y) {
      for (int x = 0; x < 256; ++x) {
        const ColorValue c = ColorFromRgb32(out.Row(y)[x]);
        // A colour is a device colour when a round trip through its Rgb565 word leaves it
        // unchanged.
        ASSERT_EQ(c, Rgb565ToColor(ColorToRgb565(c))) << "dither " << int(dither) << " at " << x << "," << y;
      }
    }
  }
}

TEST(Dithers, NoneIsPlainTruncation) {
  const Picture flat = Flat(3, 2, MakeColor(7, 3, 250));
  Picture out(3, 2, HeapPictureMemory());
  ToDeviceColours(flat.view(), Dither::kNone, out.view());
  for (int y = 0; y < 2; ++y) {
    // Each channel is cut down to its step with no rounding: 7 and 3 fall to 0, and 250 falls to
    // 248.
    for (int x = 0; x < 3; ++x) EXPECT_EQ(ColorFromRgb32(out.Row(y)[x]), MakeColor(0, 0, 248));
  }
}

// On a flat colour each dither averages to the colour itself: ordered
// exactly over every 8 x 8 tile, diffusion over the picture.
TEST(Dithers, KeepTheMeanOfAFlatColour) {
  for (const ColorValue colour : {MakeColor(100, 101, 102), MakeColor(3, 1, 6), MakeColor(247, 251, 0)}) {
    const Picture flat = Flat(64, 48, colour);
    Picture ordered(64, 48, HeapPictureMemory()), diffused(64, 48, HeapPictureMemory());
    ToDeviceColours(flat.view(), Dither::kOrdered, ordered.view());
    ToDeviceColours(flat.view(), Dither::kDiffusion, diffused.view());
    for (int ch = 0; ch < 3; ++ch) {
      for (int ty = 0; ty < 48; ty += 8) {
        for (int tx = 0; tx < 64; tx += 8) {
          int sum = 0;
          for (int y = ty; y < ty + 8; ++y) {
            for (int x = tx; x < tx + 8; ++x) sum += Channel(ordered.Row(y)[x], ch);
          }
          // The ordered dither must hit exactly 64 times the level in each tile, with no rounding
          // allowed.
          ASSERT_EQ(sum, 64 * ((colour >> (8 * ch)) & 0xFF)) << "tile " << tx << "," << ty << " channel " << ch;
        }
      }
      double sum = 0;
      for (int y = 0; y < 48; ++y) {
        for (int x = 0; x < 64; ++x) sum += Channel(diffused.Row(y)[x], ch);
      }
      // Diffusion is held only to the mean over all 64 x 48 pixels, within 0.1 of a level.
      EXPECT_NEAR(sum / (64 * 48), double((colour >> (8 * ch)) & 0xFF), 0.1) << "channel " << ch;
    }
  }
}

// Floyd-Steinberg runs each row the other way from the last, so its error
// does not drift to one side. A row of a colour with no error before it
// dithers to one pattern left to right; under a row that leaves no error (a
// device colour), the same row must come out as that pattern mirrored.
TEST(Dithers, DiffusionRunsEveryOtherRowRightToLeft) {
  constexpr int kWidth = 11;
  const ColorValue colour = MakeColor(101, 33, 77);
  const Picture alone = Flat(kWidth, 1, colour);
  Picture pattern(kWidth, 1, HeapPictureMemory());
  ToDeviceColours(alone.view(), Dither::kDiffusion, pattern.view());
  const std::vector<std::uint32_t> leftToRight(pattern.Row(0), pattern.Row(0) + kWidth);
  const std::vector<std::uint32_t> mirrored(leftToRight.rbegin(), leftToRight.rend());
  // If the pattern read the same both ways, the mirrored comparison below could not tell the
  // direction.
  ASSERT_NE(leftToRight, mirrored) << "the colour must dither to a pattern that shows its direction";

  // Row 0 is already a device colour, so it passes no error down. Row 1 is then dithered as the
  // second row, right to left.
  Picture twoRows = Flat(kWidth, 2, Rgb565ToColor(0x8410));  // row 0: a device colour, no error
  for (int x = 0; x < kWidth; ++x) twoRows.Row(1)[x] = Rgb32FromColor(colour);
  Picture out(kWidth, 2, HeapPictureMemory());
  ToDeviceColours(twoRows.view(), Dither::kDiffusion, out.view());
  EXPECT_EQ(std::vector<std::uint32_t>(out.Row(1), out.Row(1) + kWidth), mirrored);
}

TEST(Picture, TakesItsMemoryFromItsMakerAndGivesItBack) {
  struct Counting final : PictureMemory {
    void* Allocate(std::size_t bytes) override {
      allocated += bytes;
      // Counting delegates to the heap maker and only tallies bytes.
      return HeapPictureMemory().Allocate(bytes);
    }
    void Free(void* memory, std::size_t bytes) override {
      freed += bytes;
      HeapPictureMemory().Free(memory, bytes);
    }
    std::size_t allocated = 0, freed = 0;
  } memory;
  {
    Picture a(5, 3, memory);
    // 5 x 3 pixels of 4 bytes each is 60 bytes.
    EXPECT_EQ(memory.allocated, 5u * 3 * 4);
    Picture b = std::move(a);
    // The moved-from picture owns nothing, so its destruction frees nothing and `freed` is not
    // counted twice.
    EXPECT_TRUE(a.empty());
    EXPECT_EQ(b.width(), 5);
    Picture none(0, 7, memory);  // a side of 0 takes nothing
    EXPECT_TRUE(none.empty());
  }
  // All three pictures are destroyed by this point, so every allocated byte must have been freed.
  EXPECT_EQ(memory.freed, memory.allocated);

  struct Refusing final : PictureMemory {
    // A null result must make the Picture constructor throw rather than hand out a picture with no
    // memory.
    void* Allocate(std::size_t) override { return nullptr; }
    void Free(void*, std::size_t) override {}
  } refusing;
  try {
    Picture p(2, 2, refusing);
    FAIL() << "a refusal of memory must not pass";
  } catch (const Error& e) {
    EXPECT_STREQ(e.what(), "Out of memory");
  }
}

}  // namespace
}  // namespace bootpane
