// Every text the Windows window gives the user, as the Linux window words it
// (slots/texts.h, ui/umain.cpp), in UTF-16 for the W calls.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace bootpane::win {

inline constexpr const wchar_t* kTitle = L"Bootpane";
inline constexpr const wchar_t* kUnpackDoneText = L"StartUpRes.dll文件分解完成";
inline constexpr const wchar_t* kPackDoneText = L"StartUpRes.dll文件合成完成";
inline constexpr const wchar_t* kPackCaption = L"合成 StartUpRes";
inline constexpr const wchar_t* kUnpackCaption = L"分解 StartUpRes";
inline constexpr const wchar_t* kSlotLabelHint = L"点击:显示此bmp文件";
inline constexpr const wchar_t* kPackHint = L"将当前指定的bmp文件合成StartUpRes.dll到指定目录";
inline constexpr const wchar_t* kUnpackHint = L"分解StartUpRes.dll到本程序目录下的1/2/3/4.bmp";

// "指定BMP3" for slot index 2.
std::wstring SlotButtonCaption(int index);
// "3:不存在" without a file, "boot.bmp -> W:800 x H:480" once loaded, and
// the caption while a slot's picture is shown.
std::wstring MissingSlotLabel(int index);
std::wstring LoadedSlotLabel(const std::filesystem::path& file, int width, int height);
std::wstring LoadedSlotCaption(const std::filesystem::path& file);

// `text` as it fits `width` when `widthOf` measures it: whole when it fits,
// else the file name shortened in its middle with "…" and the size part
// (" -> W:800 x H:480") kept whole, so that a label never shows a wrong size.
std::wstring ShortenedSlotLabel(const std::wstring& text, const std::function<int(std::wstring_view)>& widthOf,
                                int width);

// The error box's text: the error's own, with a full stop unless it ends in
// one (or in another character at or below '.'), as the Linux window's.
std::wstring ErrorReportText(std::wstring message);
// The core's UTF-8 text in UTF-16.
std::wstring WideOf(std::string_view utf8);

// What a file dialog shows and allows, as the Linux window's requests.
struct FileDialogRequest {
  std::wstring filterName;     // "BMP文件(*.bmp)"
  std::wstring filterPattern;  // "*.bmp"
  std::wstring initialName;
  unsigned long flags;  // OFN_...
};
FileDialogRequest SlotDialogRequest();
FileDialogRequest UnpackDialogRequest();
FileDialogRequest PackDialogRequest(const std::filesystem::path& firstSlotFile);

// Whether a dropped file's name matches a filter pattern ("*.bmp", "*.dll")
// as a file dialog matches it: by its extension, in any case.
bool MatchesPattern(const std::filesystem::path& file, std::wstring_view pattern);

}  // namespace bootpane::win
