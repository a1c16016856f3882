#include "cli/terminal.h"

#include <iconv.h>
#include <langinfo.h>

#include <cerrno>
#include <cstdint>
#include <memory>

namespace bootpane::cli {

namespace {

// Private-use characters around a name, which no text of ours holds.
constexpr std::string_view kNameStart = "\xEE\x80\x80";  // U+E000
constexpr std::string_view kNameEnd = "\xEE\x80\x81";    // U+E001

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

std::size_t Utf8SequenceAt(const std::string& text, std::size_t i) {
  const auto at = [&](std::size_t k) { return std::uint8_t(text[k]); };
  const std::uint8_t lead = at(i);
  if (lead < 0x80) return 1;
  std::size_t length;
  char32_t code, min;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, min = 0x80, code = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, min = 0x800, code = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, min = 0x10000, code = lead & 0x07;
  } else {
    return 0;
  }
  if (i + length > text.size()) return 0;
  for (std::size_t k = 1; k < length; ++k) {
    if ((at(i + k) & 0xC0) != 0x80) return 0;
    code = (code << 6) | (at(i + k) & 0x3F);
  }
  if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
  // U+FFFD stands for bytes lost in an earlier decoding wherever a name is
  // text, so a name that really holds it is told by its bytes (qt/paths.h).
  if (code == 0xFFFD) return 0;
  return length;
}

Terminal Terminal::OfLocale() {
  const char* codeset = ::nl_langinfo(CODESET);
  return Terminal(codeset ? codeset : "UTF-8");
}

bool Terminal::IsUtf8() const {
  // A C locale's ASCII terminal shows UTF-8 names as they are better than as
  // question marks: only a locale of another real encoding is converted to.
  return codeset_ == "UTF-8" || codeset_ == "utf8" || codeset_ == "ANSI_X3.4-1968" || codeset_.empty();
}

// Runs of UTF-8 converted, the bytes that are no UTF-8 as they came.
std::string Terminal::Converted(const std::string& text) const {
  if (IsUtf8()) return text;
  std::string out;
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t length = Utf8SequenceAt(text, i);
    if (length > 0) {
      i += length;
      continue;
    }
    out += FromUtf8(codeset_, text.substr(start, i - start));
    out += text[i];
    start = ++i;
  }
  return out + FromUtf8(codeset_, text.substr(start));
}

std::string Terminal::Bytes(const std::string& text) const {
  std::string out;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t start = text.find(kNameStart, at);
    if (start == std::string::npos) break;
    out += Converted(text.substr(at, start - at));
    const std::size_t nameStart = start + kNameStart.size();
    const std::size_t end = std::min(text.find(kNameEnd, nameStart), text.size());
    out += text.substr(nameStart, end - nameStart);
    at = std::min(end + kNameEnd.size(), text.size());
  }
  return out + Converted(text.substr(std::min(at, text.size())));
}

std::string Name(const std::string& path) {
  std::string marked(kNameStart);
  return marked.append(path).append(kNameEnd);
}

Terminal& ProcessTerminal() {
  static Terminal terminal("UTF-8");
  return terminal;
}

void Print(std::ostream& out, const std::string& text) { out << ProcessTerminal().Bytes(text); }

void PrintLine(std::ostream& out, const std::string& text) { out << ProcessTerminal().Bytes(text) << '\n'; }

}  // namespace bootpane::cli
