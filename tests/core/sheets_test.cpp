// The pictures drawn to look at before flashing: the test card, the
// container sheet and the dither preview, read back pixel by pixel.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "core/container/slot_sizes.h"
#include "core/pixels/dither_measure.h"
#include "core/pixels/pixel_rows.h"
#include "core/sheets/container_sheet.h"
#include "core/sheets/dither_preview.h"
#include "core/sheets/test_card.h"
#include "tests/support/container_bytes.h"

namespace bootpane {
namespace {

using testing::ContainerBytes;

std::uint16_t WordAt(const Picture& picture, int x, int y) { return ColorToRgb565(ColorFromRgb32(picture.Row(y)[x])); }
std::uint32_t Shown(std::uint16_t word) { return Rgb32FromColor(Rgb565ToColor(word)); }

Picture Card(int width, int height, int slot = 1) {
  Picture card(width, height, HeapPictureMemory());
  DrawTestCard(card.view(), slot);
  return card;
}

// --- the test card ----------------------------------------------------------------

struct CardSize {
  int width, height;
};
constexpr CardSize kCardSizes[] = {{1, 1},   {2, 3},     {5, 5},     {9, 4},      {17, 13},    {64, 48},
                                   {68, 40}, {320, 240}, {800, 480}, {1024, 600}, {1920, 1080}};

// Every pixel is a device colour: the card packs to exactly the words it shows.
TEST(TestCard, EveryPixelIsADeviceColourAndTheEdgeIsFramed) {
  for (const CardSize& s : kCardSizes) {
    const Picture card = Card(s.width, s.height);
    const std::string name = std::to_string(s.width) + "x" + std::to_string(s.height);
    for (int y = 0; y < s.height; ++y) {
      for (int x = 0; x < s.width; ++x) {
        ASSERT_EQ(card.Row(y)[x], Shown(WordAt(card, x, y))) << name << " at " << x << "," << y;
        const bool edge = x == 0 || y == 0 || x == s.width - 1 || y == s.height - 1;
        if (edge) {
          ASSERT_EQ(WordAt(card, x, y), 0xFFFF) << name << ": the frame at " << x << "," << y;
        }
      }
    }
  }
}

// The mark is in the top-left corner only: mirrored or upside down, the
// card shows it elsewhere.
TEST(TestCard, TheCornerMarkIsAsymmetric) {
  for (const CardSize& s : kCardSizes) {
    if (s.width < 17 || s.height < 13) continue;
    const Picture card = Card(s.width, s.height);
    const std::string name = std::to_string(s.width) + "x" + std::to_string(s.height);
    EXPECT_EQ(WordAt(card, 1, 1), kCardMarkWord) << name;
    EXPECT_EQ(WordAt(card, s.width - 2, 1), kCardGapWord) << name << ": mirrored";
    EXPECT_EQ(WordAt(card, 1, s.height - 2), kCardGapWord) << name << ": upside down";
    EXPECT_EQ(WordAt(card, s.width - 2, s.height - 2), kCardGapWord) << name << ": turned";
  }
}

TEST(TestCard, BarsArePureWordsInOrder) {
  const std::uint16_t expected[] = {0xFFFF, 0xFFE0, 0x07FF, 0x07E0, 0xF81F, 0xF800, 0x001F, 0x0000};
  for (const CardSize& s : kCardSizes) {
    if (s.width < 64 || s.height < 40) continue;
    const Picture card = Card(s.width, s.height);
    // Halfway down the upper half, the middle of each eighth of the width.
    const int y = 2 + (s.height - 4) / 4;
    for (int bar = 0; bar < 8; ++bar) {
      const int x = 2 + (2 * bar + 1) * (s.width - 4) / 16;
      EXPECT_EQ(WordAt(card, x, y), expected[bar]) << s.width << "x" << s.height << ", bar " << bar;
    }
  }
}

// Each ramp row runs through every level of its channel, darkest on the
// left, once the card is wide enough to hold them.
TEST(TestCard, RampsHoldEveryLevel) {
  const struct {
    const char* name;
    int levels;
    std::uint16_t (*word)(int);
  } ramps[] = {
      {"red", 32, [](int l) { return std::uint16_t(l << 11); }},
      {"green", 64, [](int l) { return std::uint16_t(l << 5); }},
      {"blue", 32, [](int l) { return std::uint16_t(l); }},
      {"grey", 32, [](int l) { return std::uint16_t(l << 11 | l << 6 | l); }},
  };
  for (const CardSize& s : kCardSizes) {
    if (s.width < 68 || s.height < 40) continue;
    const Picture card = Card(s.width, s.height);
    const TestCardLayout layout = LayOutTestCard(s.width, s.height);
    for (int r = 0; r < 4; ++r) {
      const Rect& ramp = layout.ramps[std::size_t(r)];
      ASSERT_FALSE(ramp.empty()) << ramps[r].name;
      const int y = ramp.y + ramp.height / 2;
      std::vector<std::uint16_t> seen;
      for (int x = ramp.x; x < ramp.right(); ++x) {
        if (seen.empty() || seen.back() != WordAt(card, x, y)) seen.push_back(WordAt(card, x, y));
      }
      std::vector<std::uint16_t> expected;
      for (int l = 0; l < ramps[r].levels; ++l) expected.push_back(ramps[r].word(l));
      EXPECT_EQ(seen, expected) << s.width << "x" << s.height << ", " << ramps[r].name;
    }
  }
}

TEST(TestCard, TheSlotNumberIsDrawnInTheMark) {
  const Picture one = Card(320, 240, 1), seven = Card(320, 240, 7), none = Card(320, 240, 0);
  const Rect mark = LayOutTestCard(320, 240).mark;
  int differ17 = 0, differ1none = 0;
  for (int y = 0; y < mark.height; ++y) {
    for (int x = 0; x < mark.width; ++x) {
      differ17 += one.Row(y)[x] != seven.Row(y)[x];
      differ1none += one.Row(y)[x] != none.Row(y)[x];
    }
  }
  EXPECT_GT(differ17, 0);
  EXPECT_GT(differ1none, 0);
}

// Each of the eight slots has a number of its own in its card's mark, and
// nothing of it outside the mark.
TEST(TestCard, EverySlotsNumberIsItsOwn) {
  for (const CardSize& s : {CardSize{320, 240}, CardSize{800, 480}}) {
    const Picture none = Card(s.width, s.height, 0);
    const Rect mark = LayOutTestCard(s.width, s.height).mark;
    std::set<std::vector<std::uint32_t>> marks;
    for (int slot = 1; slot <= kSlotCount; ++slot) {
      const Picture card = Card(s.width, s.height, slot);
      const std::string name =
          std::to_string(s.width) + "x" + std::to_string(s.height) + ", slot " + std::to_string(slot);
      std::vector<std::uint32_t> pixels;
      int inked = 0, outside = 0;
      for (int y = 0; y < s.height; ++y) {
        for (int x = 0; x < s.width; ++x) {
          const bool differs = card.Row(y)[x] != none.Row(y)[x];
          if (mark.Contains(x, y)) {
            pixels.push_back(card.Row(y)[x]);
            inked += differs;
          } else {
            outside += differs;
          }
        }
      }
      EXPECT_GT(inked, 0) << name << ": no number in the mark";
      EXPECT_EQ(outside, 0) << name;
      EXPECT_TRUE(marks.insert(pixels).second) << name << ": the mark of an earlier slot";
    }
  }
}

// --- which slots are of another size --------------------------------------------

TEST(SlotSizes, TheOddOnesAreNamed) {
  using Sizes = std::array<std::optional<Size>, kSlotCount>;
  const Size wide{800, 480}, vga{640, 480}, big{1024, 600};
  const struct {
    const char* name;
    Sizes sizes;
    std::vector<std::string> texts;
  } cases[] = {
      {"all alike", {wide, wide, std::nullopt, wide}, {}},
      {"none", {}, {}},
      {"one alone", {std::nullopt, vga}, {}},
      {"slot 3 differs", {wide, wide, vga, wide, wide}, {"slot 3 is 640 x 480, the others 800 x 480"}},
      {"two other sizes",
       {wide, wide, vga, wide, big},
       {"slot 3 is 640 x 480, most others 800 x 480", "slot 5 is 1024 x 600, most others 800 x 480"}},
      {"a tie names none", {vga, wide, vga, wide}, {}},
      {"a tie among the odd ones",
       {wide, wide, wide, vga, big},
       {"slot 4 is 640 x 480, most others 800 x 480", "slot 5 is 1024 x 600, most others 800 x 480"}},
  };
  for (const auto& c : cases) {
    const SlotSizes survey = SurveySlotSizes(c.sizes);
    std::vector<std::string> texts;
    for (const OddSizedSlot& odd : survey.odd) texts.push_back(OddSizeText(survey, odd));
    EXPECT_EQ(texts, c.texts) << c.name;
  }
}

// --- the container sheet -----------------------------------------------------------

constexpr std::uint16_t kRed = 0xF800, kBlue = 0x001F, kGreen = 0x07E0, kYellow = 0xFFE0;

// A 20 x 12 entry (the thumbnail's shape): the top half `top`, the bottom `bottom`.
ContainerBytes& TwoColours(ContainerBytes& bytes, int index, std::uint16_t top, std::uint16_t bottom, int width = 20,
                           int height = 12, int extraBytes = 0) {
  bytes.Entry(index % 2 + 1, width, height, width * height * 2 + extraBytes, 1);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) bytes.Word(y < height / 2 ? top : bottom);
  }
  for (int k = 0; k < extraBytes / 2; ++k) bytes.Word(top);  // outside the picture
  return bytes;
}

