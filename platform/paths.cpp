/*
 * Splits a path at its last slash into the folder and the name, and quotes a path made absolute
 * for messages.
 */
#include "paths.h"

#include <QFileInfo>

namespace bootpane {

QString DirectoryPart(const QString& path) { return path.left(path.lastIndexOf(u'/') + 1); }

QString FileNamePart(const QString& path) { return path.mid(path.lastIndexOf(u'/') + 1); }

QString QuotedFullPath(const QString& path) {
  return u'"' + QFileInfo(path).absoluteFilePath() + u'"';
}

}  // namespace bootpane
