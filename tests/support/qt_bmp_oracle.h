// The BMP reader the program had before core/bmp/bmp_reader.cpp, kept for the
// tests as the measure of the new one: any BMP Qt's reader understands,
// always as 32-bit colours, with the program's own adjustments (unreached
// pixels, cut-short files, alpha dropped, long rows in pieces, the size
// refused before memory is taken) and the usual layout by a loop of its own.
// Its results are the pixels and refusals the core reader must give.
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
void QtReadBmp(QFile& file, QImage& target);

}  // namespace bootpane
