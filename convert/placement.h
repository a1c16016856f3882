// Where a picture lands on the target, and the picture put there.
#pragma once

#include <QImage>
#include <QPoint>
#include <QRgb>
#include <QSize>

#include "convert/convert.h"

namespace bootpane {

// The picture scaled to `scaled` with its top-left at `topLeft` in the target:
// for kCover topLeft is zero or negative (the crop), for kContain zero or
// positive (the bars). Both scaled sides are at least 1.
struct Placement {
  QSize scaled;
  QPoint topLeft;
};

// For a picture of `source` pixels, upright. Centring is the window's: the
// halves truncate toward zero, so an odd excess loses its last column or row.
Placement PlacePicture(QSize source, QSize target, Fit fit);

// The target picture, Format_RGB32: `picture` (Format_RGB32 or
// Format_ARGB32_Premultiplied, any size: it may be a reduced decode of the
// picture `placement` was made for) scaled to placement's rectangle,
// averaging where it shrinks and interpolating where it grows, and painted
// over `background`, which also fills what it leaves. A null image when
// memory runs out.
QImage PlaceOnBackground(const QImage& picture, QSize target, const Placement& placement, QRgb background);

}  // namespace bootpane
