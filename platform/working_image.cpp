#include "platform/working_image.h"

#include <QFile>
#include <QImageReader>
#include <sys/mman.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <utility>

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

// BMP headers are little-endian like the container: the same helpers read them.
std::uint32_t Get16(const char* p) { return DecodeFixed16(reinterpret_cast<const std::uint8_t*>(p)); }
std::uint32_t Get32(const char* p) {
  return static_cast<std::uint32_t>(DecodeFixed32(reinterpret_cast<const std::uint8_t*>(p)));
}

qint64 RowBytes(qint64 width, qint64 bitsPerPixel) { return (width * bitsPerPixel + 31) / 32 * 4; }

// What a BMP file's header says about its pixel data, before the reader
// sees it.
struct PixelData {
  // Qt's reader takes an uncompressed BMP whose pixel data ends early and
  // leaves the missing rows as whatever memory held; such a file is refused.
  bool cutShort = false;
  // The usual layout (the 40-byte header, uncompressed 24 or 32 bits, the
  // pixels where the header says and all there): the reader sets every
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
  const QByteArray head = file.peek(kBmpFileHeaderSize + kBmpInfoHeaderSize);
  if (head.size() < kBmpFileHeaderSize + 16 || !head.startsWith("BM")) return {};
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
  if (!uncompressed || !plainDepth || width <= 0 || width > kMaxImagePixels) return {};
  const qint64 end = dataOffset + RowBytes(width, bitsPerPixel) * height;
  if (end > file.size()) return {.cutShort = true};
  // Past the 40-byte header Qt reads masks or a palette for other layouts,
  // and a dataOffset inside the headers would start the pixels elsewhere.
  const bool usual = infoSize == kBmpInfoHeaderSize && head.size() == kBmpFileHeaderSize + kBmpInfoHeaderSize &&
                     compression == 0 && (bitsPerPixel == 24 || bitsPerPixel == 32) &&
                     dataOffset >= kBmpFileHeaderSize + kBmpInfoHeaderSize;
  if (!usual) return {.end = end};
  return {.everyPixelRead = true,
          .end = end,
          .dataOffset = dataOffset,
          .rowBytes = RowBytes(width, bitsPerPixel),
          .bytesPerPixel = int(bitsPerPixel / 8),
          .topDown = static_cast<std::int32_t>(Get32(p + 22)) < 0,
          .pixelsPerMetreX = static_cast<std::int32_t>(Get32(p + 38)),
          .pixelsPerMetreY = static_cast<std::int32_t>(Get32(p + 42))};
}

// The usual layout is read here rather than by Qt's reader, which asks its
// device for every row and takes every pixel through general channel masks:
// a block of whole rows per read, and one pass from bytes to pixels. The
// colours are Qt's own: blue, green and red bytes, opaque, a fourth byte
// ignored. Rows longer than a block are left to Qt.
constexpr qint64 kRowBlockBytes = qint64{256} * 1024;

bool ReadsUsualPixelsHere(const PixelData& data, QImage::Format format) {
  return data.everyPixelRead && format == QImage::Format_RGB32 && data.rowBytes <= kRowBlockBytes;
}

// One row of the file's blue, green, red (and ignored) bytes as pixels.
BOOTPANE_PIXEL_LOOP void PixelsFrom24(const std::uint8_t* src, std::uint32_t* dst, int width) {
  for (int x = 0; x < width; ++x, src += 3) {
    dst[x] = 0xFF000000u | (std::uint32_t{src[2]} << 16) | (std::uint32_t{src[1]} << 8) | src[0];
  }
}
BOOTPANE_PIXEL_LOOP void PixelsFrom32(const std::uint8_t* src, std::uint32_t* dst, int width) {
  for (int x = 0; x < width; ++x, src += 4) {
    dst[x] = 0xFF000000u | (std::uint32_t{src[2]} << 16) | (std::uint32_t{src[1]} << 8) | src[0];
  }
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
        PixelsFrom24(src, dst, width);
      } else {
        PixelsFrom32(src, dst, width);
      }
    }
    first += rows;
  }
  target.setDotsPerMeterX(data.pixelsPerMetreX);
  target.setDotsPerMeterY(data.pixelsPerMetreY);
}

// Pictures of a MiB or more live in memory of their own, mapped in whole
// 2 MiB units with a request for huge pages: on this kind of machine touching
// fresh memory costs several milliseconds per MiB in 4 KiB pages and a
// fraction of that in 2 MiB ones. Smaller ones come from the allocator.
constexpr qsizetype kOwnMappingBytes = qsizetype{1} << 20;
constexpr qsizetype kHugePageBytes = qsizetype{2} << 20;

struct Mapping {
  void* address;
  std::size_t size;
};

void Unmap(void* info) {
  const auto* mapping = static_cast<Mapping*>(info);
  ::munmap(mapping->address, mapping->size);
  delete mapping;
}

// Under AddressSanitizer every picture comes from the allocator, so that its
// checks, the fuzzers' allocation limit and the fill of new memory used by the
// determinism check see the pictures too.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kOwnMappings = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kOwnMappings = false;
#else
constexpr bool kOwnMappings = true;
#endif
#else
constexpr bool kOwnMappings = true;
#endif

