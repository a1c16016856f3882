#include "cli/language.h"

#include <clocale>
#include <cstdlib>

#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include "core/container/file_kind.h"

namespace bootpane::cli {

namespace {

// "zh_CN.UTF-8@x" -> "zh_CN": the language and territory alone.
std::string LanguageAndTerritory(const std::string& name) { return name.substr(0, name.find_first_of(".@")); }

// Simplified Chinese is what China and Singapore write, and what a bare "zh"
// means to gettext's fallback; Taiwan's and Hong Kong's traditional script
// is not this translation.
std::optional<Language> LanguageNamed(const std::string& name) {
  const std::string base = LanguageAndTerritory(name);
  if (base == "zh" || base == "zh_CN" || base == "zh_SG" || base == "zh_Hans") return Language::kChinese;
  if (base == "en" || base.rfind("en_", 0) == 0) return Language::kEnglish;
  return std::nullopt;
}

// "../share/bootpane/translations" from the program's folder.
QString InstalledTranslations() {
  return QCoreApplication::applicationDirPath() + u'/' + QString::fromUtf8(BOOTPANE_TRANSLATIONS_FROM_PROGRAM);
}

bool LoadChinese();

}  // namespace

Language ChooseLanguage(const std::string& messageLocale, const std::string& languageList) {
  // gettext reads LANGUAGE only where the locale is not C: a C locale is the
  // program's own language, whatever LANGUAGE says.
  if (messageLocale.empty() || messageLocale == "C" || messageLocale == "POSIX" || messageLocale.rfind("C.", 0) == 0) {
    return Language::kEnglish;
  }
  std::size_t start = 0;
  while (start <= languageList.size()) {
    const std::size_t end = std::min(languageList.find(':', start), languageList.size());
    if (const std::optional<Language> language = LanguageNamed(languageList.substr(start, end - start))) {
      return *language;
    }
    start = end + 1;
  }
  return LanguageNamed(messageLocale).value_or(Language::kEnglish);
}

Language LanguageOfEnvironment() {
  // What the C library made of LC_ALL, LC_MESSAGES and LANG: a locale that is
  // not installed leaves it at C, as gettext would.
  std::setlocale(LC_ALL, "");
  const char* messages = std::setlocale(LC_MESSAGES, nullptr);
  const char* list = std::getenv("LANGUAGE");
  return ChooseLanguage(messages ? messages : "C", list ? list : "");
}

bool SpeakLanguage(Language language, QCoreApplication* app) {
  // Everything inside the program is UTF-8; the terminal's own encoding is
  // applied where a line is written (cli/terminal.h), so the C library's
  // messages are asked for in UTF-8 too.
  std::setlocale(LC_CTYPE, "C.UTF-8");
  if (language == Language::kEnglish || !app || !LoadChinese()) {
    std::setlocale(LC_MESSAGES, "C");
    return language == Language::kEnglish;
  }
  // The C library reads LANGUAGE too: it is told the one language spoken here.
  ::setenv("LANGUAGE", "zh_CN", 1);
  return true;
}

namespace {

bool LoadChinese() {
  static QTranslator own, qt;
  const QString name = QStringLiteral("bootpane-cli_zh_CN");
  const bool loaded = own.load(name, QCoreApplication::applicationDirPath()) || own.load(name, InstalledTranslations());
  if (!loaded) return false;
  QCoreApplication::installTranslator(&own);
  if (qt.load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qtbase"), QStringLiteral("_"),
              QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    QCoreApplication::installTranslator(&qt);
  }
  return true;
}

}  // namespace

QString ForeignFileText(const std::string& kind) {
  return Cli::tr("not a picture container: it is %1").arg(QCoreApplication::translate("Kind", kind.c_str()));
}

QString NamedFileText(const NamedFileParts& parts, int code, int systemError) {
  const QString file = QString::fromStdString(parts.file);
  // Without the system's reason the text gives the file layer's.
  const QString reason = systemError != 0 ? QString::fromStdString(parts.detail) : IoText(code);
  switch (parts.failure) {
    case FileFailure::kCannotOpen: return Cli::tr("Cannot open file %1. %2").arg(file, reason);
    case FileFailure::kCannotCreate: return Cli::tr("Cannot create file %1. %2").arg(file, reason);
    case FileFailure::kCannotCreateFolder: return Cli::tr("Cannot create folder %1. %2").arg(file, reason);
    case FileFailure::kNotAContainer: return Cli::tr("%1: %2").arg(file, ForeignFileText(parts.detail));
  }
  return reason;
}

QString ErrorLine(const std::exception& e) {
  if (const auto* named = dynamic_cast<const NamedFileError*>(&e)) {
    return NamedFileText(named->parts(), named->code(), named->systemError());
  }
  if (const auto* foreign = dynamic_cast<const ForeignFileError*>(&e)) return ForeignFileText(foreign->kind());
  if (const auto* io = dynamic_cast<const IoError*>(&e)) return IoText(io->code());
  return WindowText(QString::fromStdString(e.what()));
}

// The window's own texts and the core's names of file kinds, for the
// translation tools to find.
[[maybe_unused]] static const char* const kWindowTexts[] = {
    QT_TRANSLATE_NOOP("Window", "File not found"),
    QT_TRANSLATE_NOOP("Window", "Invalid filename"),
    QT_TRANSLATE_NOOP("Window", "Too many open files"),
    QT_TRANSLATE_NOOP("Window", "File access denied"),
    QT_TRANSLATE_NOOP("Window", "Read beyond end of file"),
    QT_TRANSLATE_NOOP("Window", "Disk full"),
    QT_TRANSLATE_NOOP("Window", "Invalid numeric input"),
    QT_TRANSLATE_NOOP("Window", "Division by zero"),
    QT_TRANSLATE_NOOP("Window", "Stream read error"),
    QT_TRANSLATE_NOOP("Window", "Bitmap image is not valid"),
    QT_TRANSLATE_NOOP("Window", "Out of memory"),
    QT_TRANSLATE_NOOP("Kind", "a Windows program file"),
    QT_TRANSLATE_NOOP("Kind", "a PNG picture"),
    QT_TRANSLATE_NOOP("Kind", "a JPEG picture"),
    QT_TRANSLATE_NOOP("Kind", "a GIF picture"),
    QT_TRANSLATE_NOOP("Kind", "a BMP picture"),
    QT_TRANSLATE_NOOP("Kind", "a ZIP archive"),
    QT_TRANSLATE_NOOP("Kind", "a RAR archive"),
    QT_TRANSLATE_NOOP("Kind", "a 7z archive"),
    QT_TRANSLATE_NOOP("Kind", "a gzip file"),
};

}  // namespace bootpane::cli
