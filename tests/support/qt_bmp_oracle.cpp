#include "tests/support/qt_bmp_oracle.h"

#include <QBuffer>
#include <QImageReader>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "core/error.h"
#include "core/container/little_endian.h"
#include "core/bmp/bmp_format.h"
#include "core/image_limits.h"
#include "core/pixels/pixel_rows.h"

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
  // Rows of 16, 24 or 32 bits longer than a block, uncompressed but not of
  // the usual layout: Qt's reader takes them a piece at a time, with the
  // first `headerBytes` of the file before each.
  bool longRowsInPieces = false;
  qint64 headerBytes = 0;
  // Of the usual layout and of long rows in pieces.
  qint64 dataOffset = 0, rowBytes = 0;
  int bytesPerPixel = 0;
  bool topDown = false;
  std::int32_t pixelsPerMetreX = 0, pixelsPerMetreY = 0;
};

// The usual layout is read here rather than by Qt's reader, which asks its
// QIODevice for every row, takes every pixel through general channel masks,
// and holds a buffer as long as one row of the file: a block of whole rows
// per read (a row longer than a block in pieces), and one pass from bytes to
// pixels. The colours are Qt's own (pixel_rows.h).
constexpr qint64 kRowBlockBytes = qint64{256} * 1024;

// Red, green, blue and alpha masks after a 40-byte info header.
constexpr qint64 kMaskBytes = 16;
// The V5 header; larger ones are not known to exist.
constexpr std::uint32_t kLargestInfoHeader = 124;

// Uncompressed pictures are checked against the limit here, before their
// length is: a header that claims more than the limit is refused for its
// size, whatever the file holds after it.
PixelData InspectPixelData(QFile& file) {
  const QByteArray head = file.peek(bmp::kHeadersSize);
  // Enough to know the depth of either kind of info header.
  if (head.size() < qsizetype(bmp::kBitCount + 2) || !head.startsWith("BM")) return {};
  const qint64 dataOffset = std::uint32_t(Field32(head, bmp::kDataOffset));
  const std::uint32_t infoSize = std::uint32_t(Field32(head, bmp::kInfoSize));
  qint64 width, height, bitsPerPixel;
  std::uint32_t compression = bmp::kUncompressed;
  if (infoSize == bmp::kCoreInfoHeaderSize) {
    width = Field16(head, bmp::kCoreWidth);
    height = Field16(head, bmp::kCoreHeight);
    bitsPerPixel = Field16(head, bmp::kCoreBitCount);
  } else {
    width = Field32(head, bmp::kWidth);
    height = std::abs(qint64{Field32(head, bmp::kHeight)});
    bitsPerPixel = Field16(head, bmp::kBitCount);
    // An OS/2 2.x info header may stop before the compression field.
    const bool hasCompression =
        infoSize >= bmp::kCompression + 4 - bmp::kFileHeaderSize && head.size() >= qsizetype(bmp::kCompression + 4);
    if (hasCompression) compression = std::uint32_t(Field32(head, bmp::kCompression));
  }
  const bool uncompressed =
      compression == bmp::kUncompressed || compression == bmp::kBitFields || compression == bmp::kAlphaBitFields;
  const bool plainDepth = bitsPerPixel == 1 || bitsPerPixel == 2 || bitsPerPixel == 4 || bitsPerPixel == 8 ||
                          bitsPerPixel == 16 || bitsPerPixel == 24 || bitsPerPixel == 32;
  if (!uncompressed || !plainDepth || width <= 0 || height == 0) return {};
  CheckImageSize(width, height);
  const qint64 end = dataOffset + bmp::RowBytes(width, bitsPerPixel) * height;  // both within the limit
  if (end > file.size()) return {.cutShort = true};
  // Past the 40-byte info header Qt reads masks or a palette for other
  // layouts, and a dataOffset inside the headers would start the pixels elsewhere.
  const bool usual = infoSize == bmp::kInfoHeaderSize && head.size() == qsizetype(bmp::kHeadersSize) &&
                     compression == bmp::kUncompressed && (bitsPerPixel == 24 || bitsPerPixel == 32) &&
                     dataOffset >= qint64(bmp::kHeadersSize);
  // A piece needs the headers and the masks Qt reads after a 40-byte info
  // header (where they are even when the pixels start earlier); whatever
  // else lies before the pixels (a palette Qt ignores at these depths, a
  // gap) is left out.
  const qint64 headerBytes = bmp::kFileHeaderSize + infoSize + kMaskBytes;
  const bool longRows = bmp::RowBytes(width, bitsPerPixel) > kRowBlockBytes && bitsPerPixel >= 16 &&
                        infoSize >= bmp::kInfoHeaderSize && infoSize <= kLargestInfoHeader &&
                        headerBytes <= file.size();
  if (!usual && !longRows) return {.end = end};
  return {.everyPixelRead = usual,
          .end = end,
          .longRowsInPieces = !usual,
          .headerBytes = headerBytes,
          .dataOffset = dataOffset,
          .rowBytes = bmp::RowBytes(width, bitsPerPixel),
          .bytesPerPixel = int(bitsPerPixel / 8),
          .topDown = Field32(head, bmp::kHeight) < 0,
          .pixelsPerMetreX = Field32(head, bmp::kXPelsPerMeter),
          .pixelsPerMetreY = Field32(head, bmp::kYPelsPerMeter)};
}

