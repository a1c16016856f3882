/*
 * Turns a BMP into a BmpOutcome two ways: raw bytes go through the core reader via an in-memory
 * file, and a file on disk goes through the Qt-based reader. Each gives refusal text, or a size
 * plus top-first pixels with no row padding. Any thrown Error becomes a refusal, and
 * OutcomeDifference reports the first mismatch or returns empty.
 */
#include "tests/support/bmp_outcome.h"

#include <QFile>
#include <QImage>
#include <cstdio>
#include <memory>

#include "core/bmp/bmp_reader.h"
#include "core/error.h"
#include "core/files/memory_file_system.h"
#include "core/image_limits.h"
#include "tests/support/qt_bmp_oracle.h"

namespace bootpane {

namespace {

BmpOutcome Refused(const Error& e) {
  BmpOutcome o;
  o.refusal = e.what();
  // ImageSizeError is tested by dynamic type, so comparisons can treat size refusals as alike even
  // when their texts differ.
  o.refusedForSize = dynamic_cast<const ImageSizeError*>(&e) != nullptr;
  return o;
}

std::string Hex(std::uint32_t pixel) {
  char text[16];
  std::snprintf(text, sizeof text, "%08x", pixel);
  return text;
}

std::string Describe(const BmpOutcome& o) {
  if (!o.read()) return "refused \"" + o.refusal + "\"";
  return std::to_string(o.width) + " x " + std::to_string(o.height) + " pixels";
}

}  // namespace

BmpOutcome CoreOutcome(const std::vector<std::uint8_t>& bytes) {
  MemoryFileSystem files;
  files.Put("input.bmp", bytes);
  const std::unique_ptr<RandomAccessFile> file = files.OpenForRandomAccess("input.bmp");
  Picture picture;
  try {
    ReadBmp(*file, picture, HeapPictureMemory());
  } catch (const Error& e) {
    return Refused(e);
  }
  BmpOutcome o;
  o.width = picture.width();
  o.height = picture.height();
  // The multiply happens in size_t, so large dimensions do not overflow int.
  o.pixels.assign(picture.pixels(), picture.pixels() + std::size_t(o.width) * std::size_t(o.height));
  return o;
}

BmpOutcome QtOutcome(const QString& path) {
  QFile file(path);
  // An open failure is a refusal with refusedForSize left false.
  if (!file.open(QIODevice::ReadOnly)) return {.refusal = "cannot open " + path.toStdString()};
  QImage image;
  try {
    QtReadBmp(file, image);
  } catch (const Error& e) {
    return Refused(e);
  }
  BmpOutcome o;
  o.width = image.width();
  o.height = image.height();
  o.pixels.reserve(std::size_t(o.width) * std::size_t(o.height));
  for (int y = 0; y < o.height; ++y) {
    // Rows are copied one by one, taking exactly width words from each, so bytes past the width at
    // the end of a scan line are left out.
    const auto* row = reinterpret_cast<const std::uint32_t*>(image.constScanLine(y));
    o.pixels.insert(o.pixels.end(), row, row + o.width);
  }
  return o;
}

std::string OutcomeDifference(const BmpOutcome& ours, const BmpOutcome& theirs, bool sizeRefusalsAlike) {
  // If one side read and the other refused, their refusal strings differ (empty against text), so
  // this reports a mismatch.
  if (!ours.read() || !theirs.read()) {
    if (sizeRefusalsAlike && ours.refusedForSize && theirs.refusedForSize) return {};
    if (ours.refusal == theirs.refusal) return {};
    return "ours " + Describe(ours) + ", Qt's " + Describe(theirs);
  }
  if (ours.width != theirs.width || ours.height != theirs.height) {
    return "ours " + Describe(ours) + ", Qt's " + Describe(theirs);
  }
  for (std::size_t i = 0; i < ours.pixels.size(); ++i) {
    if (ours.pixels[i] != theirs.pixels[i]) {
      // For example, width 3 and i 7 give pixel (1, 2).
      const int x = int(i % std::size_t(ours.width)), y = int(i / std::size_t(ours.width));
      return "pixel (" + std::to_string(x) + ", " + std::to_string(y) + "): ours " + Hex(ours.pixels[i]) + ", Qt's " +
             Hex(theirs.pixels[i]);
    }
  }
  return {};
}

}  // namespace bootpane
