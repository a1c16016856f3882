// Reads a BMP file into a picture: any BMP Qt's reader understands, always as
// 32-bit colours, and the usual layout by a faster loop of our own.
#pragma once

#include <QFile>
#include <QImage>

namespace bootpane {

// Reads the open, non-empty `file` into `target` as QImage::Format_RGB32.
// `target` is reused when it already has the file's size and format; on
// failure it holds no particular picture. Fails with "Stream read error" for
// a file too short for its header or its uncompressed pixels, "Bitmap image
// is not valid" for anything the reader refuses, and ImageSizeError ("An image
// of W x H pixels cannot be held ...") for a picture beyond the limit, before
// any memory is taken.
void ReadBmp(QFile& file, QImage& target);

}  // namespace bootpane
