// The language bootpane-cli speaks: English, or simplified Chinese where the
// locale asks for it, chosen as gettext chooses (LC_ALL, LC_MESSAGES, LANG,
// then LANGUAGE's list unless the locale is C or POSIX), so that the
// program's own texts and the system's reasons come in one language.
#pragma once

#include <cstdint>
#include <exception>
#include <optional>
#include <string>

#include "core/error.h"
#include "texts/texts.h"

namespace bootpane::cli {

// The message locale's name ("zh_CN.UTF-8", "C") and LANGUAGE's list, as
// the C library has taken them; the choice between the two languages.
Language ChooseLanguage(const std::string& messageLocale, const std::string& languageList);

// Takes the user's locale (setlocale(LC_ALL, "")) and the language from it.
// Called before anything else is printed.
Language LanguageOfEnvironment();

// Speaks `language` from now on: the program's texts, and the C library's
// messages, so that strerror says the system's reason in it, in UTF-8.
void SpeakLanguage(Language language);

// The window's own texts ("File not found", "Bitmap image is not valid") in
// the line's language; any other text as it is.
std::string WindowText(const std::string& text);
// The file layer's text for `code` (core/error.h): "File not found", or
// "I/O error 112" for a code told by its number.
std::string IoText(int code);

// "not a picture container: it is a PNG picture" for the kind of file
// ForeignFileKind names (core/container/file_kind.h).
std::string ForeignFileText(const std::string& kind);

// A NamedFileError's text from its parts: "Cannot open file "/home/li/1.bmp".
// Permission denied". The system's reason is in the line's language already.
std::string NamedFileText(const NamedFileParts& parts, int code, int systemError);

// "an image of 100000 x 100000 pixels cannot be held (at most 67108864
// pixels)", or "a negative size, 2 x -1", in the line's language.
std::string ImageSizeClauseText(std::int64_t width, std::int64_t height);
// "Slot 1: an image of 100000 x 100000 pixels cannot be held (at most
// 67108864 pixels)" worded from its sizes, in the line's language; `slot`
// the slot the sentence names, or none.
std::string ImageSizeText(std::int64_t width, std::int64_t height, std::optional<int> slotIndex);

// An error from a lower layer, worded from what it carries: its parts, its
// code, its sizes, or its text where that is all it has.
std::string ErrorLine(const std::exception& e);

}  // namespace bootpane::cli
