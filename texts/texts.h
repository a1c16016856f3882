// The program's texts in the language of the line: English as the sources
// write them, or simplified Chinese from the one table of texts
// (texts/text_table.h), shared by the command line, the window's shared
// messages and the page. Plain C++: no Qt, no system call.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

// Marks a text in a table for the check that every text has its Chinese
// (make_text_table.py --check); it is the text itself.
#define BOOTPANE_TEXT(context, text) text

namespace bootpane {

enum class Language { kEnglish, kChinese };

// The language every Translate speaks from now on; English until set.
void SetTextLanguage(Language language);
Language TextLanguage();

// `english` of `context` in the language set; the English itself where the
// table has no Chinese for it.
std::string_view Translate(std::string_view context, std::string_view english);
// The Chinese of a text, where the table has it.
std::optional<std::string_view> ChineseOf(std::string_view context, std::string_view english);

// One value put into a text: a text, or a number in decimal.
class TextArg {
 public:
  TextArg(std::string_view text) : text_(text) {}
  TextArg(const std::string& text) : text_(text) {}
  TextArg(const char* text) : text_(text) {}
  TextArg(int number) : text_(std::to_string(number)) {}
  TextArg(long number) : text_(std::to_string(number)) {}
  TextArg(long long number) : text_(std::to_string(number)) {}
  TextArg(unsigned number) : text_(std::to_string(number)) {}
  TextArg(unsigned long number) : text_(std::to_string(number)) {}
  TextArg(unsigned long long number) : text_(std::to_string(number)) {}
  const std::string& text() const { return text_; }

 private:
  std::string text_;
};

// `pattern` with %1 ... %9 replaced by the values, all in one pass, so that
// a value holding "%2" stays as it is and a translation may put them in any
// order; a placeholder without a value stays, a value without one is left out.
std::string Fill(std::string_view pattern, std::initializer_list<TextArg> values);

}  // namespace bootpane
