#include "system/windows/slot_folder.h"

#include <windows.h>

#include <cwctype>
#include <string>

#include "core/error.h"
#include "system/windows/file_io.h"

namespace bootpane {

namespace {

constexpr std::size_t kLongPathPrefixLength = 4;  // the \\?\ SystemPath puts before a path

bool IsFolder(const std::wstring& systemPath) {
  const DWORD attributes = ::GetFileAttributesW(systemPath.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// Makes `folder` (a system path without a closing backslash) and the
// folders above it that are missing; 0, or the system's error.
DWORD MakeFolders(const std::wstring& folder) {
  if (::CreateDirectoryW(folder.c_str(), nullptr)) return 0;
  const DWORD error = ::GetLastError();
  if (error == ERROR_ALREADY_EXISTS) return IsFolder(folder) ? 0 : error;
  const std::size_t above = folder.find_last_of(L'\\');
  if (error != ERROR_PATH_NOT_FOUND || above == std::wstring::npos || above <= kLongPathPrefixLength) return error;
  if (const DWORD aboveError = MakeFolders(folder.substr(0, above))) return aboveError;
  return ::CreateDirectoryW(folder.c_str(), nullptr) ? 0 : ::GetLastError();
}

std::filesystem::path ProgramFolder() {
  std::wstring program(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = ::GetModuleFileNameW(nullptr, program.data(), DWORD(program.size()));
    if (length == 0) return {};
    if (length < program.size()) {
      program.resize(length);
      return std::filesystem::path(program).parent_path();
    }
    program.resize(program.size() * 2);  // cut short: a path past MAX_PATH
  }
}

std::wstring Variable(const wchar_t* name) {
  const DWORD size = ::GetEnvironmentVariableW(name, nullptr, 0);
  if (size == 0) return {};
  std::wstring value(size, L'\0');
  value.resize(::GetEnvironmentVariableW(name, value.data(), size));
  return value;
}

// A drive's full path (C:\...) or a share's (\\server\...). A relative one
// would follow the current folder, and one without a drive the current drive.
bool IsFullPath(std::wstring_view path) {
  const auto separator = [](wchar_t c) { return c == L'\\' || c == L'/'; };
  if (path.size() >= 2 && separator(path[0]) && separator(path[1])) return true;
  return path.size() >= 3 && std::iswalpha(path[0]) && path[1] == L':' && separator(path[2]);
}

}  // namespace

std::filesystem::path SlotFolder(const std::filesystem::path& programFolder, const std::filesystem::path& dataFolder,
                                 const std::function<bool(const std::filesystem::path&)>& canWrite) {
  if (dataFolder.empty() || canWrite(programFolder)) return programFolder;
  std::wstring folder = SystemPath(dataFolder);
  while (folder.ends_with(L'\\')) folder.pop_back();
  // Said with the system's reason, which the write of 1.bmp into a folder
  // that is not there would hide behind "Invalid filename".
  if (const DWORD error = MakeFolders(folder)) {
    throw NamedFileError(
        {FileFailure::kCannotCreateFolder, '"' + Utf8Of(FullPath(dataFolder).native()) + '"', SystemReason(int(error))},
        IoCodeForWindowsError(error), int(error));
  }
  return dataFolder;
}

std::filesystem::path DataFolder(std::wstring_view localAppData, std::wstring_view applicationName) {
  if (!IsFullPath(localAppData)) return {};
  return std::filesystem::path(localAppData) / applicationName;
}

// Tried, not worked out: who may write in a folder is its access list, its
// owner, the user's groups and whether the program runs elevated, while the
// read-only attribute of a folder means nothing to the system.
bool MayWriteIn(const std::filesystem::path& folder) {
  std::wstring probe;
  try {
    probe = SystemPath(folder / (L".bootpane-write-check-" + std::to_wstring(::GetCurrentProcessId()) + L".tmp"));
  } catch (const IoError&) {
    return false;
  }
  const HANDLE file = ::CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  ::CloseHandle(file);
  return true;
}

std::filesystem::path MakeSlotFolder() {
  return SlotFolder(ProgramFolder(), DataFolder(Variable(L"LOCALAPPDATA"), L"Bootpane"), MayWriteIn);
}

}  // namespace bootpane
