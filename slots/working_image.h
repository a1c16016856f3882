// The one picture the window shows and every command works on.
//
// Pixels are held as 32-bit RGB (QImage::Format_RGB32) whatever file they came
// from, so a palette BMP is read as colours, never as palette indices, and
// every colour survives a save: slot files are always written at 24 bits.
// The BMP layout, its reader and writer, the pictures' memory and the row
// loops live beside it (bmp_format.h, bmp_reader.h, bmp_writer.h,
// picture_memory.h, pixel_rows.h); this class holds the one picture.
#pragma once

#include <QImage>
#include <QString>
#include <cstdint>

#include "core/container/startupres.h"
#include "system/posix/picture_memory.h"
#include "core/pixels/pixel_rows.h"
#include "core/files/file_system.h"

namespace bootpane {

class WorkingImage {
 public:
  int Width() const { return width_; }
  int Height() const { return height_; }
  // Resizing keeps the old pixels at the top-left and fills new area white.
  void SetWidth(int width) { SetSize(width, height_); }
  void SetHeight(int height) { SetSize(width_, height); }
  void SetSize(int width, int height);
  // A white picture of that size, whatever was there before.
  void ResetToWhite(int width, int height);
  // A picture of that size whose every pixel the caller is about to set:
  // the pixels keep what they held when the size stays, and are unspecified
  // otherwise. WhitenFrom covers what the caller leaves out.
  void ResizeForOverwrite(int width, int height);
  // Whitens pixel (x, y) and every pixel after it in row-major order.
  void WhitenFrom(int x, int y);

  // Outside the picture Pixel gives 0 and SetPixel does nothing.
  ColorValue Pixel(int x, int y) const;
  void SetPixel(int x, int y, ColorValue color);

  // Direct rows for whole-picture work; each pixel is 0xffRRGGBB.
  std::uint32_t* ScanLine(int y) { return reinterpret_cast<std::uint32_t*>(image_.scanLine(y)); }
  const std::uint32_t* ScanLine(int y) const { return reinterpret_cast<const std::uint32_t*>(image_.constScanLine(y)); }

  // Loads any BMP the reader understands, whatever the file's extension.
  // A 0-byte file gives an empty picture; bmp_reader.h has the error texts.
  void LoadFromFile(const QString& path);
  // Writes a 24-bit BMP as a replacement of the file in `files`; an empty
  // picture writes an empty file.
  void SaveToFile(const QString& path, FileSystem& files) const;

  const QImage& image() const { return image_; }

 private:
  QImage TakeBuffer(int width, int height);

  QImage image_{};
  // The picture this one replaced, kept for its memory: the next picture of
  // the same size is loaded or built in it instead of in fresh pages, which
  // cost far more to touch the first time than to fill. A load goes into the
  // spare and is swapped in only once it succeeded, so a failed load leaves
  // the picture as it was. At most two pictures' worth is ever held.
  QImage spare_{};
  int width_ = 0;
  int height_ = 0;
};

}  // namespace bootpane
