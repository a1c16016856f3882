#include "bmp_reader.h"

#include <QImageReader>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "error.h"
#include "little_endian.h"
#include "bmp_format.h"
#include "picture_memory.h"
#include "pixel_rows.h"

namespace bootpane {

namespace {

constexpr std::uint32_t kWhite = 0xFFFFFFFFu;

std::uint32_t Field16(const QByteArray& head, std::size_t offset) {
  return DecodeFixed16(reinterpret_cast<const std::uint8_t*>(head.constData()) + offset);
}
std::int32_t Field32(const QByteArray& head, std::size_t offset) {
  return DecodeFixed32(reinterpret_cast<const std::uint8_t*>(head.constData()) + offset);
}

// What a BMP file's header says about its pixel data, before the reader
// sees it.
struct PixelData {
  // Qt's reader takes an uncompressed BMP whose pixel data ends early and
  // leaves the missing rows as whatever memory held; such a file is refused.
  bool cutShort = false;
  // The usual layout (the 40-byte info header, uncompressed 24 or 32 bits,
  // the pixels where the header says and all there): the reader sets every
  // pixel itself, from dataOffset up to `end`, so nothing need be filled
  // first. Anything else may leave pixels unset.
  bool everyPixelRead = false;
  qint64 end = 0;
  // Of the usual layout only.
  qint64 dataOffset = 0, rowBytes = 0;
  int bytesPerPixel = 0;
  bool topDown = false;
  std::int32_t pixelsPerMetreX = 0, pixelsPerMetreY = 0;
};

PixelData InspectPixelData(QFile& file) {
  const QByteArray head = file.peek(bmp::kHeadersSize);
  // Enough to know the depth of either kind of info header.
  if (head.size() < qsizetype(bmp::kBitCount + 2) || !head.startsWith("BM")) return {};
  const qint64 dataOffset = std::uint32_t(Field32(head, bmp::kDataOffset));
  const std::uint32_t infoSize = std::uint32_t(Field32(head, bmp::kInfoSize));
  qint64 width, height, bitsPerPixel;
  std::uint32_t compression = bmp::kRgb;
  if (infoSize == bmp::kCoreInfoHeaderSize) {
    width = Field16(head, bmp::kCoreWidth);
    height = Field16(head, bmp::kCoreHeight);
    bitsPerPixel = Field16(head, bmp::kCoreBitCount);
  } else {
    width = Field32(head, bmp::kWidth);
    height = std::abs(qint64{Field32(head, bmp::kHeight)});
    bitsPerPixel = Field16(head, bmp::kBitCount);
    // An OS/2 2.x info header may stop before the compression field.
    const bool hasCompression = infoSize >= bmp::kCompression + 4 - bmp::kFileHeaderSize &&
                                head.size() >= qsizetype(bmp::kCompression + 4);
    if (hasCompression) compression = std::uint32_t(Field32(head, bmp::kCompression));
  }
  const bool uncompressed =
      compression == bmp::kRgb || compression == bmp::kBitFields || compression == bmp::kAlphaBitFields;
  const bool plainDepth = bitsPerPixel == 1 || bitsPerPixel == 2 || bitsPerPixel == 4 ||
                          bitsPerPixel == 8 || bitsPerPixel == 16 || bitsPerPixel == 24 ||
                          bitsPerPixel == 32;
  if (!uncompressed || !plainDepth || width <= 0 || width > kMaxImagePixels) return {};
  const qint64 end = dataOffset + bmp::RowBytes(width, bitsPerPixel) * height;
  if (end > file.size()) return {.cutShort = true};
  // Past the 40-byte info header Qt reads masks or a palette for other
  // layouts, and a dataOffset inside the headers would start the pixels elsewhere.
  const bool usual = infoSize == bmp::kInfoHeaderSize && head.size() == qsizetype(bmp::kHeadersSize) &&
                     compression == bmp::kRgb && (bitsPerPixel == 24 || bitsPerPixel == 32) &&
                     dataOffset >= qint64(bmp::kHeadersSize);
  if (!usual) return {.end = end};
  return {.everyPixelRead = true,
          .end = end,
          .dataOffset = dataOffset,
          .rowBytes = bmp::RowBytes(width, bitsPerPixel),
          .bytesPerPixel = int(bitsPerPixel / 8),
          .topDown = Field32(head, bmp::kHeight) < 0,
          .pixelsPerMetreX = Field32(head, bmp::kXPelsPerMeter),
          .pixelsPerMetreY = Field32(head, bmp::kYPelsPerMeter)};
}

// The usual layout is read here rather than by Qt's reader, which asks its
// QIODevice for every row and takes every pixel through general channel
// masks: a block of whole rows per read, and one pass from bytes to pixels.
// The colours are Qt's own (pixel_rows.h). Rows longer than a block are left
// to Qt.
constexpr qint64 kRowBlockBytes = qint64{256} * 1024;

bool ReadsUsualPixelsHere(const PixelData& data, QImage::Format format) {
  return data.everyPixelRead && format == QImage::Format_RGB32 && data.rowBytes <= kRowBlockBytes;
}

void ReadUsualPixels(QFile& file, const PixelData& data, QImage& target) {
  const int width = target.width(), height = target.height();
  const qint64 rowsPerBlock = kRowBlockBytes / data.rowBytes;
  const std::unique_ptr<std::uint8_t[]> block(new std::uint8_t[std::size_t(rowsPerBlock * data.rowBytes)]);
  uchar* const bits = target.bits();
  const qsizetype bytesPerLine = target.bytesPerLine();
  if (!file.seek(data.dataOffset)) throw Error(texts::kStreamReadError);
  for (int first = 0; first < height;) {
    const int rows = int(std::min<qint64>(rowsPerBlock, height - first));
    const qint64 bytes = rows * data.rowBytes;
    // Short only when the file shrank since its size was checked.
    if (file.read(reinterpret_cast<char*>(block.get()), bytes) != bytes) throw Error(texts::kStreamReadError);
    for (int r = 0; r < rows; ++r) {
      const int y = data.topDown ? first + r : height - 1 - (first + r);  // rows run bottom-up unless told
      const std::uint8_t* src = block.get() + r * data.rowBytes;
      auto* dst = reinterpret_cast<std::uint32_t*>(bits + y * bytesPerLine);
      if (data.bytesPerPixel == 3) {
        PixelsFromBgr24(src, std::size_t(width), dst);
      } else {
        PixelsFromBgrx32(src, std::size_t(width), dst);
      }
    }
    first += rows;
  }
  target.setDotsPerMeterX(data.pixelsPerMetreX);
  target.setDotsPerMeterY(data.pixelsPerMetreY);
}

// Holds Qt's reader to the same bound as everything else, once per process.
void LimitReaderAllocation() {
  static const bool done = [] {
    QImageReader::setAllocationLimit(int(kMaxImagePixels * 4 / (1024 * 1024)));
    return true;
  }();
  (void)done;
}

}  // namespace

void ReadBmp(QFile& file, QImage& target) {
  if (file.size() < qint64(bmp::kFileHeaderSize)) throw Error(texts::kStreamReadError);
  const PixelData pixelData = InspectPixelData(file);
  if (pixelData.cutShort) throw Error(texts::kStreamReadError);
  LimitReaderAllocation();
  QImageReader reader(&file, "bmp");
  reader.setDecideFormatFromContent(false);
  const QSize declared = reader.size();
  // On failure the size is -1 x -1; a top-down file reports its height negative.
  if (declared.width() <= 0 || declared.height() == 0) throw Error(texts::kBitmapNotValid);
  const int width = declared.width();
  const int height = std::abs(declared.height());
  if (!ImageSizeFits(width, height)) {
    throw Error("Bitmap image is too large: " + std::to_string(width) + " x " +
                std::to_string(height) + " pixels, at most " + std::to_string(kMaxImagePixels));
  }
  // The reader fills the image it is given when size and format match, so
  // every pixel a damaged or cut RLE stream never reaches has a fixed value:
  // palette index 0, or white.
  const QImage::Format format = reader.imageFormat();
  if (target.size() != QSize(width, height) || target.format() != format) {
    target = QImage();  // let go of a buffer that does not fit before taking a new one
    target = NewPicture(width, height, format);
  }
  if (target.isNull()) throw Error(texts::kBitmapNotValid);
  const bool indexed = format == QImage::Format_Indexed8 || format == QImage::Format_Mono ||
                       format == QImage::Format_MonoLSB;
  if (ReadsUsualPixelsHere(pixelData, format)) {
    ReadUsualPixels(file, pixelData, target);
    return;
  }
  if (!pixelData.everyPixelRead) target.fill(indexed ? 0u : kWhite);
  if (!reader.read(&target) || target.isNull()) throw Error(texts::kBitmapNotValid);
  // Without the fill, a read that stopped early (the file shrank, or the
  // disk failed) would leave rows of the picture before; it is refused
  // like a file that was short from the start.
  if (pixelData.everyPixelRead && file.pos() < pixelData.end) throw Error(texts::kStreamReadError);
  // Alpha is dropped, not blended: Qt's ARGB32 -> RGB32 conversion masks it.
  if (target.format() != QImage::Format_RGB32) target.convertTo(QImage::Format_RGB32);
}

}  // namespace bootpane
