/*
 * Wraps picture memory as a QImage, and QImage memory as a picture view, with no pixel copied
 * either way.
 */
#include "qt/picture_image.h"

#include <cassert>

namespace bootpane {

QImage ImageOf(const Picture& picture) {
  if (picture.empty()) return {};
  // The picture's stride counts pixels and Qt's counts bytes, so a stride of 800 becomes 3200.
  return QImage(reinterpret_cast<const uchar*>(picture.pixels()), picture.width(), picture.height(),
                qsizetype(picture.stride()) * 4, QImage::Format_RGB32);
}

ConstPictureView ViewOf(const QImage& image) {
  if (image.isNull()) return {};
  assert(image.depth() == 32);
  // Back from Qt's bytes per line to a count of 4-byte pixels.
  return {reinterpret_cast<const std::uint32_t*>(image.constBits()), image.width(), image.height(),
          std::ptrdiff_t(image.bytesPerLine() / 4)};
}

}  // namespace bootpane
