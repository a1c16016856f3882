#include "core/pixels/placement.h"

#include <algorithm>
#include <cstdint>

namespace bootpane {

namespace {

// The other side for a scale that keeps the aspect ratio, rounded to the
// nearest pixel and never 0. 64 bits: the product of two sides overflows int.
int ScaledSide(int side, int to, int from) {
  const std::int64_t scaled = (std::int64_t{side} * to * 2 + from) / (std::int64_t{from} * 2);
  return int(std::max<std::int64_t>(scaled, 1));
}

// The window's centring: (view - picture) / 2 in C++ integer division, which
// truncates toward zero for a larger picture too.
int Centred(int target, int scaled) { return (target - scaled) / 2; }

}  // namespace

Placement PlacePicture(Size source, Size target, Fit fit) {
  const int w = source.width, h = source.height, tw = target.width, th = target.height;
  if (fit == Fit::kStretch) return {target, {0, 0}};
  // The target is relatively wider than the picture when tw / th >= w / h.
  const bool targetWider = std::int64_t{tw} * h >= std::int64_t{th} * w;
  const bool fitWidth = (fit == Fit::kCover) == targetWider;
  const Size scaled = fitWidth ? Size{tw, ScaledSide(h, tw, w)} : Size{ScaledSide(w, th, h), th};
  return {scaled, {Centred(tw, scaled.width), Centred(th, scaled.height)}};
}

}  // namespace bootpane