Picture SheetOf(const std::vector<std::uint8_t>& bytes) {
  MemorySource source(bytes);
  BufferedReader in(source);
  return DrawSheet(ReadSheetContents(in, HeapPictureMemory()), HeapPictureMemory());
}

// Where the thumbnail of slot `index` shows its top or bottom half (also
// for a picture of half the common size, shown at half the size), and
// whether the cell carries the mark's border.
std::uint32_t ThumbnailTop(const Picture& sheet, int index) {
  const Rect box = LayOutSheet().thumbnails[std::size_t(index)];
  return sheet.Row(box.y + 3 * box.height / 8)[box.x + box.width / 2];
}
std::uint32_t ThumbnailBottom(const Picture& sheet, int index) {
  const Rect box = LayOutSheet().thumbnails[std::size_t(index)];
  return sheet.Row(box.y + 5 * box.height / 8)[box.x + box.width / 2];
}
bool Marked(const Picture& sheet, int index) {
  const Rect cell = LayOutSheet().cells[std::size_t(index)];
  return sheet.Row(cell.y + 1)[cell.x + 1] == kSheetMark &&
         sheet.Row(cell.bottom() - 2)[cell.right() - 2] == kSheetMark;
}
// On the absent mark's cross, clear of its text.
std::uint32_t CrossPixel(const Picture& sheet, int index) {
  const Rect box = LayOutSheet().thumbnails[std::size_t(index)];
  return sheet.Row(box.y + 12 * box.height / box.width)[box.x + 12];
}

