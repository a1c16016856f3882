// Paths as the user gave them: QString end to end, turned into the system's
// bytes only at the moment of a call, the same way Qt itself does.
#pragma once

#include <QFile>
#include <QString>
#include <filesystem>

namespace bootpane {

inline std::filesystem::path ToPath(const QString& path) {
  return std::filesystem::path(QFile::encodeName(path).toStdString());
}

// The folder part of a path with its trailing separator ("" when it has none),
// and the name part with no folder.
QString DirectoryPart(const QString& path);
QString FileNamePart(const QString& path);

// For messages that name a file: the full path, in double quotes.
QString QuotedFullPath(const QString& path);

}  // namespace bootpane
