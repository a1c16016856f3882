#include "cli/language.h"

#include <algorithm>
#include <clocale>
#include <cstdlib>
#include <optional>

#include "cli/text.h"
#include "core/container/file_kind.h"
#include "core/image_limits.h"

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

std::string LimitText(std::string_view english, std::initializer_list<TextArg> values) {
  return Fill(Translate("Limits", english), values);
}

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

void SpeakLanguage(Language language) {
  SetTextLanguage(language);
  // Everything inside the program is UTF-8; the terminal's own encoding is
  // applied where a line is written (cli/terminal.h), so the C library's
  // messages are asked for in UTF-8 too.
  std::setlocale(LC_CTYPE, "C.UTF-8");
  if (language == Language::kEnglish) {
    std::setlocale(LC_MESSAGES, "C");
    return;
  }
  // The C library reads LANGUAGE too: it is told the one language spoken here.
  ::setenv("LANGUAGE", "zh_CN", 1);
}

std::string WindowText(const std::string& text) { return std::string(Translate("Window", text)); }

std::string IoText(int code) {
  if (const char* text = IoCodeText(code)) return std::string(Translate("Window", text));
  return Fill(Translate("Window", "I/O error %1"), {code});
}

std::string ForeignFileText(const std::string& kind) {
  return Tr("not a picture container: it is %1", {Translate("Kind", kind)});
}

std::string NamedFileText(const NamedFileParts& parts, int code, int systemError) {
  // Without the system's reason the text gives the file layer's.
  const std::string reason = systemError != 0 ? parts.detail : IoText(code);
  switch (parts.failure) {
    case FileFailure::kCannotOpen: return Tr("Cannot open file %1. %2", {parts.file, reason});
    case FileFailure::kCannotCreate: return Tr("Cannot create file %1. %2", {parts.file, reason});
    case FileFailure::kCannotCreateFolder: return Tr("Cannot create folder %1. %2", {parts.file, reason});
    case FileFailure::kNotAContainer: return Tr("%1: %2", {parts.file, ForeignFileText(parts.detail)});
  }
  return reason;
}

std::string ImageSizeClauseText(std::int64_t width, std::int64_t height) {
  // English is the core's own clause, word for word.
  if (TextLanguage() == Language::kEnglish) return ImageSizeClause(width, height).value_or("");
  if (width < 0 || height < 0) return LimitText("a negative size, %1 x %2", {width, height});
  if (height == 1 && width <= kMaxImagePixels) {
    return LimitText("an image of %1 x %2 pixels cannot be held (at most %3 pixels in a row)",
                     {width, height, kMaxImageWidth});
  }
  return LimitText("an image of %1 x %2 pixels cannot be held (at most %3 pixels)", {width, height, kMaxImagePixels});
}

std::string ImageSizeText(std::int64_t width, std::int64_t height, std::optional<int> slotIndex) {
  if (TextLanguage() == Language::kEnglish) return ImageSizeRefusal(width, height, slotIndex).value_or("");
  const std::string clause = ImageSizeClauseText(width, height);
  return slotIndex ? LimitText("Slot %1: %2", {*slotIndex + 1, clause}) : clause;
}

std::string ErrorLine(const std::exception& e) {
  if (const auto* named = dynamic_cast<const NamedFileError*>(&e)) {
    return NamedFileText(named->parts(), named->code(), named->systemError());
  }
  if (const auto* foreign = dynamic_cast<const ForeignFileError*>(&e)) return ForeignFileText(foreign->kind());
  if (const auto* size = dynamic_cast<const ImageSizeError*>(&e)) {
    if (TextLanguage() == Language::kEnglish) return size->what();
    return ImageSizeText(size->width(), size->height(), size->slotIndex());
  }
  if (const auto* io = dynamic_cast<const IoError*>(&e)) return IoText(io->code());
  return WindowText(e.what());
}

}  // namespace bootpane::cli