TEST(ContainerSheet, EightSlotsInTheWindowsOrderWithAbsentAndOddOnesMarked) {
  ContainerBytes bytes;
  bytes.Header();
  TwoColours(bytes, 0, kRed, kBlue);
  TwoColours(bytes, 1, kGreen, kYellow);
  bytes.Absent(2);
  TwoColours(bytes, 3, kBlue, kRed);
  TwoColours(bytes, 4, kYellow, kGreen, 10, 6);  // another size
  TwoColours(bytes, 5, kRed, kRed, 20, 12, 2);   // a word more than the picture holds
  bytes.Absent(6);
  TwoColours(bytes, 7, kGreen, kBlue);
  const Picture sheet = SheetOf(bytes.bytes);
  ASSERT_EQ(sheet.width(), LayOutSheet().size.width);
  ASSERT_EQ(sheet.height(), LayOutSheet().size.height);

  // Slots 1 to 4 on the top row, left to right, each as the device shows
  // its words: the top half on top.
  const struct {
    int index;
    std::optional<std::uint16_t> top, bottom;  // nothing: absent
    bool marked;
  } slots[] = {
      {0, kRed, kBlue, false},
      {1, kGreen, kYellow, false},
      {2, std::nullopt, std::nullopt, false},
      {3, kBlue, kRed, false},
      {4, kYellow, kGreen, true},
      {5, kRed, kRed, true},
      {6, std::nullopt, std::nullopt, false},
      {7, kGreen, kBlue, false},
  };
  for (const auto& slot : slots) {
    const int i = slot.index;
    if (slot.top) {
      EXPECT_EQ(ThumbnailTop(sheet, i), Shown(*slot.top)) << "slot " << i + 1;
      EXPECT_EQ(ThumbnailBottom(sheet, i), Shown(*slot.bottom)) << "slot " << i + 1;
    } else {
      EXPECT_EQ(CrossPixel(sheet, i), kSheetAbsentCross) << "slot " << i + 1 << ": the absent mark";
    }
    EXPECT_EQ(Marked(sheet, i), slot.marked) << "slot " << i + 1;
  }
  const SheetLayout layout = LayOutSheet();
  // All at one scale: slot 5, half the others' size, fills half its box.
  const auto near_top = [&](int index) {
    const Rect box = layout.thumbnails[std::size_t(index)];
    return sheet.Row(box.y + box.height / 8)[box.x + box.width / 2];
  };
  EXPECT_EQ(near_top(0), Shown(kRed));
  EXPECT_EQ(near_top(4), kSheetThumbnailBars);
  EXPECT_EQ(layout.cells[4].x, layout.cells[0].x);
  EXPECT_GT(layout.cells[4].y, layout.cells[3].bottom());
  EXPECT_GT(layout.cells[1].x, layout.cells[0].right());
}

