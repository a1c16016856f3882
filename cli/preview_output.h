// `bootpane-cli convert --preview FILE`: the sized picture and each dither
// side by side (core/sheets/dither_preview.h), and each dither's blurred
// error printed.
#pragma once

#include <QImage>
#include <QString>
#include <ostream>

#include "core/files/file_system.h"

namespace bootpane::cli {

// Writes the preview of `sized` (as convert sized it, before device colours)
// to `path` and prints "dither none: blurred error 3.52" and so on to
// `lines`, unless `quiet`.
void WriteDitherPreview(const QImage& sized, const QString& path, FileSystem& files, std::ostream& lines, bool quiet);

}  // namespace bootpane::cli
