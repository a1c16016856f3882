// The language bootpane-cli speaks: English, or simplified Chinese where the
// locale asks for it, chosen as gettext chooses (LC_ALL, LC_MESSAGES, LANG,
// then LANGUAGE's list unless the locale is C or POSIX), so that the
// program's own texts and the system's reasons come in one language.
#pragma once

#include <QCoreApplication>
#include <QString>
#include <optional>
#include <exception>
#include <string>

#include "core/error.h"
#include "qt/window_texts.h"

namespace bootpane::cli {

// The context of every text of bootpane-cli's own in the translations:
// Cli::tr("...") in the sources, QT_TRANSLATE_NOOP("Cli", "...") in tables.
struct Cli {
  Q_DECLARE_TR_FUNCTIONS(Cli)
};

enum class Language { kEnglish, kChinese };

// The message locale's name ("zh_CN.UTF-8", "C") and LANGUAGE's list, as
// the C library has taken them; the choice between the two languages.
Language ChooseLanguage(const std::string& messageLocale, const std::string& languageList);

// Takes the user's locale (setlocale(LC_ALL, "")) and the language from it.
// Called before anything else is printed.
Language LanguageOfEnvironment();

// For Chinese: loads bootpane-cli's translation (and Qt's own, for the texts
// Qt gives) into the application, from beside the program or the installed
// folder; false when no translation was found, which leaves English. For
// both: sets the C library's messages to the same language, so that strerror
// says the system's reason in it, in UTF-8.
bool SpeakLanguage(Language language, QCoreApplication* app);

// "not a picture container: it is a PNG picture" for the kind of file
// ForeignFileKind names (core/container/file_kind.h).
QString ForeignFileText(const std::string& kind);

// A NamedFileError's text from its parts: "Cannot open file "/home/li/1.bmp".
// Permission denied". The system's reason is in the line's language already.
QString NamedFileText(const NamedFileParts& parts, int code, int systemError);

// An error from a lower layer, worded from what it carries: its parts, its
// code, or its text where that is all it has.
QString ErrorLine(const std::exception& e);

}  // namespace bootpane::cli
