// Rectangles and text drawn into a picture, clipped to it: what the test
// card, the container sheet and the dither preview are made of. Plain C++,
// so the browser page draws the very same pixels as bootpane-cli.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/pixels/picture.h"

namespace bootpane {

struct Rect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;

  int right() const { return x + width; }    // one past the last column
  int bottom() const { return y + height; }  // one past the last row
  bool empty() const { return width <= 0 || height <= 0; }
  bool Contains(int px, int py) const { return px >= x && py >= y && px < right() && py < bottom(); }
  friend bool operator==(const Rect&, const Rect&) = default;
};

// The part of `rect` inside both; empty (0 x 0 at the origin) when they do not meet.
Rect Intersect(const Rect& a, const Rect& b);

// The pixels of `rect` within `picture`, with (0, 0) at the rect's top-left
// once clipped: drawing into it never reaches outside the rect.
PictureView SubView(PictureView picture, const Rect& rect);

void FillRect(PictureView picture, const Rect& rect, std::uint32_t pixel);
// A border `thickness` pixels wide just inside `rect`.
void DrawBorder(PictureView picture, const Rect& rect, int thickness, std::uint32_t pixel);

// A built-in 5 x 7 pixel font, so that every machine and every edition draws
// the same letters: digits, capitals (small letters are drawn as capitals,
// except x, which has a small form of its own for "800x480"), space and
// . : - / ( ) ? = +. Any other character is drawn as '?'. Each glyph advances
// 6 pixels; `scale` multiplies every pixel.
inline constexpr int kGlyphWidth = 5;
inline constexpr int kGlyphHeight = 7;
inline constexpr int kGlyphAdvance = 6;

// The width of `text`'s ink: its advances less the last one's trailing gap.
int TextWidth(std::string_view text, int scale);
// Draws `text` with its top-left at (x, y), clipped to `picture`.
void DrawText(PictureView picture, int x, int y, std::string_view text, std::uint32_t pixel, int scale);

}  // namespace bootpane
