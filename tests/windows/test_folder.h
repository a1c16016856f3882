// A folder of a test's own, and its files written and read straight through
// Win32, beside the layer under test.
#pragma once

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "system/windows/file_io.h"

namespace bootpane::testing {

inline void WriteBytes(const std::filesystem::path& path, std::string_view bytes) {
  const HANDLE file =
      ::CreateFileW(SystemPath(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  DWORD written = 0;
  const bool ok =
      file != INVALID_HANDLE_VALUE && ::WriteFile(file, bytes.data(), DWORD(bytes.size()), &written, nullptr);
  if (file != INVALID_HANDLE_VALUE) ::CloseHandle(file);
  if (!ok || written != bytes.size()) throw std::runtime_error("cannot write a test file");
}

// The file's bytes, or "(none)" where it cannot be opened.
inline std::string ReadBytes(const std::filesystem::path& path) {
  const HANDLE file = ::CreateFileW(SystemPath(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return "(none)";
  std::string bytes;
  char buffer[4096];
  DWORD count = 0;
  while (::ReadFile(file, buffer, sizeof buffer, &count, nullptr) && count > 0) bytes.append(buffer, count);
  ::CloseHandle(file);
  return bytes;
}

inline void SetReadOnly(const std::filesystem::path& path, bool readOnly) {
  if (!::SetFileAttributesW(SystemPath(path).c_str(), readOnly ? FILE_ATTRIBUTE_READONLY : FILE_ATTRIBUTE_NORMAL)) {
    throw std::runtime_error("cannot set a test file's attributes");
  }
}

// The names in `folder`, hidden ones too, sorted; through FindFirstFileW on
// the system path, as the standard library's listing takes no path past
// MAX_PATH under wine.
inline std::vector<std::wstring> Listing(const std::filesystem::path& folder) {
  std::vector<std::wstring> names;
  WIN32_FIND_DATAW found;
  const HANDLE search = ::FindFirstFileW((SystemPath(folder) + L"\\*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return names;
  do {
    const std::wstring name = found.cFileName;
    if (name != L"." && name != L"..") names.push_back(name);
  } while (::FindNextFileW(search, &found));
  ::FindClose(search);
  std::sort(names.begin(), names.end());
  return names;
}

// Removes `path` with all it holds, read-only files too.
inline void RemoveTree(const std::filesystem::path& path) {
  const std::wstring name = SystemPath(path);
  const DWORD attributes = ::GetFileAttributesW(name.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return;
  ::SetFileAttributesW(name.c_str(), FILE_ATTRIBUTE_NORMAL);
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    ::DeleteFileW(name.c_str());
    return;
  }
  for (const std::wstring& inside : Listing(path)) RemoveTree(path / inside);
  ::RemoveDirectoryW(name.c_str());
}

class TestFolder {
 public:
  TestFolder() {
    // Wine gives its processes small numbers again and again, and a run
    // that crashed leaves its folders: the next free name is taken.
    static int made = 0;
    do {
      path_ = std::filesystem::temp_directory_path() /
              (L"bootpane-test-" + std::to_wstring(::GetCurrentProcessId()) + L"-" + std::to_wstring(made++));
    } while (!std::filesystem::create_directory(path_));
  }
  ~TestFolder() { RemoveTree(path_); }
  TestFolder(const TestFolder&) = delete;
  TestFolder& operator=(const TestFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(std::wstring_view name) const { return path_ / name; }
  std::vector<std::wstring> Names() const { return Listing(path_); }

 private:
  std::filesystem::path path_;
};

}  // namespace bootpane::testing
