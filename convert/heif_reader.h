// HEIC and AVIF, the pictures phones save by default, read through libheif
// (Debian's libheif1, with libde265 for HEIC and dav1d or aom for AVIF), as
// Qt reads no such file without a plugin few systems have.
#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QImage>
#include <QString>

namespace bootpane {

// Whether the first bytes of a file (at least 12) are a HEIF file: HEIC, AVIF
// or another brand libheif knows.
bool IsHeif(const QByteArray& start);

// The picture of `file`, upright by its rotation and mirroring (libheif
// applies them), 8 bits a channel, alpha where it has one, with the file's
// colour space set so that the caller can convert it to sRGB. Every size the
// decode allocates for (convert/heif_boxes.h) is held to the program's
// picture limit before anything is decoded, and the decoded picture after.
// Errors are Error exceptions whose text begins with `path`.
QImage ReadHeif(QIODevice& file, const QString& path);

}  // namespace bootpane
