// Lines for the terminal, in its encoding: UTF-8 on most systems, GBK or
// GB18030 under a zh_CN.GBK locale, where the same Chinese as UTF-8 would
// show as garbage. File names are bytes, not text: the bytes of a name that
// are no UTF-8 (carried as lone surrogates, qt/paths.h) are written as they
// are, never re-encoded.
#pragma once

#include <QString>
#include <ostream>
#include <string>

namespace bootpane::cli {

class Terminal {
 public:
  // The encoding of the user's locale (nl_langinfo(CODESET)), read while
  // LC_CTYPE is still the user's.
  static Terminal OfLocale();
  explicit Terminal(std::string codeset) : codeset_(std::move(codeset)) {}

  // The bytes of `text` in the terminal's encoding; a character it cannot
  // show becomes '?'.
  std::string Bytes(const QString& text) const;

 private:
  bool IsUtf8() const;
  std::string codeset_;
};

// A file name within a line: written as the bytes it stands for, whatever
// the terminal's encoding, as ls does.
QString Name(const QString& path);

// The one terminal of the process, set once at start-up.
Terminal& ProcessTerminal();

// `text` and a newline, as the terminal reads it.
void PrintLine(std::ostream& out, const QString& text);
void Print(std::ostream& out, const QString& text);

}  // namespace bootpane::cli
