#include "system/windows/file_io.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cwctype>
#include <string>
#include <utility>

#include "core/error.h"

namespace bootpane {

int IoCodeForWindowsError(unsigned long error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND: return kIoFileNotFound;
    case ERROR_PATH_NOT_FOUND: return kIoInvalidFilename;
    case ERROR_TOO_MANY_OPEN_FILES: return kIoTooManyOpenFiles;
    case ERROR_ACCESS_DENIED: return kIoAccessDenied;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return kIoFullDiskSystem;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS: return ERROR_FILE_EXISTS;
    default: return int(error);
  }
}

void ThrowIoErrorForWindowsError(unsigned long error) { throw IoError(IoCodeForWindowsError(error), int(error)); }

void ThrowIoErrorForLastError() { ThrowIoErrorForWindowsError(::GetLastError()); }

std::string Utf8Of(std::wstring_view text) {
  if (text.empty()) return {};
  const int size = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0, nullptr, nullptr);
  std::string utf8(std::size_t(std::max(size, 0)), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), utf8.data(), size, nullptr, nullptr);
  return utf8;
}

// Windows' own sentence, not a table of ours: it is in the language of the
// user's Windows (Chinese on a Chinese one), as strerror follows the locale
// on Linux, and it is the wording users find when they search for it.
std::string SystemReason(int error) {
  wchar_t* text = nullptr;
  const DWORD length =
      ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, DWORD(error), 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  if (length == 0) return "Windows error " + std::to_string(error);
  std::wstring reason(text, length);
  ::LocalFree(text);
  // It ends in a full stop and a line break, which would stand in the middle
  // of "Cannot open file "…". Access is denied" and "(Access is denied)".
  while (!reason.empty() && (std::iswspace(reason.back()) || reason.back() == L'.' || reason.back() == L'\x3002')) {
    reason.pop_back();
  }
  return Utf8Of(reason);
}

namespace {

constexpr std::wstring_view kLongPathPrefix = L"\\\\?\\";
constexpr std::wstring_view kLongSharePrefix = L"\\\\?\\UNC\\";
constexpr std::wstring_view kDevicePrefix = L"\\\\.\\";
constexpr std::wstring_view kSharePrefix = L"\\\\";

bool IsDevicePath(std::wstring_view systemPath) { return systemPath.starts_with(kDevicePrefix); }

std::wstring AbsolutePath(const std::wstring& path) {
  if (path.empty()) ThrowIoErrorForWindowsError(ERROR_FILE_NOT_FOUND);
  if (path.find(L'\0') != std::wstring::npos) throw IoError(kIoInvalidFilename, ERROR_INVALID_NAME);
  std::wstring full(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = ::GetFullPathNameW(path.c_str(), DWORD(full.size()), full.data(), nullptr);
    if (length == 0) ThrowIoErrorForLastError();
    if (length < full.size()) {
      full.resize(length);
      return full;
    }
    full.resize(length);  // the size it needs, its terminating null included
  }
}

// A file handle that closes itself.
class Handle {
 public:
  Handle() = default;
  explicit Handle(HANDLE handle) : handle_(handle) {}
  ~Handle() { Close(); }
  Handle(Handle&& other) noexcept : handle_(std::exchange(other.handle_, INVALID_HANDLE_VALUE)) {}
  Handle& operator=(Handle&& other) noexcept {
    if (this != &other) {
      Close();
      handle_ = std::exchange(other.handle_, INVALID_HANDLE_VALUE);
    }
    return *this;
  }

  explicit operator bool() const { return handle_ != INVALID_HANDLE_VALUE; }
  HANDLE get() const { return handle_; }
  // False when the system reports an error closing it: a write it held back
  // may have failed.
  bool Close() {
    const bool closed = handle_ == INVALID_HANDLE_VALUE || ::CloseHandle(handle_);
    handle_ = INVALID_HANDLE_VALUE;
    return closed;
  }

