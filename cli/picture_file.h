// Pictures that bootpane-cli writes for people to look at (a container's
// sheet, a dither preview): through Qt's image writers, since the core has
// no PNG encoder, and through the file layer, so that "-" is standard output
// and a file is replaced whole or not at all.
#pragma once

#include <QString>

#include "core/files/file_system.h"
#include "core/pixels/picture.h"

namespace bootpane::cli {

// The format OUT's suffix names among those Qt writes ("bmp", "jpg"), else
// PNG, which standard output always gets.
QByteArray PictureFormatFor(const QString& path);

// Writes `picture` (not empty) as `path` in PictureFormatFor(path). Errors
// name the path: "out/sheet.png: File access denied (Permission denied)".
void WritePictureFile(const Picture& picture, const QString& path, FileSystem& files);

}  // namespace bootpane::cli
