/*
 * Builds the window's user-facing texts, file dialog requests and drop checks, and fits slot
 * labels into a pixel width. ShortenedSlotLabel cuts a label until the caller's widthOf measure
 * fits it: it cuts the name part in its middle while keeping the size part, or cuts at the end
 * when no size part can be split off. Each shortening helper drops one character per try, so the
 * number of widthOf calls grows with the text's length.
 */
#include "win/texts.h"

#include <windows.h>

#include <commdlg.h>

#include <algorithm>
#include <cwctype>

namespace bootpane::win {

namespace {

// ShortenedSlotLabel finds the size part by this string, which LoadedSlotLabel's " -> W:"
// contains; if the two drift apart, labels fall back to being cut at their end.
constexpr std::wstring_view kSizeSeparator = L" -> ";
constexpr wchar_t kEllipsis = L'\u2026';

std::wstring ContainerFileName() { return L"StartUpRes.dll"; }
std::wstring ContainerFilterName() { return L"开机文件(*.DLL)"; }

// The text shortened at its end, as far as it must be to fit.
std::wstring ShortenedAtEnd(const std::wstring& text, const std::function<int(std::wstring_view)>& widthOf, int width) {
  // keep runs from one less than the length down to zero; if even the ellipsis alone is too wide,
  // the result is empty.
  for (std::size_t keep = text.size(); keep-- > 0;) {
    std::wstring shortened = text.substr(0, keep) + kEllipsis;
    if (widthOf(shortened) <= width) return shortened;
  }
  return {};
}

// The text shortened in its middle, as far as it must be to fit.
std::wstring ShortenedInMiddle(const std::wstring& text, const std::function<int(std::wstring_view)>& widthOf,
                               int width) {
  for (std::size_t keep = text.size(); keep-- > 0;) {
    // On an odd keep the head gets the extra character: keep 5 gives head 3 and tail 2.
    const std::size_t head = (keep + 1) / 2, tail = keep / 2;
    std::wstring shortened = text.substr(0, head) + kEllipsis + text.substr(text.size() - tail);
    if (widthOf(shortened) <= width) return shortened;
  }
  return {};
}

}  // namespace

std::wstring SlotButtonCaption(int index) { return L"指定BMP" + std::to_wstring(index + 1); }

std::wstring MissingSlotLabel(int index) { return std::to_wstring(index + 1) + L":不存在"; }

std::wstring LoadedSlotLabel(const std::filesystem::path& file, int width, int height) {
  return file.filename().wstring() + L" -> W:" + std::to_wstring(width) + L" x H:" + std::to_wstring(height);
}

std::wstring LoadedSlotCaption(const std::filesystem::path& file) { return L"图片 - " + file.wstring(); }

std::wstring ShortenedSlotLabel(const std::wstring& text, const std::function<int(std::wstring_view)>& widthOf,
                                int width) {
  if (widthOf(text) <= width) return text;
  const std::size_t split = text.rfind(kSizeSeparator);
  // A split at 0 leaves no name in front of the size part to shorten.
  if (split == std::wstring::npos || split == 0) return ShortenedAtEnd(text, widthOf, width);
  const std::wstring size = text.substr(split);
  const int sizeWidth = widthOf(size);
  if (sizeWidth > width) return ShortenedAtEnd(text, widthOf, width);
  // The name gets what the size part leaves, e.g. width 100 and size width 60 leave 40.
  return ShortenedInMiddle(text.substr(0, split), widthOf, std::max(0, width - sizeWidth)) + size;
}

std::wstring ErrorReportText(std::wstring message) {
  if (message.empty() || message.back() <= L'.') return message;
  return message + L'.';
}

std::wstring WideOf(std::string_view utf8) {
  if (utf8.empty()) return {};
  // The first call, with no buffer, only measures the UTF-16 length; the second fills the string
  // sized by it.
  const int length = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), nullptr, 0);
  std::wstring wide(std::size_t(length), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), wide.data(), length);
  return wide;
}

FileDialogRequest SlotDialogRequest() {
  return {L"BMP文件(*.bmp)", L"*.bmp", L"", OFN_HIDEREADONLY | OFN_ENABLESIZING};
}

FileDialogRequest UnpackDialogRequest() {
  return {ContainerFilterName(), ContainerFileName(), ContainerFileName(), OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST};
}

FileDialogRequest PackDialogRequest(const std::filesystem::path& firstSlotFile) {
  // Without a first slot file the dialog starts with the bare name; otherwise it starts in that
  // file's folder.
  const std::filesystem::path initial = firstSlotFile.empty() ? std::filesystem::path(ContainerFileName())
                                                              : firstSlotFile.parent_path() / ContainerFileName();
  return {ContainerFilterName(), ContainerFileName(), initial.wstring(),
          OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_NOREADONLYRETURN};
}

bool MatchesPattern(const std::filesystem::path& file, std::wstring_view pattern) {
  // Only patterns starting with '*' can match; "BOOT.BMP" matches "*.bmp" because the suffix is
  // compared without case.
  if (!pattern.starts_with(L"*")) return false;
  const std::wstring name = file.filename().wstring();
  const std::wstring_view suffix = pattern.substr(1);
  if (name.size() < suffix.size()) return false;
  return std::equal(suffix.begin(), suffix.end(), name.end() - std::ptrdiff_t(suffix.size()),
                    [](wchar_t a, wchar_t b) { return std::towlower(a) == std::towlower(b); });
}

}  // namespace bootpane::win
