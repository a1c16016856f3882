// The window's own texts ("File not found", "Bitmap image is not valid", ...),
// in the context `Window` of the translations. The window shows them exactly
// as they are; bootpane-cli, which installs a translation in a Chinese
// session, says them in the line's language.
#pragma once

#include <QString>

namespace bootpane {

// `text` in the line's language where it is one of the window's texts; any
// other text as it is.
QString WindowText(const QString& text);

// The file layer's text for `code` (core/error.h): "File not found", or
// "I/O error 112" for a code told by its number.
QString IoText(int code);

}  // namespace bootpane
