// Core pictures and Qt images over the same memory, without a copy: both
// hold 0xffRRGGBB pixels (Format_RGB32).
#pragma once

#include <QImage>

#include "core/pixels/picture.h"

namespace bootpane {

// A Qt image over `picture`'s pixels, valid while the picture is neither
// changed in size nor destroyed; a null image for an empty picture.
QImage ImageOf(const Picture& picture);

// The pixels of `image`, which must be Format_RGB32 (or ARGB32, whose alpha
// byte the core then ignores); an empty view for a null image.
ConstPictureView ViewOf(const QImage& image);

}  // namespace bootpane