// A picture of another shape than most, too large for its box at their
// scale on one side only, is fitted whole into the box like one too large
// on both: the bars around it where it leaves the box free, nothing of it
// cut off.
TEST(ContainerSheet, AThumbnailTooLargeOnOneSideIsFittedWhole) {
  ContainerBytes bytes;
  bytes.Header();
  for (int i = 0; i < 3; ++i) TwoColours(bytes, i, kRed, kBlue);  // 20 x 12, the common size: ten times in the box
  TwoColours(bytes, 3, kGreen, kYellow, 40, 6);                   // 400 x 60 at that scale
  TwoColours(bytes, 4, kGreen, kYellow, 10, 24);                  // 100 x 240
  TwoColours(bytes, 5, kGreen, kYellow, 40, 30);                  // 400 x 300, too large on both sides
  const Picture sheet = SheetOf(bytes.bytes);
  const struct {
    int index;
    Rect shown;  // in the box, fitted whole
  } cases[] = {
      {3, {0, 45, 200, 30}},
      {4, {75, 0, 50, 120}},
      {5, {20, 0, 160, 120}},
  };
  for (const auto& c : cases) {
    const Rect box = LayOutSheet().thumbnails[std::size_t(c.index)];
    const auto at = [&](int x, int y) { return sheet.Row(box.y + y)[box.x + x]; };
    const Rect& r = c.shown;
    const std::string name = "slot " + std::to_string(c.index + 1);
    // Its four corners, as the entry's halves: green on top, yellow under it.
    EXPECT_EQ(at(r.x + 1, r.y + 1), Shown(kGreen)) << name << ": the top-left corner";
    EXPECT_EQ(at(r.right() - 2, r.y + 1), Shown(kGreen)) << name << ": the top-right corner";
    EXPECT_EQ(at(r.x + 1, r.bottom() - 2), Shown(kYellow)) << name << ": the bottom-left corner";
    EXPECT_EQ(at(r.right() - 2, r.bottom() - 2), Shown(kYellow)) << name << ": the bottom-right corner";
    // Beside it, the bars.
    if (r.y > 0) {
      EXPECT_EQ(at(box.width / 2, r.y - 1), kSheetThumbnailBars) << name << ": above it";
    }
    if (r.bottom() < box.height) {
      EXPECT_EQ(at(box.width / 2, r.bottom()), kSheetThumbnailBars) << name << ": under it";
    }
    if (r.x > 0) {
      EXPECT_EQ(at(r.x - 1, box.height / 2), kSheetThumbnailBars) << name << ": left of it";
    }
    if (r.right() < box.width) {
      EXPECT_EQ(at(r.right(), box.height / 2), kSheetThumbnailBars) << name << ": right of it";
    }
  }
}

