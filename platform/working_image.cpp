#include "platform/working_image.h"

#include <QFile>
#include <QImageReader>
#include <algorithm>
#include <cerrno>
#include <optional>
#include <cstdlib>
#include <cstring>

#include "container/byte_stream.h"
#include "container/error.h"
#include "platform/file_io.h"
#include "platform/paths.h"

namespace bootpane {

namespace {

constexpr std::uint32_t kWhite = 0xFFFFFFFFu;
constexpr qint64 kBmpFileHeaderSize = 14;
constexpr qint64 kBmpInfoHeaderSize = 40;
constexpr int kBmpBitsPerPixel = 24;
constexpr std::int32_t kBmpPixelsPerMetre = 2835;  // 72 dpi

std::uint32_t Get16(const char* p) {
  return std::uint32_t(std::uint8_t(p[0])) | (std::uint32_t(std::uint8_t(p[1])) << 8);
}
std::uint32_t Get32(const char* p) { return Get16(p) | (Get16(p + 2) << 16); }

qint64 RowBytes(qint64 width, qint64 bitsPerPixel) { return (width * bitsPerPixel + 31) / 32 * 4; }

// Qt's reader takes an uncompressed BMP whose pixel data ends early and
// leaves the missing rows as whatever memory held. Such a file is refused
// here, from its own header, before the reader sees it.
bool PixelDataCutShort(QFile& file) {
  const QByteArray head = file.peek(kBmpFileHeaderSize + kBmpInfoHeaderSize);
  if (head.size() < kBmpFileHeaderSize + 16 || !head.startsWith("BM")) return false;
  const char* p = head.constData();
  const qint64 dataOffset = Get32(p + 10);
  const std::uint32_t infoSize = Get32(p + 14);
  qint64 width, height, bitsPerPixel;
  std::uint32_t compression = 0;
  if (infoSize == 12) {  // OS/2 1.x core header: 16-bit sides
    width = Get16(p + 18);
    height = Get16(p + 20);
    bitsPerPixel = Get16(p + 24);
  } else {
    width = static_cast<std::int32_t>(Get32(p + 18));
    height = std::abs(qint64{static_cast<std::int32_t>(Get32(p + 22))});
    bitsPerPixel = Get16(p + 28);
    if (infoSize >= 20 && head.size() >= 34) compression = Get32(p + 30);
  }
  const bool uncompressed = compression == 0 || compression == 3 || compression == 6;
  const bool plainDepth = bitsPerPixel == 1 || bitsPerPixel == 2 || bitsPerPixel == 4 ||
                          bitsPerPixel == 8 || bitsPerPixel == 16 || bitsPerPixel == 24 ||
                          bitsPerPixel == 32;
  if (!uncompressed || !plainDepth || width <= 0 || width > kMaxImagePixels) return false;
  return dataOffset + RowBytes(width, bitsPerPixel) * height > file.size();
}

// Holds Qt's reader to the same bound as everything else, once per process.
void LimitReaderAllocation() {
  static const bool done = [] {
    QImageReader::setAllocationLimit(int(kMaxImagePixels * 4 / (1024 * 1024)));
    return true;
  }();
  (void)done;
}

QImage ReadBmp(QFile& file) {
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
  QImage image(width, height, format);
  if (image.isNull()) throw Error(texts::kBitmapNotValid);
  const bool indexed = format == QImage::Format_Indexed8 || format == QImage::Format_Mono ||
                       format == QImage::Format_MonoLSB;
  image.fill(indexed ? 0u : kWhite);
  if (!reader.read(&image) || image.isNull()) throw Error(texts::kBitmapNotValid);
  // Alpha is dropped, not blended: Qt's ARGB32 -> RGB32 conversion masks it.
  if (image.format() != QImage::Format_RGB32) image.convertTo(QImage::Format_RGB32);
  return image;
}

}  // namespace

bool ImageSizeFits(std::int64_t width, std::int64_t height) {
  if (width < 0 || height < 0) return false;
  return width == 0 || height <= kMaxImagePixels / width;
}

void WorkingImage::SetSize(int width, int height) {
  if (width == width_ && height == height_) return;
  if (!ImageSizeFits(width, height)) {
    throw Error("Image size " + std::to_string(width) + " x " + std::to_string(height) +
                " is not possible, at most " + std::to_string(kMaxImagePixels) + " pixels");
  }
  QImage resized;
  if (width > 0 && height > 0) {
    resized = QImage(width, height, QImage::Format_RGB32);
    resized.fill(kWhite);
    const int keepWidth = std::min(width, width_), keepHeight = std::min(height, height_);
    for (int y = 0; y < keepHeight && !image_.isNull(); ++y) {
      std::memcpy(resized.scanLine(y), image_.constScanLine(y), std::size_t(keepWidth) * 4);
    }
  }
  image_ = resized;
  width_ = width;
  height_ = height;
}

void WorkingImage::ResetToWhite(int width, int height) {
  if (width == width_ && height == height_) {
    if (!image_.isNull()) image_.fill(kWhite);
    return;
  }
  image_ = QImage();  // nothing to keep: let go of the old pixels first
  width_ = height_ = 0;
  SetSize(width, height);
}

ColorValue WorkingImage::Pixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_ || image_.isNull()) return 0;
  return ColorFromRgb32(ScanLine(y)[x]);
}

