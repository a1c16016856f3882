// The picture put where PlacePicture (core/pixels/placement.h) says, by Qt's
// scaling and painting.
#pragma once

#include <QImage>
#include <QRgb>
#include <QSize>

#include "core/pixels/placement.h"

namespace bootpane {

inline QSize ToQSize(Size size) { return {size.width, size.height}; }
inline Size FromQSize(QSize size) { return {size.width(), size.height()}; }

// The target picture, Format_RGB32: `picture` (Format_RGB32 or
// Format_ARGB32_Premultiplied, any size: it may be a reduced decode of the
// picture `placement` was made for) scaled to placement's rectangle,
// averaging where it shrinks and interpolating where it grows, and painted
// over `background`, which also fills what it leaves. A null image when
// memory runs out.
QImage PlaceOnBackground(const QImage& picture, QSize target, const Placement& placement, QRgb background);

}  // namespace bootpane