// A file that ends inside an entry's words: the words it holds are shown,
// the rest white as the unpack leaves them, and the slot is marked; the
// slots it holds no entry for are drawn as such.
TEST(ContainerSheet, AFileCutShortIsMarkedWhereItEnds) {
  ContainerBytes bytes;
  bytes.Header();
  TwoColours(bytes, 0, kBlue, kGreen);
  TwoColours(bytes, 1, kRed, kRed);
  bytes.Cut(bytes.bytes.size() - 20 * 12);  // slot 2 loses the last half of its words
  const Picture sheet = SheetOf(bytes.bytes);
  EXPECT_FALSE(Marked(sheet, 0));
  EXPECT_TRUE(Marked(sheet, 1));
  EXPECT_EQ(ThumbnailTop(sheet, 1), Shown(kRed));
  EXPECT_EQ(ThumbnailBottom(sheet, 1), kWhitePixel);
  for (int i = 2; i < kSlotCount; ++i) EXPECT_EQ(CrossPixel(sheet, i), kSheetAbsentCross) << "slot " << i + 1;

  // A lone byte where a word should be, and a header cut short.
  for (const std::size_t cut : {bytes.bytes.size() - 1, std::size_t(4 + 20 + 480 + 7)}) {
    ContainerBytes damaged = bytes;
    damaged.Cut(cut);
    EXPECT_TRUE(Marked(SheetOf(damaged.bytes), 1)) << "cut at " << cut;
  }
}

// --- the dither preview -------------------------------------------------------------

// The left half noise, where no band can show; the right half a gradient
// of a level every few columns, which truncation cuts into bands.
Picture NoiseAndGradient(int width, int height) {
  Picture picture(width, height, HeapPictureMemory());
  std::uint32_t seed = 12345;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      seed = seed * 1664525u + 1013904223u;
      const int level = x < width / 2 ? int(seed >> 24) : 40 + (x - width / 2) / 3;
      picture.Row(y)[x] = 0xFF000000u | std::uint32_t(level) << 16 | std::uint32_t(level) << 8 | std::uint32_t(level);
    }
  }
  return picture;
}

TEST(DitherPreview, TheCropIsWhereTruncationBandsAndEachColumnShowsItsDither) {
  const Picture sized = NoiseAndGradient(400, 200);
  const DitherPreview preview = MakeDitherPreview(sized.view(), HeapPictureMemory());
  EXPECT_GE(preview.crop.x, 200) << "the crop lies in the gradient";
  EXPECT_EQ(preview.crop.width, kPreviewCropSize.width);
  EXPECT_EQ(preview.crop.height, kPreviewCropSize.height);

  const DitherPreviewLayout layout = LayOutDitherPreview({400, 200}, {preview.crop.width, preview.crop.height});
  ASSERT_EQ(preview.picture.width(), layout.size.width);
  ASSERT_EQ(preview.picture.height(), layout.size.height);
  // Each column: its picture at its own size (400 x 200 fits the box), its
  // crop enlarged, every zoom x zoom block one pixel of the crop.
  std::array<Picture, 4> shown;
  shown[0] = NoiseAndGradient(400, 200);
  for (int d = 0; d < 3; ++d) {
    shown[std::size_t(d + 1)] = Picture(400, 200, HeapPictureMemory());
    ToDeviceColours(sized.view(), kPreviewDithers[std::size_t(d)], shown[std::size_t(d + 1)].view());
  }
  for (int column = 0; column < kPreviewColumns; ++column) {
    const Rect panel = layout.panels[std::size_t(column)], crop = layout.crops[std::size_t(column)];
    const Picture& expected = shown[std::size_t(column)];
    EXPECT_EQ(preview.picture.Row(panel.y + 150)[panel.x + 390], expected.Row(150)[390]) << "column " << column;
    for (const auto& [cx, cy] : {std::pair{0, 0}, std::pair{7, 3}, std::pair{99, 74}}) {
      const std::uint32_t pixel = expected.Row(preview.crop.y + cy)[preview.crop.x + cx];
      EXPECT_EQ(preview.picture.Row(crop.y + cy * layout.zoom)[crop.x + cx * layout.zoom], pixel) << column;
      EXPECT_EQ(
          preview.picture.Row(crop.y + cy * layout.zoom + layout.zoom - 1)[crop.x + cx * layout.zoom + layout.zoom - 1],
          pixel)
          << column;
    }
  }
  // The figures are the blurred errors, and on a gradient both dithers beat
  // plain truncation.
  for (int d = 0; d < 3; ++d) {
    ASSERT_TRUE(preview.errors[std::size_t(d)]);
    EXPECT_DOUBLE_EQ(*preview.errors[std::size_t(d)], BlurredMeanError(sized.view(), shown[std::size_t(d + 1)].view()));
  }
  EXPECT_GT(*preview.errors[0], *preview.errors[1]);
  EXPECT_GT(*preview.errors[0], *preview.errors[2]);
}

