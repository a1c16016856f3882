#include "cli/terminal.h"

#include <iconv.h>
#include <langinfo.h>

#include <memory>

#include <cerrno>
#include <exception>

#include "qt/paths.h"

namespace bootpane::cli {

namespace {

bool IsEscapedByte(char16_t c) { return c >= 0xDC80 && c <= 0xDCFF; }

// Private-use characters around a name, which no text of ours holds.
constexpr char16_t kNameStart = 0xE000;
constexpr char16_t kNameEnd = 0xE001;

// One conversion through glibc's iconv, which knows every encoding a locale
// can name (GBK, GB18030, BIG5, ...): no table of our own. Unconvertible
// characters become '?', as a terminal would otherwise show garbage for them.
std::string FromUtf8(const std::string& to, const std::string& bytes) {
  iconv_t cd = ::iconv_open(to.c_str(), "UTF-8");
  if (cd == iconv_t(-1)) return bytes;
  const std::unique_ptr<void, int (*)(iconv_t)> close(cd, ::iconv_close);
  std::string out;
  char* in = const_cast<char*>(bytes.data());
  std::size_t inLeft = bytes.size();
  char buffer[256];
  while (inLeft > 0) {
    char* dst = buffer;
    std::size_t dstLeft = sizeof buffer;
    const std::size_t done = ::iconv(cd, &in, &inLeft, &dst, &dstLeft);
    out.append(buffer, std::size_t(dst - buffer));
    if (done != std::size_t(-1) || errno == E2BIG) continue;
    // A character the other side has not (EILSEQ), or a cut one (EINVAL):
    // skip its UTF-8 sequence and go on.
    out += '?';
    std::size_t skip = 1;
    while (skip < inLeft && (static_cast<unsigned char>(in[skip]) & 0xC0) == 0x80) ++skip;
    in += skip;
    inLeft -= skip;
  }
  return out;
}

}  // namespace

Terminal Terminal::OfLocale() {
  const char* codeset = ::nl_langinfo(CODESET);
  return Terminal(codeset ? codeset : "UTF-8");
}

bool Terminal::IsUtf8() const {
  // A C locale's ASCII terminal shows UTF-8 names as they are better than as
  // question marks: only a locale of another real encoding is converted to.
  return codeset_ == "UTF-8" || codeset_ == "utf8" || codeset_ == "ANSI_X3.4-1968" || codeset_.empty();
}

std::string Terminal::Bytes(const QString& text) const {
  // Runs of text are converted, escaped bytes are written as they came.
  std::string out;
  qsizetype start = 0;
  auto flush = [&](qsizetype end) {
    if (end <= start) return;
    const std::string run = text.mid(start, end - start).toStdString();
    out += IsUtf8() ? run : FromUtf8(codeset_, run);
  };
  for (qsizetype i = 0; i < text.size(); ++i) {
    const char16_t c = text[i].unicode();
    if (c == kNameStart) {
      flush(i);
      const qsizetype end = text.indexOf(QChar(kNameEnd), i + 1);
      const QString name = text.mid(i + 1, (end < 0 ? text.size() : end) - i - 1);
      try {
        out += FileNameToBytes(name).toStdString();
      } catch (const std::exception&) {
        out += FromUtf8(codeset_, name.toStdString());
      }
      i = end < 0 ? text.size() : end;
      start = i + 1;
      continue;
    }
    if (!IsEscapedByte(c)) continue;
    flush(i);
    out += char(c - 0xDC00);
    start = i + 1;
  }
  flush(text.size());
  return out;
}

QString Name(const QString& path) { return QChar(kNameStart) + path + QChar(kNameEnd); }

Terminal& ProcessTerminal() {
  static Terminal terminal("UTF-8");
  return terminal;
}

void Print(std::ostream& out, const QString& text) { out << ProcessTerminal().Bytes(text); }

void PrintLine(std::ostream& out, const QString& text) { out << ProcessTerminal().Bytes(text) << '\n'; }

}  // namespace bootpane::cli
