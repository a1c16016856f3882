/*
 * Has Qt write a plain 16 x 16 picture as a progressive JPEG, then patches its frame header so it
 * claims side x side, and with fullChroma 1 x 1 sampling. Offsets are counted from the frame
 * marker: height at 5, width at 7, the component count at 9, each component's sampling byte at 11
 * + 3 * component.
 */
#include "tests/support/picture_fixtures.h"

#include <QBuffer>
#include <QImage>
#include <QImageWriter>
#include <QtEndian>
#include <stdexcept>

namespace bootpane::testing {

QByteArray ProgressiveJpegClaiming(int side, bool fullChroma) {
  QImage small(16, 16, QImage::Format_RGB32);
  small.fill(qRgb(200, 100, 50));
  QByteArray jpeg;
  QBuffer buffer(&jpeg);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, "jpeg");
  writer.setProgressiveScanWrite(true);
  if (!writer.write(small)) throw std::runtime_error("cannot write the test JPEG");
  const qsizetype frame = jpeg.indexOf(QByteArray("\xFF\xC2", 2));  // start of frame, progressive
  if (frame < 0) throw std::runtime_error("Qt wrote no progressive JPEG");
  // The sampling bytes patched below lie within a three-component header.
  if (jpeg[frame + 9] != char(3)) throw std::runtime_error("the test JPEG has not three components");
  for (const qsizetype at : {frame + 5, frame + 7}) {  // height, then width
    // The side is cast to 16 bits, so values above 65535 wrap.
    qToBigEndian<quint16>(quint16(side), jpeg.data() + at);
  }
  if (fullChroma) {
    for (int component = 0; component < 3; ++component) jpeg[frame + 11 + 3 * component] = char(0x11);
  }
  return jpeg;
}

}  // namespace bootpane::testing
