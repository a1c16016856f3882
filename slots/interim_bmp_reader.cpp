// Interim: BMP files through Qt's reader until the core's own reader lands.
#include <QBuffer>
#include <QByteArray>
#include <QImageReader>
#include <cstring>

#include "core/bmp/bmp_reader.h"
#include "core/error.h"
#include "core/image_limits.h"

namespace bootpane {

void ReadBmp(RandomAccessFile& file, Picture& target, PictureMemory& memory) {
  // The whole file goes into memory first, so that Qt reads from a buffer; a read that returns
  // fewer bytes than the file's size is a stream error.
  QByteArray bytes(qsizetype(file.Size()), '\0');
  if (file.ReadAt(0, reinterpret_cast<std::uint8_t*>(bytes.data()), std::size_t(bytes.size())) !=
      std::size_t(bytes.size()))
    throw Error(texts::kStreamReadError);
  // Shorter than the 14-byte BMP file header.
  if (bytes.size() < 14) throw Error(texts::kStreamReadError);
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer, "bmp");
  reader.setDecideFormatFromContent(false);
  const QSize size = reader.size();
  // A negative height is a top-down BMP, so only a height of zero is refused.
  if (size.width() <= 0 || size.height() == 0) throw Error(texts::kBitmapNotValid);
  // Checked from the header, before read(), so a picture beyond the limit takes no pixel memory.
  CheckImageSize(size.width(), std::abs(size.height()));
  QImage image = reader.read();
  if (image.isNull()) throw Error(texts::kBitmapNotValid);
  image = image.convertToFormat(QImage::Format_RGB32);
  if (target.width() != image.width() || target.height() != image.height()) {
    // Freed first, so the old and new pixels are never held at once.
    target = Picture();
    target = Picture(image.width(), image.height(), memory);
  }
  for (int y = 0; y < image.height(); ++y) {
    const auto* row = reinterpret_cast<const std::uint32_t*>(image.constScanLine(y));
    // Alpha is forced to 0xFF, so every pixel is 0xffRRGGBB.
    for (int x = 0; x < image.width(); ++x) target.Row(y)[x] = row[x] | 0xFF000000u;
  }
}

}  // namespace bootpane