void WorkingImage::SetPixel(int x, int y, ColorValue color) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_ || image_.isNull()) return;
  ScanLine(y)[x] = Rgb32FromColor(color);
}

void WorkingImage::LoadFromFile(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    throw Error(("Cannot open file " + QuotedFullPath(path) + ". " + file.errorString()).toStdString());
  }
  const qint64 size = file.size();
  if (size == 0) {
    image_ = QImage();
    width_ = height_ = 0;
    return;
  }
  if (size < kBmpFileHeaderSize) throw Error(texts::kStreamReadError);
  if (PixelDataCutShort(file)) throw Error(texts::kStreamReadError);
  image_ = ReadBmp(file);
  width_ = image_.width();
  height_ = image_.height();
}

namespace {

void Put16(std::uint8_t*& p, std::uint32_t v) {
  *p++ = std::uint8_t(v);
  *p++ = std::uint8_t(v >> 8);
}
void Put32(std::uint8_t*& p, std::uint32_t v) {
  Put16(p, v & 0xFFFF);
  Put16(p, v >> 16);
}

void WriteBmpHeaders(BufferedWriter& out, int width, int height) {
  const std::uint32_t dataSize = std::uint32_t(RowBytes(width, kBmpBitsPerPixel) * height);
  std::uint8_t header[kBmpFileHeaderSize + kBmpInfoHeaderSize];
  std::uint8_t* p = header;
  *p++ = 'B';
  *p++ = 'M';
  Put32(p, std::uint32_t(sizeof header) + dataSize);  // file size
  Put32(p, 0);                                        // reserved
  Put32(p, sizeof header);                            // offset of the pixels
  Put32(p, kBmpInfoHeaderSize);
  Put32(p, std::uint32_t(width));
  Put32(p, std::uint32_t(height));  // positive: rows run bottom-up
  Put16(p, 1);                      // planes
  Put16(p, kBmpBitsPerPixel);
  Put32(p, 0);  // BI_RGB
  Put32(p, dataSize);
  Put32(p, kBmpPixelsPerMetre);
  Put32(p, kBmpPixelsPerMetre);
  Put32(p, 0);  // colours used
  Put32(p, 0);  // colours important
  out.Write(header, sizeof header);
}

}  // namespace

void WorkingImage::SaveToFile(const QString& path) const {
  std::optional<AtomicOutputFile> file;
  try {
    file.emplace(ToPath(path));
  } catch (const IoError& e) {
    throw Error(("Cannot create file " + QuotedFullPath(path) + ". ").toStdString() +
                SystemReason(e.systemError() ? e.systemError() : EIO));
  }
  if (!image_.isNull()) {
    BufferedWriter out(*file);
    WriteBmpHeaders(out, width_, height_);
    const std::size_t padding = std::size_t(RowBytes(width_, kBmpBitsPerPixel)) - std::size_t(width_) * 3;
    const std::uint8_t zeros[4] = {};
    const int chunk = int(out.capacity() / 3);  // a row may be longer than the buffer
    for (int y = height_ - 1; y >= 0; --y) {
      const std::uint32_t* row = ScanLine(y);
      for (int x0 = 0; x0 < width_; x0 += chunk) {
        const int count = std::min(chunk, width_ - x0);
        std::uint8_t* p = out.Reserve(std::size_t(count) * 3);
        for (int x = x0; x < x0 + count; ++x) {
          *p++ = std::uint8_t(row[x]);        // blue
          *p++ = std::uint8_t(row[x] >> 8);   // green
          *p++ = std::uint8_t(row[x] >> 16);  // red
        }
        out.Advance(std::size_t(count) * 3);
      }
      out.Write(zeros, padding);
    }
    out.Flush();
  }
  file->Commit();
}

}  // namespace bootpane
