#include "convert/placement.h"

#include <QPainter>

namespace bootpane {

// Qt's smooth scaling of a plain scale is an area average where it shrinks
// (every source pixel counts by how much of it a target pixel covers: a photo
// reduced tenfold does not alias) and linear interpolation where it grows,
// on premultiplied alpha. The painter then composites over the background
// and clips the crop.
QImage PlaceOnBackground(const QImage& picture, QSize target, const Placement& placement, QRgb background) {
  const QSize size = ToQSize(placement.scaled);
  const QImage scaled =
      picture.size() == size ? picture : picture.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  QImage result(target, QImage::Format_RGB32);
  if (scaled.isNull() || result.isNull()) return {};
  result.fill(background | 0xFF000000u);
  QPainter painter(&result);
  if (!painter.isActive()) return {};
  painter.drawImage(QPoint(placement.topLeft.x, placement.topLeft.y), scaled);
  return result;
}

}  // namespace bootpane