void ReadUsualPixels(QFile& file, const PixelData& data, QImage& target) {
  const int width = target.width(), height = target.height();
  const int bytesPerPixel = data.bytesPerPixel;
  const bool rowsFitABlock = data.rowBytes <= kRowBlockBytes;
  const qint64 rowsPerBlock = rowsFitABlock ? kRowBlockBytes / data.rowBytes : 1;
  const qint64 pixelsPerPiece = rowsFitABlock ? width : kRowBlockBytes / bytesPerPixel;
  std::vector<std::uint8_t> block(std::size_t(rowsFitABlock ? rowsPerBlock * data.rowBytes : kRowBlockBytes));
  auto readExactly = [&file](std::uint8_t* to, qint64 bytes) {
    // Short only when the file shrank since its size was checked.
    if (file.read(reinterpret_cast<char*>(to), bytes) != bytes) throw Error(texts::kStreamReadError);
  };
  auto convert = [bytesPerPixel](const std::uint8_t* src, qint64 count, std::uint32_t* dst) {
    if (bytesPerPixel == 3) {
      PixelsFromBgr24(src, std::size_t(count), dst);
    } else {
      PixelsFromBgrx32(src, std::size_t(count), dst);
    }
  };
  if (!file.seek(data.dataOffset)) throw Error(texts::kStreamReadError);
  for (int first = 0; first < height;) {
    const int rows = int(std::min<qint64>(rowsPerBlock, height - first));
    if (rowsFitABlock) readExactly(block.data(), rows * data.rowBytes);
    for (int r = 0; r < rows; ++r) {
      const int y = data.topDown ? first + r : height - 1 - (first + r);  // rows run bottom-up unless told
      std::uint32_t* dst = reinterpret_cast<std::uint32_t*>(target.scanLine(y));
      if (rowsFitABlock) {
        convert(block.data() + r * data.rowBytes, width, dst);
        continue;
      }
      for (qint64 x = 0; x < width; x += pixelsPerPiece) {
        const qint64 count = std::min<qint64>(pixelsPerPiece, width - x);
        readExactly(block.data(), count * bytesPerPixel);
        convert(block.data(), count, dst + x);
      }
      readExactly(block.data(), data.rowBytes - qint64(width) * bytesPerPixel);  // the padding
    }
    first += rows;
  }
  target.setDotsPerMeterX(data.pixelsPerMetreX);
  target.setDotsPerMeterY(data.pixelsPerMetreY);
}

