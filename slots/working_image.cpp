#include "slots/working_image.h"

#include <unistd.h>

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <optional>
#include <string>
#include <utility>

#include "core/files/byte_stream.h"
#include "core/error.h"
#include "qt/bmp_reader.h"
#include "core/bmp/bmp_writer.h"
#include "system/posix/file_io.h"
#include "qt/paths.h"

namespace bootpane {

namespace {

constexpr std::uint32_t kWhite = 0xFFFFFFFFu;

}  // namespace

// A buffer for a width x height picture (both > 0): the spare when it fits,
// else a new one, taken only after a spare that does not fit is let go.
QImage WorkingImage::TakeBuffer(int width, int height) {
  QImage buffer = std::exchange(spare_, QImage());
  if (buffer.size() != QSize(width, height) || buffer.format() != QImage::Format_RGB32) {
    buffer = QImage();
    buffer = NewPicture(width, height, QImage::Format_RGB32);
    if (buffer.isNull()) throw Error(texts::kOutOfMemory);
  }
  return buffer;
}

void WorkingImage::SetSize(int width, int height) {
  if (width == width_ && height == height_) return;
  CheckImageSize(width, height);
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
  CheckImageSize(width, height);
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
  QFile file;
  try {
    // Through the file layer: only a regular file is a picture, and a FIFO
    // must not leave the window waiting for a writer.
    OpenRegularFileForReading(ToPath(path), file);
  } catch (const IoError& e) {
    const std::string reason = e.systemError() ? SystemReason(e.systemError()) : e.what();
    throw Error(("Cannot open file " + QuotedFullPath(path) + ". ").toStdString() + reason);
  }
  if (file.size() == 0) {
    spare_ = std::exchange(image_, QImage());
    width_ = height_ = 0;
    return;
  }
  try {
    ReadBmp(file, spare_);
  } catch (const std::bad_alloc&) {
    // Qt's reader takes buffers of its own with new; a shortage there is the
    // same shortage as ours.
    spare_ = QImage();
    throw Error(texts::kOutOfMemory);
  }
  std::swap(image_, spare_);
  width_ = image_.width();
  height_ = image_.height();
}

void WorkingImage::SaveToFile(const QString& path, FileSystem& files) const {
  std::unique_ptr<ReplacementFile> file;
  try {
    file = files.CreateReplacement(ToPath(path));
  } catch (const IoError& e) {
    // A refusal of our own (a name no bytes stand for) has no system reason.
    const std::string reason = e.systemError() ? SystemReason(e.systemError()) : e.what();
    throw Error(("Cannot create file " + QuotedFullPath(path) + ". ").toStdString() + reason);
  }
  if (!image_.isNull()) {
    BufferedWriter out(*file);
    WriteBmp24(image_, out);
    out.Flush();
  }
  file->Commit();
}

}  // namespace bootpane
