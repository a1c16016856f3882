// Paths as the user gave them: QString end to end, turned into the system's
// bytes only at the moment of a call.
//
// File names on this system are bytes, not text: a folder unpacked from a
// Windows archive holds GBK names, and those are as much the user's files as
// any UTF-8 one. The mapping between bytes and QString is therefore lossless
// both ways: UTF-8 where the bytes are UTF-8, and every other byte carried as
// the lone surrogate U+DC80 + byte (the way Python's surrogateescape does), so
// "o\xc6\xf4.dll" comes back as exactly those bytes. Qt's own decoding puts
// U+FFFD where it loses bytes; a name holding it cannot be trusted, and is
// refused rather than written somewhere the user did not ask.
#pragma once

#include <QByteArray>
#include <QString>
#include <filesystem>

namespace bootpane {

// A name as the system gives it (argv, a folder listing) as a QString.
QString FileNameFromBytes(const QByteArray& bytes);
// The bytes a name stands for; throws IoError "Invalid filename" (code 3)
// for a string no bytes decode to: a lone surrogate outside U+DC80..U+DCFF,
// U+FFFD or U+0000.
QByteArray FileNameToBytes(const QString& name);

std::filesystem::path ToPath(const QString& path);
QString FromPath(const std::filesystem::path& path);

// The folder part of a path with its trailing separator ("" when it has none),
// and the name part with no folder.
QString DirectoryPart(const QString& path);
QString FileNamePart(const QString& path);

// For messages that name a file: the full path, in double quotes.
QString QuotedFullPath(const QString& path);

}  // namespace bootpane
