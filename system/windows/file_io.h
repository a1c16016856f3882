// The system's files on Windows: the FileSystem the program runs on, over
// Win32, with the program's error texts. The Linux one is
// system/linux/file_io.h; the two keep the same shape, as leveldb keeps
// env_posix.cc and env_windows.cc.
//
// The system's error codes are the numbers the program's Windows users know
// from its error box ("I/O error 32"), so each is told as it stands, and
// only these are merged into one the user already knows:
//   no such file (2)                                   2  "File not found"
//   no such folder (3), a name with a null inside      3  "Invalid filename"
//   too many open files (4)                            4  "Too many open files"
//   refused (5), a read-only file, a folder, a device  5  "File access denied"
//   a write that completes short                     101  "Disk full"
//   a full disk (112, and 39 from a handle)          112  "I/O error 112"
//   a file that exists (80, and 183 from a folder)    80  "I/O error 80"
//   held open by another program (32)                 32  "I/O error 32"
//   anything else                            the code N    "I/O error N"
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "core/files/file_system.h"

namespace bootpane {

// `error` is a Win32 error code (GetLastError()); DWORD is unsigned long.
int IoCodeForWindowsError(unsigned long error);
[[noreturn]] void ThrowIoErrorForWindowsError(unsigned long error);
[[noreturn]] void ThrowIoErrorForLastError();
// The system's own wording of an error code, in the user's language
// ("Access is denied"), without the closing full stop.
std::string SystemReason(int error);

// Text as UTF-8, for the program's messages; a lone surrogate, which no
// UTF-8 can hold, becomes U+FFFD.
std::string Utf8Of(std::wstring_view text);

// The name Win32 calls are given for `path`: made absolute, its separators
// backslashes and its "." and ".." resolved, and with the \\?\ prefix
// (\\?\UNC\ for a share) that lifts the MAX_PATH limit of 260 characters. A
// device name ("NUL", \\.\...) stays a device name, and a path that already
// has the prefix is left as it is. Throws IoError for a path the system
// cannot make absolute.
std::wstring SystemPath(const std::filesystem::path& path);

// The full path as a message names it: absolute, backslashes, no prefix.
std::filesystem::path FullPath(const std::filesystem::path& path);

class WindowsFileSystem final : public FileSystem {
 public:
  bool Exists(const std::filesystem::path& path) override;
  std::unique_ptr<ByteSource> OpenForReading(const std::filesystem::path& path) override;
  std::unique_ptr<RandomAccessFile> OpenForRandomAccess(const std::filesystem::path& path) override;
  std::unique_ptr<ReplacementFile> CreateReplacement(const std::filesystem::path& target) override;
  // Exact: the new file is moved into place by a move that never replaces.
  std::unique_ptr<ReplacementFile> CreateNew(const std::filesystem::path& target) override;
  bool Delete(const std::filesystem::path& path) override;
  // Each file is a handle of its own, read at an offset of the call's own.
  bool AllowsConcurrentFiles() const override { return true; }
  // No folder flushes: a move made with MOVEFILE_WRITE_THROUGH returns only
  // once the new name is on the disk, and the system has no call that
  // flushes a folder.
};

}  // namespace bootpane
