// A slot picture made to check a device, drawn by the program itself so that
// it is the same on every machine:
//
//   +--------------------------------------------+  a one-pixel white frame at
//   |#1 (mark)                                    |  the very edge, then one
//   |  W   Y   C   G   M   R   B   K   (bars)     |  black pixel inside it
//   |                                             |
//   |  red ramp    0 ... 31                       |  every level of a channel,
//   |  green ramp  0 ... 63                       |  left to right (all of
//   |  blue ramp   0 ... 31                       |  them once the ramp is at
//   |  grey ramp   0 ... 31                       |  least as wide as that)
//   +--------------------------------------------+
//
// Every pixel is a device colour, one exact RGB565 word: a device that reads
// each word's bytes swapped shows the green bar (07E0 read as E007) red and
// the red one (00F8) blue; one that reads BGR swaps red and blue, and
// yellow and cyan, and leaves green as it is. The mark in the top-left corner is a
// white triangle on the frame's corner and the slot number, neither of
// which looks the same mirrored or upside down.
//
// A card smaller than the layout needs keeps what fits: the frame and the
// corner always, the bars and ramps squeezed to fewer columns (a 1 x 1 card
// is its corner pixel).
#pragma once

#include <array>
#include <cstdint>

#include "core/pixels/picture.h"
#include "core/sheets/drawing.h"

namespace bootpane {

// White, yellow, cyan, green, magenta, red, blue, black, left to right.
inline constexpr std::array<std::uint16_t, 8> kCardBarWords = {0xFFFF, 0xFFE0, 0x07FF, 0x07E0,
                                                               0xF81F, 0xF800, 0x001F, 0x0000};
inline constexpr std::uint16_t kCardFrameWord = 0xFFFF;
inline constexpr std::uint16_t kCardGapWord = 0x0000;
inline constexpr std::uint16_t kCardMarkWord = 0xFFFF;

enum class CardRamp { kRed, kGreen, kBlue, kGrey };
inline constexpr int kCardRampCount = 4;

// The levels of a ramp (32, 64, 32, 32) and the word of its level `level`.
// A grey level l is red l, green 2l, blue l: the same 8-bit value in each
// channel.
int RampLevels(CardRamp ramp);
std::uint16_t RampWord(CardRamp ramp, int level);

struct TestCardLayout {
  Rect bars;                                 // the eight bars side by side
  std::array<Rect, kCardRampCount> ramps{};  // red, green, blue, grey, top to bottom
  Rect mark;                                 // the corner mark, from (0, 0)
  int markScale = 1;                         // of the slot number's glyph
};

TestCardLayout LayOutTestCard(int width, int height);

// Which bar covers column x of `bars` (0 to 7), and which level of a ramp
// column x of the ramp's rect shows.
int BarAt(const Rect& bars, int x);
int RampLevelAt(const Rect& ramp, CardRamp which, int x);

// Draws the card over all of `card` (at least 1 x 1). `slotNumber` 1 to 8
// is drawn in the mark; any other number leaves it out.
void DrawTestCard(PictureView card, int slotNumber);

}  // namespace bootpane
