// Small files for tests: BMPs written by Qt's own writer (independent of
// ours), raw bytes, and reading back.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

#include "core/container/startupres.h"
#include "system/linux/file_io.h"

namespace bootpane::testing {

inline void WriteBytes(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
    throw std::runtime_error("cannot write test file " + path.toStdString());
  }
}

inline void WriteBytes(const QString& path, const std::vector<std::uint8_t>& bytes) {
  WriteBytes(path, QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size())));
}

// The system's files, for tests that read or write through the file layer
// without faults.
inline FileSystem& SystemFiles() {
  static LinuxFileSystem files;
  return files;
}

inline QByteArray ReadBytes(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  return file.readAll();
}

inline QImage MakeImage(int width, int height, const std::function<ColorValue(int, int)>& color) {
  QImage image(width, height, QImage::Format_RGB32);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const ColorValue c = color(x, y);
      image.setPixel(x, y, qRgb(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)));
    }
  }
  return image;
}

inline void WriteBmp(const QString& path, const QImage& image) {
  if (!image.save(path, "BMP")) throw std::runtime_error("cannot write test BMP " + path.toStdString());
}

inline void WriteBmp(const QString& path, int width, int height, const std::function<ColorValue(int, int)>& color) {
  WriteBmp(path, MakeImage(width, height, color));
}

constexpr ColorValue kRed = MakeColor(255, 0, 0);
constexpr ColorValue kGreen = MakeColor(0, 255, 0);
constexpr ColorValue kBlue = MakeColor(0, 0, 255);
constexpr ColorValue kWhiteColor = MakeColor(255, 255, 255);

// The letter F, 6 x 5, red on blue: no symmetry, so a flipped row order or
// swapped channels shows at once.
inline bool InLetterF(int x, int y) {
  static const char* const rows[] = {".####.", ".#....", ".###..", ".#....", ".#...."};
  return rows[y][x] == '#';
}
inline ColorValue LetterF(int x, int y) { return InLetterF(x, y) ? kRed : kBlue; }

// A colour with every channel busy, distinct per pixel.
inline ColorValue Busy(int x, int y) {
  return MakeColor(std::uint8_t(x * 37 + y * 11), std::uint8_t(x * 5 + y * 71), std::uint8_t(x * 113 + y * 3));
}

}  // namespace bootpane::testing
