// Where a picture's pixels live; how large one may be is
// container/image_limits.h.
#pragma once

#include <QImage>
#include <cstdint>

#include "image_limits.h"

namespace bootpane {

// A picture whose pixels are not set yet, or a null image when the memory
// cannot be had. Sides > 0, within ImageSizeFits.
QImage NewPicture(int width, int height, QImage::Format format);

}  // namespace bootpane
