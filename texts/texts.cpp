/*
 * Looks up the Chinese of a text by binary search in the sorted table and returns each text in the
 * one language set for the whole process; Fill then puts values into the chosen pattern. The
 * language is an atomic shared by every call, English until SetTextLanguage changes it.
 */
#include "texts/texts.h"

#include <algorithm>
#include <atomic>
#include <tuple>
#include <vector>

#include "texts/text_table.h"

namespace bootpane {

namespace {

std::atomic<Language> language{Language::kEnglish};

bool Before(const TextEntry& entry, std::string_view context, std::string_view english) {
  // Compares context first, then the English, as string_views, which is the order the table is
  // sorted in.
  return std::tuple(std::string_view(entry.context), std::string_view(entry.english)) < std::tuple(context, english);
}

}  // namespace

void SetTextLanguage(Language spoken) { language = spoken; }

Language TextLanguage() { return language; }

std::optional<std::string_view> ChineseOf(std::string_view context, std::string_view english) {
  const std::span<const TextEntry> table = TextTable();
  // The value 0 is a placeholder that the comparison ignores; the key is captured, so lower_bound
  // returns the first entry not before (context, english).
  const auto found = std::lower_bound(table.begin(), table.end(), 0,
                                      [&](const TextEntry& entry, int) { return Before(entry, context, english); });
  // lower_bound only finds the place, so an entry found there that is a neighbour rather than a
  // match means there is no Chinese.
  if (found == table.end() || found->context != context || found->english != english) return std::nullopt;
  return found->chinese;
}

std::string_view Translate(std::string_view context, std::string_view english) {
  if (language == Language::kEnglish) return english;
  return ChineseOf(context, english).value_or(english);
}

std::string Fill(std::string_view pattern, std::initializer_list<TextArg> values) {
  const std::vector<TextArg> given(values);
  std::string out;
  out.reserve(pattern.size());
  // One pass over the pattern: "%10" with one value becomes the value followed by "0", and "%3"
  // with two values is copied as it is.
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    const bool placeholder =
        pattern[i] == '%' && i + 1 < pattern.size() && pattern[i + 1] >= '1' && pattern[i + 1] <= '9';
    const std::size_t number = placeholder ? std::size_t(pattern[i + 1] - '0') : 0;
    if (!placeholder || number > given.size()) {
      out += pattern[i];
      continue;
    }
    out += given[number - 1].text();
    ++i;
  }
  return out;
}

}  // namespace bootpane
