// How far a picture in device colours is from the picture it was made from,
// as an eye at a distance sees it: both are blurred by a 5 x 5 box first, so
// a dither's fine pattern counts for what it averages to, while truncation's
// bias (every level rounded down) stays.
#pragma once

#include "core/pixels/picture.h"

namespace bootpane {

inline constexpr int kMeasureBlurSide = 5;

// The mean absolute difference of the blurred red, green and blue channels,
// in 8-bit levels (pixels 0xffRRGGBB), over every pixel whose 5 x 5 box lies inside both
// pictures. The pictures must have the same size, at least 5 x 5.
double BlurredMeanError(ConstPictureView reference, ConstPictureView shown);

}  // namespace bootpane
