// Where the window's unpack writes 1.bmp ... 8.bmp on Windows, by the rule the
// Linux window follows (ui/qt_window_services.h): the program's own folder
// when the user may write there (a copy unpacked from its zip into a folder
// of the user's), otherwise the user's data folder, %LOCALAPPDATA%\Bootpane
// (a copy in Program Files), made at the first unpack.
#pragma once

#include <filesystem>
#include <functional>
#include <string_view>

namespace bootpane {

// `programFolder` when `canWrite` says the user may write there, or when
// there is no `dataFolder`; otherwise `dataFolder`, made with any folder
// above it that is missing. The slot files are the folder / L"1.bmp" ...
// Throws NamedFileError "Cannot create folder "…". <the system's reason>"
// when the data folder cannot be made.
std::filesystem::path SlotFolder(const std::filesystem::path& programFolder, const std::filesystem::path& dataFolder,
                                 const std::function<bool(const std::filesystem::path&)>& canWrite);

// `applicationName` in the folder LOCALAPPDATA names; empty where that is
// unset or not a full path, which the system never gives but a user may set.
std::filesystem::path DataFolder(std::wstring_view localAppData, std::wstring_view applicationName);

// Whether this process may make a file in `folder`, found by making one.
bool MayWriteIn(const std::filesystem::path& folder);

// The slot folder of this process: its program's own folder, LOCALAPPDATA
// and MayWriteIn together.
std::filesystem::path MakeSlotFolder();

}  // namespace bootpane