// Where two places band alike, the crop is the first of them, reading as
// text does; where nothing bands, the centre.
TEST(DitherPreview, TiesGoToTheFirstCropAndNoBandsToTheCentre) {
  // 400 x 75: crops of 100 x 75 side by side. A gradient patch of 100
  // columns where `patches` says, the rest a flat grey far from it.
  const auto picture = [](std::vector<int> patches, int width) {
    Picture p(width, 75, HeapPictureMemory());
    for (int y = 0; y < 75; ++y) {
      for (int x = 0; x < width; ++x) {
        int level = 200;
        for (const int left : patches) {
          if (x >= left && x < left + 100) level = 40 + (x - left) / 3;
        }
        p.Row(y)[x] = 0xFF000000u | std::uint32_t(level) * 0x010101u;
      }
    }
    return p;
  };
  const struct {
    const char* name;
    std::vector<int> patches;
    int width;
    int cropX;
  } cases[] = {
      {"two alike: the first", {0, 300}, 400, 0},
      {"two alike, the first further in", {100, 300}, 500, 100},
      {"one alone", {300}, 400, 300},
      {"none: the centre", {}, 400, 150},
  };
  for (const auto& c : cases) {
    const Picture original = picture(c.patches, c.width);
    Picture truncated(c.width, 75, HeapPictureMemory());
    ToDeviceColours(original.view(), Dither::kNone, truncated.view());
    const Rect crop = BandiestCrop(original.view(), truncated.view(), kPreviewCropSize);
    EXPECT_EQ(crop, (Rect{c.cropX, 0, 100, 75})) << c.name << ": at " << crop.x << "," << crop.y;
  }
}

TEST(DitherPreview, SmallAndLargePicturesFit) {
  for (const Size size : {Size{1, 1}, Size{3, 2}, Size{5, 5}, Size{1024, 600}}) {
    Picture sized(size.width, size.height, HeapPictureMemory());
    sized.Fill(0xFF336699u);
    const DitherPreview preview = MakeDitherPreview(sized.view(), HeapPictureMemory());
    const DitherPreviewLayout layout = LayOutDitherPreview(size, {preview.crop.width, preview.crop.height});
    EXPECT_EQ(preview.picture.width(), layout.size.width) << size.width;
    for (const Rect& panel : layout.panels) {
      EXPECT_LE(panel.width, kPreviewPanelBox.width);
      EXPECT_LE(panel.height, kPreviewPanelBox.height);
    }
    EXPECT_EQ(preview.errors[0].has_value(), size.width >= 5 && size.height >= 5) << size.width;
  }
}

TEST(DitherPreview, FiguresAreWrittenWithTwoDecimals) {
  EXPECT_EQ(ErrorText(3.517), "3.52");
  EXPECT_EQ(ErrorText(0.05), "0.05");
  EXPECT_EQ(ErrorText(12.3), "12.30");
  EXPECT_EQ(ErrorText(std::nullopt), "-");
}

}  // namespace
}  // namespace bootpane