// Rows longer than a block in any other uncompressed layout at 16, 24 or 32
// bits (bit fields, alpha, a larger info header) are read by Qt, whose
// reader would hold a buffer as long as one row of the file (up to 256 MiB
// beside two pictures): each piece of a row becomes a BMP of its own in
// memory, the file's headers with the piece's width and one row, so the
// colours are Qt's for every mask it knows.
void ReadLongRowsInPieces(QFile& file, const PixelData& data, QImage& target) {
  const int width = target.width(), height = target.height();
  if (!file.seek(0)) throw Error(texts::kStreamReadError);
  const QByteArray head = file.read(data.headerBytes);
  if (head.size() != data.headerBytes) throw Error(texts::kStreamReadError);
  const qint64 piecePixels = kRowBlockBytes / data.bytesPerPixel;
  QByteArray piece;
  for (int r = 0; r < height; ++r) {
    const int y = data.topDown ? r : height - 1 - r;  // rows run bottom-up unless told
    auto* row = reinterpret_cast<std::uint32_t*>(target.scanLine(y));
    for (qint64 x = 0; x < width; x += piecePixels) {
      const qint64 count = std::min<qint64>(piecePixels, width - x);
      const qint64 pixelBytes = bmp::RowBytes(count, data.bytesPerPixel * 8);
      piece = head;
      piece.resize(data.headerBytes + pixelBytes, '\0');
      auto* bytes = reinterpret_cast<std::uint8_t*>(piece.data());
      EncodeFixed32(bytes + bmp::kFileSize, std::int32_t(piece.size()));
      EncodeFixed32(bytes + bmp::kDataOffset, std::int32_t(data.headerBytes));
      EncodeFixed32(bytes + bmp::kWidth, std::int32_t(count));
      EncodeFixed32(bytes + bmp::kHeight, 1);
      EncodeFixed32(bytes + bmp::kImageSize, std::int32_t(pixelBytes));
      const qint64 at = data.dataOffset + r * data.rowBytes + x * data.bytesPerPixel;
      const qint64 wanted = count * data.bytesPerPixel;
      // Short only when the file shrank since its size was checked.
      if (!file.seek(at) || file.read(piece.data() + data.headerBytes, wanted) != wanted) {
        throw Error(texts::kStreamReadError);
      }
      QBuffer buffer(&piece);
      buffer.open(QIODevice::ReadOnly);
      QImageReader reader(&buffer, "bmp");
      reader.setDecideFormatFromContent(false);
      QImage decoded;
      const bool read = reader.read(&decoded);
      if (!read || decoded.size() != QSize(int(count), 1) || decoded.depth() != 32) {
        throw Error(decoded.isNull() && read ? texts::kOutOfMemory : texts::kBitmapNotValid);
      }
      // Alpha is dropped, as Qt's ARGB32 -> RGB32 conversion does.
      const auto* src = reinterpret_cast<const std::uint32_t*>(decoded.constScanLine(0));
      for (qint64 i = 0; i < count; ++i) row[x + i] = src[i] | 0xFF000000u;
    }
  }
  target.setDotsPerMeterX(data.pixelsPerMetreX);
  target.setDotsPerMeterY(data.pixelsPerMetreY);
}

// Holds Qt's reader to the same bound as everything else, once per process;
// the limit is in whole MiB, and 0 would mean none.
void LimitReaderAllocation() {
  static const bool done = [] {
    constexpr qint64 kMiB = 1024 * 1024;
    QImageReader::setAllocationLimit(int(std::max<qint64>(1, (kMaxImagePixels * 4 + kMiB - 1) / kMiB)));
    return true;
  }();
  (void)done;
}

// `target` as a width x height picture of 32-bit pixels: kept when it is one,
// else let go of before a new one is taken, so that a load never holds more
// than the picture shown and this one.
void TakePicture(QImage& target, int width, int height) {
  if (target.size() == QSize(width, height) && target.format() == QImage::Format_RGB32) return;
  target = QImage();
  target = QImage(width, height, QImage::Format_RGB32);
  if (target.isNull()) throw Error(texts::kOutOfMemory);
}

void CheckRead(bool read, const QImage& image) {
  if (!read || image.isNull()) throw Error(texts::kBitmapNotValid);
}

// Pixels with alpha are read into the picture's own memory, looked at as
// ARGB32 for the time, and the alpha dropped in place: not blended, as Qt's
// ARGB32 -> RGB32 conversion masks it.
void ReadAlphaPixels(QImageReader& reader, QImage& target) {
  if (!target.reinterpretAsFormat(QImage::Format_ARGB32)) throw Error(texts::kBitmapNotValid);
  target.fill(kWhite);
  const bool read = reader.read(&target);
  CheckRead(read, target);
  for (int y = 0; y < target.height(); ++y) {
    auto* row = reinterpret_cast<std::uint32_t*>(target.scanLine(y));
    for (int x = 0; x < target.width(); ++x) row[x] |= 0xFF000000u;
  }
  if (!target.reinterpretAsFormat(QImage::Format_RGB32)) throw Error(texts::kBitmapNotValid);
}

// The 32-bit pixel for every palette index, exactly as Qt's conversion gives
// it (indices beyond the palette included): Qt converts one row holding
// each index once.
std::vector<std::uint32_t> PaletteColours(const QImage& indexed) {
  const bool mono = indexed.format() == QImage::Format_Mono;
  QImage every(mono ? 8 : 256, 1, indexed.format());
  if (every.isNull()) throw Error(texts::kOutOfMemory);
  every.setColorTable(indexed.colorTable());
  uchar* bits = every.scanLine(0);
  if (mono) {
    bits[0] = 0x80;  // pixel 0 is index 1, the other seven index 0
  } else {
    for (int i = 0; i < 256; ++i) bits[i] = uchar(i);
  }
  const QImage converted = every.convertToFormat(QImage::Format_RGB32);
  if (converted.isNull()) throw Error(texts::kOutOfMemory);
  const auto* row = reinterpret_cast<const std::uint32_t*>(converted.constScanLine(0));
  if (mono) return {row[1], row[0]};
  return {row, row + 256};
}

