// The table of every text in English and Chinese, made at build time from
// texts/translations/bootpane_zh_CN.ts (texts/make_text_table.py).
#pragma once

#include <span>

namespace bootpane {

struct TextEntry {
  const char* context;  // "Cli", "Convert", "Kind", "Window", ...
  const char* english;  // the text as the program writes it
  const char* chinese;
};

// Sorted by context, then by the English text, byte by byte.
std::span<const TextEntry> TextTable();

}  // namespace bootpane
