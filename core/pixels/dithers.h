// A picture to the device's colours: every pixel ends as
// Rgb565ToColor(ColorToRgb565(c)) of some colour c, so the container's two
// conversions are the only statement of what the device can show.
#pragma once

#include "core/pixels/picture.h"

namespace bootpane {

enum class Dither {
  kNone,       // plain truncation: packs to the words the sized picture would
  kOrdered,    // an 8 x 8 Bayer matrix scaled to each channel's step
  kDiffusion,  // Floyd-Steinberg, serpentine
};

// Fills `out` (the size of `sized`) with `sized` in device colours. The
// pixels of `sized` are taken as opaque colours; `out` may be `sized` itself
// for kNone and kOrdered, which look at each pixel once.
void ToDeviceColours(ConstPictureView sized, Dither dither, PictureView out);

}  // namespace bootpane