 private:
  HANDLE handle_ = INVALID_HANDLE_VALUE;
};

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
// ReadFile and WriteFile count in 32 bits; a gigabyte a call is far beyond
// any buffer of ours.
constexpr std::size_t kMostBytesPerCall = std::size_t(1) << 30;

// Only a regular file is a file: a folder, a device, a pipe or a console is
// refused as the system refuses what it does not let a program read, and
// none is waited on (opening a pipe never waits for its other end).
Handle OpenRegularFileForReading(const std::filesystem::path& path, DWORD flags) {
  const std::wstring name = SystemPath(path);
  Handle file(::CreateFileW(name.c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING, flags, nullptr));
  if (!file) ThrowIoErrorForLastError();  // a folder: ERROR_ACCESS_DENIED
  BY_HANDLE_FILE_INFORMATION information;
  if (::GetFileType(file.get()) != FILE_TYPE_DISK || !::GetFileInformationByHandle(file.get(), &information) ||
      (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    ThrowIoErrorForWindowsError(ERROR_ACCESS_DENIED);
  }
  return file;
}

class WindowsInputFile final : public ByteSource {
 public:
  explicit WindowsInputFile(const std::filesystem::path& path)
      : file_(OpenRegularFileForReading(path, FILE_FLAG_SEQUENTIAL_SCAN)) {}

  std::size_t ReadSome(std::uint8_t* dst, std::size_t size) override {
    DWORD count = 0;
    if (!::ReadFile(file_.get(), dst, DWORD(std::min(size, kMostBytesPerCall)), &count, nullptr)) {
      ThrowIoErrorForLastError();
    }
    return count;
  }

 private:
  Handle file_;
};

class WindowsRandomAccessFile final : public RandomAccessFile {
 public:
  explicit WindowsRandomAccessFile(const std::filesystem::path& path)
      : file_(OpenRegularFileForReading(path, FILE_ATTRIBUTE_NORMAL)) {
    LARGE_INTEGER size;
    if (!::GetFileSizeEx(file_.get(), &size)) ThrowIoErrorForLastError();
    size_ = std::uint64_t(size.QuadPart);
  }

  std::uint64_t Size() const override { return size_; }

  // Each read names its own offset, so that reads of one file on several
  // threads never share a file pointer.
  std::size_t ReadAt(std::uint64_t offset, std::uint8_t* dst, std::size_t size) override {
    std::size_t done = 0;
    while (done < size) {
      const std::uint64_t at = offset + done;
      OVERLAPPED where{};
      where.Offset = DWORD(at);
      where.OffsetHigh = DWORD(at >> 32);
      DWORD count = 0;
      if (!::ReadFile(file_.get(), dst + done, DWORD(std::min(size - done, kMostBytesPerCall)), &count, &where)) {
        if (::GetLastError() == ERROR_HANDLE_EOF) break;
        ThrowIoErrorForLastError();
      }
      if (count == 0) break;
      done += count;
    }
    return done;
  }

 private:
  Handle file_;
  std::uint64_t size_ = 0;
};

// The attributes of what stands at `target` (a system path), or
// INVALID_FILE_ATTRIBUTES where nothing does.
DWORD AttributesOf(const std::wstring& target) {
  const DWORD attributes = ::GetFileAttributesW(target.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES && ::GetLastError() != ERROR_FILE_NOT_FOUND) ThrowIoErrorForLastError();
  return attributes;
}

// Refuses at once what stands at `target` and could not be replaced: a folder, a read-only file, a file another program
// holds open without letting it be deleted. Windows says "access denied" for
// a move over such a held file; asking for the deletion itself gives the
// sharing violation, which tells the user what to do: close that program.
// The system refuses a move over a read-only file, but not under wine, so
// the attribute is checked here.
void RequireReplaceable(const std::wstring& target) {
  const DWORD attributes = AttributesOf(target);
  if (attributes == INVALID_FILE_ATTRIBUTES) return;
  if ((attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) != 0) {
    ThrowIoErrorForWindowsError(ERROR_ACCESS_DENIED);
  }
  const Handle probe(::CreateFileW(target.c_str(), DELETE, kShareAll, nullptr, OPEN_EXISTING, 0, nullptr));
  if (!probe) ThrowIoErrorForLastError();
}

// Temporary names: the target's own name behind a dot, so that one a killed
// program left behind says what it was; the process and a counter keep names
// apart. A long name is shortened there, so that the name with its suffix
// stays within the 255 characters a folder holds.
constexpr std::size_t kTemporaryNameKept = 200;
constexpr int kTemporaryNameAttempts = 100;

std::wstring TemporaryBeside(const std::wstring& target, int attempt) {
  static std::atomic<unsigned> counter{0};
  const std::size_t nameStart = target.find_last_of(L'\\') + 1;
  std::wstring temporary = target.substr(0, nameStart) + L'.';
  temporary += target.substr(nameStart, kTemporaryNameKept);
  temporary += L'.' + std::to_wstring(::GetCurrentProcessId()) + L'-' + std::to_wstring(counter++) + L'-' +
               std::to_wstring(attempt) + L".tmp";
  return temporary;
}

// Writes a new version of a file beside it and moves it into place only on
// Commit(), flushed first, so that a failure part-way never leaves a cut-off
// file where a good one stood. Destroyed without Commit(), or after a Commit()
// that failed, it leaves nothing.
//
// Windows has no unnamed files, so the temporary is marked for deletion while
// it is written: the system removes it as its handle closes however the
// program ends, killed too. The mark is taken off as the commit begins;
// only a program killed between that and its move leaves the temporary.
class AtomicOutputFile final : public ReplacementFile {
 public:
  enum class Existing { kReplaced, kRefused };
  AtomicOutputFile(const std::filesystem::path& target, Existing existing)
      : target_(SystemPath(target)), refusesExisting_(existing == Existing::kRefused) {
    if (IsDevicePath(target_)) ThrowIoErrorForWindowsError(ERROR_ACCESS_DENIED);
    // A file that must be new is refused for whatever stands there, as the
    // Linux layer refuses it.
    if (!refusesExisting_) {
      RequireReplaceable(target_);
    } else if (AttributesOf(target_) != INVALID_FILE_ATTRIBUTES) {
      ThrowIoErrorForWindowsError(ERROR_FILE_EXISTS);
    }
    OpenTemporary();
  }
  ~AtomicOutputFile() override { Discard(); }
  AtomicOutputFile(const AtomicOutputFile&) = delete;
  AtomicOutputFile& operator=(const AtomicOutputFile&) = delete;

  void Write(const std::uint8_t* src, std::size_t size) override {
    while (size > 0) {
      DWORD count = 0;
      if (!::WriteFile(file_.get(), src, DWORD(std::min(size, kMostBytesPerCall)), &count, nullptr)) {
        ThrowIoErrorForLastError();
      }
      if (count == 0) throw IoError(kIoDiskFull);
      src += count;
      size -= count;
    }
  }

  void SyncData() override {
    if (!::FlushFileBuffers(file_.get())) ThrowIoErrorForLastError();
  }

  void Commit() override {
    try {
      // The data must be on the disk before the name points at it, or a
      // power cut could leave an empty file where the old one was.
      SyncData();
      if (markedForDeletion_ && !MarkForDeletion(false)) ThrowIoErrorForLastError();
      markedForDeletion_ = false;
      if (!file_.Close()) ThrowIoErrorForLastError();
      if (!refusesExisting_) RequireReplaceable(target_);
      // Without MOVEFILE_REPLACE_EXISTING the move refuses a file that
      // appeared meanwhile (ERROR_ALREADY_EXISTS) and leaves it alone.
      const DWORD flags = MOVEFILE_WRITE_THROUGH | (refusesExisting_ ? 0 : MOVEFILE_REPLACE_EXISTING);
      if (!::MoveFileExW(temporary_.c_str(), target_.c_str(), flags)) ThrowIoErrorForLastError();
      temporary_.clear();
    } catch (...) {
      Discard();
      throw;
    }
  }

 private:
  void OpenTemporary() {
    for (int attempt = 0; attempt < kTemporaryNameAttempts; ++attempt) {
      const std::wstring name = TemporaryBeside(target_, attempt);
      file_ = Handle(
          ::CreateFileW(name.c_str(), GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
      if (file_) {
        temporary_ = name;
        // A file system that cannot mark it still writes it.
        markedForDeletion_ = MarkForDeletion(true);
        return;
      }
      const DWORD error = ::GetLastError();
      if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) ThrowIoErrorForWindowsError(error);
    }
    ThrowIoErrorForWindowsError(ERROR_FILE_EXISTS);
  }

  bool MarkForDeletion(bool deleted) {
    FILE_DISPOSITION_INFO disposition{};
    disposition.DeleteFile = deleted;
    return ::SetFileInformationByHandle(file_.get(), FileDispositionInfo, &disposition, sizeof disposition);
  }

  // Closing a temporary still marked removes it; the deletion by name is for
  // one that is not.
  void Discard() {
    file_.Close();
    if (!temporary_.empty()) ::DeleteFileW(temporary_.c_str());
    temporary_.clear();
  }

  std::wstring target_;     // system paths
  std::wstring temporary_;  // while it exists
  Handle file_;
  bool markedForDeletion_ = false;
  bool refusesExisting_;
};

// The system path for a call that only asks, or "" for a name no file can
// have (a null character inside it).
std::wstring SystemPathOrEmpty(const std::filesystem::path& path) {
  try {
    return SystemPath(path);
  } catch (const IoError&) {
    return {};
  }
}

}  // namespace

std::wstring SystemPath(const std::filesystem::path& path) {
  const std::wstring& given = path.native();
  if (given.starts_with(kLongPathPrefix)) return given;
  std::wstring full = AbsolutePath(given);
  if (full.starts_with(kLongPathPrefix) || IsDevicePath(full)) return full;
  if (full.starts_with(kSharePrefix)) return std::wstring(kLongSharePrefix) + full.substr(kSharePrefix.size());
  return std::wstring(kLongPathPrefix) + full;
}

std::filesystem::path FullPath(const std::filesystem::path& path) {
  const std::wstring full = SystemPath(path);
  if (full.starts_with(kLongSharePrefix)) return std::wstring(kSharePrefix) + full.substr(kLongSharePrefix.size());
  if (full.starts_with(kLongPathPrefix)) return full.substr(kLongPathPrefix.size());
  return full;
}

// A device counts as a file, so that a slot naming one is refused rather
// than taken as empty.
bool WindowsFileSystem::Exists(const std::filesystem::path& path) {
  const std::wstring name = SystemPathOrEmpty(path);
  if (name.empty()) return false;
  if (IsDevicePath(name)) return true;
  const DWORD attributes = ::GetFileAttributesW(name.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

std::unique_ptr<ByteSource> WindowsFileSystem::OpenForReading(const std::filesystem::path& path) {
  return std::make_unique<WindowsInputFile>(path);
}

std::unique_ptr<RandomAccessFile> WindowsFileSystem::OpenForRandomAccess(const std::filesystem::path& path) {
  return std::make_unique<WindowsRandomAccessFile>(path);
}

std::unique_ptr<ReplacementFile> WindowsFileSystem::CreateReplacement(const std::filesystem::path& target) {
  return std::make_unique<AtomicOutputFile>(target, AtomicOutputFile::Existing::kReplaced);
}

std::unique_ptr<ReplacementFile> WindowsFileSystem::CreateNew(const std::filesystem::path& target) {
  return std::make_unique<AtomicOutputFile>(target, AtomicOutputFile::Existing::kRefused);
}

// Only a file is removed: a folder or a device standing under a slot file's
// name is none of ours.
bool WindowsFileSystem::Delete(const std::filesystem::path& path) {
  const std::wstring name = SystemPathOrEmpty(path);
  if (name.empty() || IsDevicePath(name)) return false;
  const DWORD attributes = ::GetFileAttributesW(name.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return false;
  return ::DeleteFileW(name.c_str()) != 0;
}

}  // namespace bootpane
