#include "core/sheets/test_card.h"

#include <algorithm>
#include <string>

#include "core/container/startupres.h"
#include "core/pixels/pixel_rows.h"

namespace bootpane {

namespace {

// The frame and the black pixel inside it.
constexpr int kBorder = 2;

std::uint32_t PixelOfWord(std::uint16_t word) { return Rgb32FromColor(Rgb565ToColor(word)); }

// The mark: a triangle with legs of kMarkLeg * scale + kBorder, then the
// digit, on a black box that keeps them clear of the bars.
constexpr int kMarkLeg = 4;

}  // namespace

int RampLevels(CardRamp ramp) { return ramp == CardRamp::kGreen ? 64 : 32; }

std::uint16_t RampWord(CardRamp ramp, int level) {
  switch (ramp) {
    case CardRamp::kRed: return std::uint16_t(level << 11);
    case CardRamp::kGreen: return std::uint16_t(level << 5);
    case CardRamp::kBlue: return std::uint16_t(level);
    case CardRamp::kGrey: return std::uint16_t((level << 11) | (level << 6) | level);
  }
  return 0;
}

TestCardLayout LayOutTestCard(int width, int height) {
  TestCardLayout layout;
  const Rect inner{kBorder, kBorder, std::max(0, width - 2 * kBorder), std::max(0, height - 2 * kBorder)};
  // The bars take the upper half, the four ramps share the lower one; a
  // card too low for both keeps the bars.
  const int rampsHeight = inner.height >= 2 * kCardRampCount ? inner.height / 2 : 0;
  layout.bars = {inner.x, inner.y, inner.width, inner.height - rampsHeight};
  for (int i = 0; i < kCardRampCount; ++i) {
    const int top = layout.bars.bottom() + rampsHeight * i / kCardRampCount;
    const int bottom = layout.bars.bottom() + rampsHeight * (i + 1) / kCardRampCount;
    layout.ramps[std::size_t(i)] = {inner.x, top, inner.width, bottom - top};
  }
  // About a tenth of the shorter side for the digit, never less than its
  // own pixels.
  layout.markScale = std::max(1, std::min(width, height) / (10 * kGlyphHeight));
  const int s = layout.markScale;
  layout.mark = {0, 0, kBorder + s * (kMarkLeg + 1 + kGlyphWidth + 1), kBorder + s * (1 + kGlyphHeight + 1)};
  return layout;
}

int BarAt(const Rect& bars, int x) {
  return int(std::int64_t(x) * std::int64_t(kCardBarWords.size()) / std::max(1, bars.width));
}

int RampLevelAt(const Rect& ramp, CardRamp which, int x) {
  return int(std::int64_t(x) * RampLevels(which) / std::max(1, ramp.width));
}

void DrawTestCard(PictureView card, int slotNumber) {
  const TestCardLayout layout = LayOutTestCard(card.width, card.height);
  FillRect(card, {0, 0, card.width, card.height}, PixelOfWord(kCardGapWord));
  for (int x = 0; x < layout.bars.width; ++x) {
    const std::uint32_t pixel = PixelOfWord(kCardBarWords[std::size_t(BarAt(layout.bars, x))]);
    FillRect(card, {layout.bars.x + x, layout.bars.y, 1, layout.bars.height}, pixel);
  }
  for (int i = 0; i < kCardRampCount; ++i) {
    const Rect& ramp = layout.ramps[std::size_t(i)];
    const CardRamp which = CardRamp(i);
    for (int x = 0; x < ramp.width; ++x) {
      FillRect(card, {ramp.x + x, ramp.y, 1, ramp.height}, PixelOfWord(RampWord(which, RampLevelAt(ramp, which, x))));
    }
  }
  // The mark over the bars' corner: black, the triangle, the number.
  const int s = layout.markScale;
  FillRect(card, layout.mark, PixelOfWord(kCardGapWord));
  const int leg = kBorder + s * kMarkLeg;
  for (int y = 0; y < leg; ++y) FillRect(card, {0, y, leg - y, 1}, PixelOfWord(kCardMarkWord));
  if (slotNumber >= 1 && slotNumber <= kSlotCount) {
    DrawText(card, kBorder + s * (kMarkLeg + 1), kBorder + s, std::to_string(slotNumber), PixelOfWord(kCardMarkWord),
             s);
  }
  // Last, so that nothing covers it: whether the device shows its edges.
  DrawBorder(card, {0, 0, card.width, card.height}, 1, PixelOfWord(kCardFrameWord));
}

}  // namespace bootpane