QImage NewImage(int width, int height, QImage::Format format) {
  const qsizetype bytesPerLine = (qsizetype(width) * QImage::toPixelFormat(format).bitsPerPixel() + 31) / 32 * 4;
  if (!kOwnMappings || bytesPerLine * height < kOwnMappingBytes) return QImage(width, height, format);
  const qsizetype bytes = (bytesPerLine * height + kHugePageBytes - 1) / kHugePageBytes * kHugePageBytes;
  void* address = ::mmap(nullptr, std::size_t(bytes), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (address == MAP_FAILED) return QImage();
  (void)::madvise(address, std::size_t(bytes), MADV_HUGEPAGE);  // a hint; without it, plain pages
  auto* mapping = new Mapping{address, std::size_t(bytes)};
  QImage image(static_cast<uchar*>(address), width, height, bytesPerLine, format, &Unmap, mapping);
  if (image.isNull()) Unmap(mapping);
  return image;
}

// Holds Qt's reader to the same bound as everything else, once per process.
void LimitReaderAllocation() {
  static const bool done = [] {
    QImageReader::setAllocationLimit(int(kMaxImagePixels * 4 / (1024 * 1024)));
    return true;
  }();
  (void)done;
}

// Reads the file into `target`, which is reused when its size and format
// are the file's; on failure `target` holds no particular picture.
void ReadBmp(QFile& file, const PixelData& pixelData, QImage& target) {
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
    target = NewImage(width, height, format);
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

}  // namespace

bool ImageSizeFits(std::int64_t width, std::int64_t height) {
  if (width < 0 || height < 0) return false;
  return width == 0 || height <= kMaxImagePixels / width;
}

namespace {

void CheckSize(int width, int height) {
  if (!ImageSizeFits(width, height)) {
    throw Error("Image size " + std::to_string(width) + " x " + std::to_string(height) +
                " is not possible, at most " + std::to_string(kMaxImagePixels) + " pixels");
  }
}

}  // namespace

// A buffer for a width x height picture (both > 0): the spare when it fits,
// else a new one, taken only after a spare that does not fit is let go.
QImage WorkingImage::TakeBuffer(int width, int height) {
  QImage buffer = std::exchange(spare_, QImage());
  if (buffer.size() != QSize(width, height) || buffer.format() != QImage::Format_RGB32) {
    buffer = QImage();
    buffer = NewImage(width, height, QImage::Format_RGB32);
    if (buffer.isNull()) throw Error(texts::kOutOfMemory);
  }
  return buffer;
}

void WorkingImage::SetSize(int width, int height) {
  if (width == width_ && height == height_) return;
  CheckSize(width, height);
  QImage resized;
  if (width > 0 && height > 0) {
    resized = TakeBuffer(width, height);
    resized.fill(kWhite);
    const int keepWidth = std::min(width, width_), keepHeight = std::min(height, height_);
    for (int y = 0; y < keepHeight && !image_.isNull(); ++y) {
      std::memcpy(resized.scanLine(y), image_.constScanLine(y), std::size_t(keepWidth) * 4);
    }
  }
  spare_ = std::exchange(image_, std::move(resized));
  width_ = width;
  height_ = height;
}

void WorkingImage::ResetToWhite(int width, int height) {
  ResizeForOverwrite(width, height);
  if (!image_.isNull()) image_.fill(kWhite);
}

void WorkingImage::ResizeForOverwrite(int width, int height) {
  if (width == width_ && height == height_) return;
  CheckSize(width, height);
  QImage old = std::exchange(image_, QImage());  // its pixels are not needed, its memory may be
  width_ = height_ = 0;
  if (width > 0 && height > 0) image_ = TakeBuffer(width, height);
  spare_ = std::move(old);
  width_ = width;
  height_ = height;
}

void WorkingImage::WhitenFrom(int x, int y) {
  if (image_.isNull() || y >= height_) return;
  if (x > 0) {
    std::fill(ScanLine(y) + x, ScanLine(y) + width_, kWhite);
    ++y;
  }
  for (; y < height_; ++y) std::fill(ScanLine(y), ScanLine(y) + width_, kWhite);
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
    spare_ = std::exchange(image_, QImage());
    width_ = height_ = 0;
    return;
  }
  if (size < kBmpFileHeaderSize) throw Error(texts::kStreamReadError);
  const PixelData pixelData = InspectPixelData(file);
  if (pixelData.cutShort) throw Error(texts::kStreamReadError);
  ReadBmp(file, pixelData, spare_);
  std::swap(image_, spare_);
  width_ = image_.width();
  height_ = image_.height();
}

namespace {

void Put16(std::uint8_t*& p, std::uint32_t v) {
  EncodeFixed16(p, static_cast<std::uint16_t>(v));
  p += 2;
}
void Put32(std::uint8_t*& p, std::uint32_t v) {
  EncodeFixed32(p, static_cast<std::int32_t>(v));
  p += 4;
}

// Pixels as the file's blue, green, red bytes.
BOOTPANE_PIXEL_LOOP void BgrFromPixels(const std::uint32_t* src, std::uint8_t* dst, int count) {
  for (int x = 0; x < count; ++x) {
    dst[3 * x] = std::uint8_t(src[x]);            // blue
    dst[3 * x + 1] = std::uint8_t(src[x] >> 8);   // green
    dst[3 * x + 2] = std::uint8_t(src[x] >> 16);  // red
  }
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

void WorkingImage::SaveToFile(const QString& path, FileSystem& files) const {
  std::unique_ptr<ReplacementFile> file;
  try {
    file = files.CreateReplacement(ToPath(path));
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
        BgrFromPixels(row + x0, out.Reserve(std::size_t(count) * 3), count);
        out.Advance(std::size_t(count) * 3);
      }
      out.Write(zeros, padding);
    }
    out.Flush();
  }
  file->Commit();
}

}  // namespace bootpane
