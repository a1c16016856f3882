#include "qt/paths.h"

#include <QFileInfo>
#include <cstdint>

#include "core/error.h"

namespace bootpane {

namespace {

constexpr char16_t kEscapeBase = 0xDC00;  // U+DC80..U+DCFF carry the bytes 0x80..0xFF
constexpr char32_t kReplacement = 0xFFFD;

// Length of the well-formed UTF-8 sequence at bytes[i], or 0 where it is not
// one: strict UTF-8, so no overlong forms, no encoded surrogates and nothing
// past U+10FFFF (each of those would decode to a character that encodes back
// to other bytes). Qt's decoder cannot say where it failed, hence our own.
int Utf8SequenceAt(const QByteArray& bytes, qsizetype i, char32_t& code) {
  const auto at = [&](qsizetype k) { return std::uint8_t(bytes[k]); };
  const std::uint8_t lead = at(i);
  int length;
  char32_t min;
  if (lead < 0x80) return code = lead, 1;
  if (lead >= 0xC2 && lead <= 0xDF)
    length = 2, min = 0x80, code = lead & 0x1F;
  else if (lead >= 0xE0 && lead <= 0xEF)
    length = 3, min = 0x800, code = lead & 0x0F;
  else if (lead >= 0xF0 && lead <= 0xF4)
    length = 4, min = 0x10000, code = lead & 0x07;
  else
    return 0;
  if (i + length > bytes.size()) return 0;
  for (int k = 1; k < length; ++k) {
    if ((at(i + k) & 0xC0) != 0x80) return 0;
    code = (code << 6) | (at(i + k) & 0x3F);
  }
  if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
  // U+FFFD itself stands for lost bytes wherever a QString holds it, so a
  // name that really holds it travels as escaped bytes.
  if (code == kReplacement) return 0;
  return length;
}

// By hand, not through QString::fromUcs4 or toUtf8: Qt's UTF-32 decoder
// takes a leading U+FEFF for a byte-order mark and drops it, and a name is
// bytes, every code point of it the user's.
void AppendCodePoint(QString& name, char32_t code) {
  if (QChar::requiresSurrogates(code)) {
    name += QChar(QChar::highSurrogate(code));
    name += QChar(QChar::lowSurrogate(code));
  } else {
    name += QChar(char16_t(code));
  }
}

void AppendUtf8(QByteArray& bytes, char32_t code) {
  if (code < 0x80) {
    bytes += char(code);
  } else if (code < 0x800) {
    bytes += char(0xC0 | (code >> 6));
    bytes += char(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    bytes += char(0xE0 | (code >> 12));
    bytes += char(0x80 | ((code >> 6) & 0x3F));
    bytes += char(0x80 | (code & 0x3F));
  } else {
    bytes += char(0xF0 | (code >> 18));
    bytes += char(0x80 | ((code >> 12) & 0x3F));
    bytes += char(0x80 | ((code >> 6) & 0x3F));
    bytes += char(0x80 | (code & 0x3F));
  }
}

}  // namespace

QString FileNameFromBytes(const QByteArray& bytes) {
  QString name;
  name.reserve(bytes.size());
  for (qsizetype i = 0; i < bytes.size();) {
    char32_t code;
    const int length = Utf8SequenceAt(bytes, i, code);
    if (length == 0) {
      name += QChar(char16_t(kEscapeBase + std::uint8_t(bytes[i])));
      ++i;
      continue;
    }
    AppendCodePoint(name, code);
    i += length;
  }
  return name;
}

QByteArray FileNameToBytes(const QString& name) {
  QByteArray bytes;
  bytes.reserve(name.size());
  for (qsizetype i = 0; i < name.size(); ++i) {
    const char16_t unit = name[i].unicode();
    if (QChar::isHighSurrogate(unit) && i + 1 < name.size() && name[i + 1].isLowSurrogate()) {
      AppendUtf8(bytes, QChar::surrogateToUcs4(unit, name[i + 1].unicode()));
      ++i;
    } else if (unit < 0x80 && unit != 0) {
      bytes += char(unit);
    } else if (unit >= kEscapeBase + 0x80 && unit <= kEscapeBase + 0xFF) {
      bytes += char(unit - kEscapeBase);
    } else if (QChar::isSurrogate(unit) || unit == kReplacement || unit == 0) {
      throw IoError(kIoInvalidFilename);
    } else {
      AppendUtf8(bytes, unit);
    }
  }
  return bytes;
}

std::filesystem::path ToPath(const QString& path) { return std::filesystem::path(FileNameToBytes(path).toStdString()); }

QString FromPath(const std::filesystem::path& path) {
  return FileNameFromBytes(QByteArray::fromStdString(path.native()));
}

QString DirectoryPart(const QString& path) { return path.left(path.lastIndexOf(u'/') + 1); }

QString FileNamePart(const QString& path) { return path.mid(path.lastIndexOf(u'/') + 1); }

QString QuotedFullPath(const QString& path) { return u'"' + QFileInfo(path).absoluteFilePath() + u'"'; }

}  // namespace bootpane
