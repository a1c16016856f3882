// Lines for the terminal, in its encoding: UTF-8 on most systems, GBK or
// GB18030 under a zh_CN.GBK locale, where the same Chinese as UTF-8 would
// show as garbage. File names are bytes, not text: a name is written as the
// bytes it is, never re-encoded, and so is any byte of a line that is no
// UTF-8 (an argument quoted in a usage error).
#pragma once

#include <ostream>
#include <string>

namespace bootpane::cli {

class Terminal {
 public:
  // The encoding of the user's locale (nl_langinfo(CODESET)), read while
  // LC_CTYPE is still the user's.
  static Terminal OfLocale();
  explicit Terminal(std::string codeset) : codeset_(std::move(codeset)) {}

  // The bytes of `text` (UTF-8, with names marked by Name) in the
  // terminal's encoding; a character it cannot show becomes '?'.
  std::string Bytes(const std::string& text) const;
  const std::string& codeset() const { return codeset_; }

 private:
  bool IsUtf8() const;
  std::string Converted(const std::string& text) const;
  std::string codeset_;
};

// Length of the well-formed UTF-8 sequence at text[i], or 0 where there is
// none: strict UTF-8, no overlong forms, no encoded surrogates, and not
// U+FFFD, which a name holds only as bytes.
std::size_t Utf8SequenceAt(const std::string& text, std::size_t i);

// A file name within a line: written as the bytes it stands for, whatever
// the terminal's encoding, as ls does.
std::string Name(const std::string& path);

// The one terminal of the process, set once at start-up.
Terminal& ProcessTerminal();

// `text` and a newline, as the terminal reads it.
void PrintLine(std::ostream& out, const std::string& text);
void Print(std::ostream& out, const std::string& text);

}  // namespace bootpane::cli