// A palette picture is decoded into the far end of the picture's own memory
// and turned into 32-bit pixels in place, forwards, a run of pixels at a
// time. A second picture at the file's depth, beside the one shown and this
// one, would hold a third picture's worth at the limit: an 8-bit picture one
// pixel wide takes 4 bytes a pixel, as each row is padded to 4 bytes.
//
// In place is safe: with R and I the bytes of a row at 32 bits and at the
// file's depth and h rows, row y is decoded at h * (R - I) + y * I and
// converted to y * R, so it starts at or after its converted place and the
// next row starts at or after the converted row's end; within a row the gap
// is at least R - I >= 3 * (width - 1) bytes (8-bit) and (31/8) * (width - 1)
// (1-bit), which the pixels written before the last run never pass when each
// run is copied out before it is written and starts on a whole byte.
constexpr int kPaletteRun = 4096;  // pixels, a multiple of 8

void ReadPalettePixels(QImageReader& reader, QImage::Format format, QImage& target) {
  const int width = target.width(), height = target.height();
  const int depth = format == QImage::Format_Mono ? 1 : 8;
  const qsizetype indexedRowBytes = qsizetype(bmp::RowBytes(width, depth));
  const qsizetype pictureBytes = target.bytesPerLine() * height;
  uchar* const tail = target.bits() + (pictureBytes - indexedRowBytes * height);
  std::vector<std::uint32_t> colours;
  {
    QImage indexed(tail, width, height, indexedRowBytes, format);
    if (indexed.isNull()) throw Error(texts::kOutOfMemory);
    indexed.fill(0);  // what a damaged or cut RLE stream never reaches: index 0
    const bool read = reader.read(&indexed);
    CheckRead(read, indexed);
    // Qt reads into the image it is given when size and format match; a
    // reader that made its own would break the bound, not the pixels.
    if (indexed.constBits() != tail) throw Error(texts::kBitmapNotValid);
    colours = PaletteColours(indexed);
    target.setDotsPerMeterX(indexed.dotsPerMeterX());
    target.setDotsPerMeterY(indexed.dotsPerMeterY());
  }
  std::uint8_t run[kPaletteRun];
  for (int y = 0; y < height; ++y) {
    const uchar* indices = tail + y * indexedRowBytes;
    auto* pixels = reinterpret_cast<std::uint32_t*>(target.scanLine(y));
    for (int x = 0; x < width; x += kPaletteRun) {
      const int count = std::min(kPaletteRun, width - x);
      if (depth == 8) {
        std::memcpy(run, indices + x, std::size_t(count));
        for (int i = 0; i < count; ++i) pixels[x + i] = colours[run[i]];
      } else {
        std::memcpy(run, indices + x / 8, std::size_t(count + 7) / 8);
        for (int i = 0; i < count; ++i) pixels[x + i] = colours[(run[i / 8] >> (7 - i % 8)) & 1];
      }
    }
  }
}

}  // namespace

void QtReadBmp(QFile& file, QImage& target) {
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
  CheckImageSize(width, height);
  const QImage::Format format = reader.imageFormat();
  TakePicture(target, width, height);
  const bool direct = format == QImage::Format_RGB32 || format == QImage::Format_ARGB32;
  if (pixelData.everyPixelRead && format == QImage::Format_RGB32) {
    ReadUsualPixels(file, pixelData, target);
  } else if (pixelData.longRowsInPieces && direct) {
    ReadLongRowsInPieces(file, pixelData, target);
  } else if (format == QImage::Format_RGB32) {
    // The reader fills the image it is given when size and format match, so
    // every pixel a damaged stream never reaches is white.
    target.fill(kWhite);
    const bool read = reader.read(&target);
    CheckRead(read, target);
  } else if (format == QImage::Format_ARGB32) {
    ReadAlphaPixels(reader, target);
  } else if (format == QImage::Format_Indexed8 || format == QImage::Format_Mono) {
    ReadPalettePixels(reader, format, target);
  } else {
    throw Error(texts::kBitmapNotValid);  // no BMP Qt reads comes in another format
  }
  if (target.format() != QImage::Format_RGB32 || target.size() != QSize(width, height)) {
    throw Error(texts::kBitmapNotValid);
  }
}

}  // namespace bootpane
