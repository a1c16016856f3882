#include "file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

#include "error.h"

namespace bootpane {

namespace {
constexpr int kWindowsDeviceError = 1117;  // ERROR_IO_DEVICE
}  // namespace

int IoCodeForErrno(int err) {
  switch (err) {
    case ENOENT: return kIoFileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case EINVAL:
    case EILSEQ:
    case ELOOP: return kIoInvalidFilename;
    case EMFILE:
    case ENFILE: return kIoTooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ETXTBSY: return kIoAccessDenied;
    // Past a file-size limit the write completes short, which is what
    // "Disk full" reports; a disk that is really full says so as code 112.
    case EFBIG: return kIoDiskFull;
    case ENOSPC:
    case EDQUOT: return kIoFullDiskSystem;
    case EIO: return kWindowsDeviceError;
    default: return err;
  }
}

void ThrowIoErrorForErrno(int err) { throw IoError(IoCodeForErrno(err), err); }

std::string SystemReason(int err) { return std::strerror(err); }

bool PosixFileSystem::Exists(const std::filesystem::path& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

std::unique_ptr<ByteSource> PosixFileSystem::OpenForReading(const std::filesystem::path& path) {
  return std::make_unique<InputFile>(path);
}

std::unique_ptr<ReplacementFile> PosixFileSystem::CreateReplacement(const std::filesystem::path& target) {
  return std::make_unique<AtomicOutputFile>(target);
}

bool PosixFileSystem::Delete(const std::filesystem::path& path) { return ::unlink(path.c_str()) == 0; }

namespace {

int OpenOrThrow(const std::filesystem::path& path, int flags, mode_t mode = 0) {
  int fd;
  do fd = ::open(path.c_str(), flags | O_CLOEXEC, mode);
  while (fd < 0 && errno == EINTR);
  if (fd < 0) ThrowIoErrorForErrno(errno);
  return fd;
}

// Temporary names: the target's own name behind a dot, so a crash leaves a
// hidden file that says what it was; pid and a counter keep names apart. A
// long target name is shortened there, so that any name the folder can hold
// can also be written: the suffix must not push past the 255-byte limit.
constexpr std::size_t kTemporaryNameKept = 200;

std::filesystem::path TemporaryBeside(const std::filesystem::path& target, int attempt) {
  static std::atomic<unsigned> counter{0};
  std::string temporary = ".";
  temporary += target.filename().string().substr(0, kTemporaryNameKept);
  temporary += '.';
  temporary += std::to_string(::getpid());
  temporary += '-';
  temporary += std::to_string(counter++);
  temporary += '-';
  temporary += std::to_string(attempt);
  temporary += ".tmp";
  std::filesystem::path name = target;
  name.replace_filename(temporary);
  return name;
}

}  // namespace

InputFile::InputFile(const std::filesystem::path& path) : fd_(OpenOrThrow(path, O_RDONLY)) {
  struct stat st;
  if (::fstat(fd_, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd_);
    ThrowIoErrorForErrno(EISDIR);
  }
}

InputFile::~InputFile() { ::close(fd_); }

std::size_t InputFile::ReadSome(std::uint8_t* dst, std::size_t size) {
  for (;;) {
    const ssize_t count = ::read(fd_, dst, size);
    if (count >= 0) return static_cast<std::size_t>(count);
    if (errno != EINTR) ThrowIoErrorForErrno(errno);
  }
}

AtomicOutputFile::AtomicOutputFile(const std::filesystem::path& target) : target_(target) {
  // Replacing a file must be refused where writing it in place would be.
  struct stat existing;
  const bool exists = ::stat(target.c_str(), &existing) == 0;
  if (exists && S_ISDIR(existing.st_mode)) ThrowIoErrorForErrno(EISDIR);
  if (exists && ::access(target.c_str(), W_OK) != 0) ThrowIoErrorForErrno(errno);
  for (int attempt = 0;; ++attempt) {
    temporary_ = TemporaryBeside(target, attempt);
    fd_ = ::open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd_ >= 0) break;
    if (errno != EEXIST && errno != EINTR) ThrowIoErrorForErrno(errno);
  }
  if (exists) (void)::fchmod(fd_, existing.st_mode & 07777);
}

AtomicOutputFile::~AtomicOutputFile() { Discard(); }

void AtomicOutputFile::Discard() {
  if (fd_ < 0) return;
  ::close(fd_);
  ::unlink(temporary_.c_str());
  fd_ = -1;
}

void AtomicOutputFile::Write(const std::uint8_t* src, std::size_t size) {
  const off_t start = written_;
  while (size > 0) {
    const ssize_t count = ::write(fd_, src, size);
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) ThrowIoErrorForErrno(errno);
    if (count == 0) throw IoError(kIoDiskFull);
    src += count;
    size -= static_cast<std::size_t>(count);
    written_ += count;
  }
  // Starts the disk on what was just written while the caller goes on making
  // the next bytes, so that Commit's fdatasync waits only for the last ones.
  // Only a hint: whatever goes wrong here, fdatasync reports. Linux alone
  // has the call; elsewhere the final flush does all the waiting.
#if defined(__linux__)
  if (written_ > start) (void)::sync_file_range(fd_, start, written_ - start, SYNC_FILE_RANGE_WRITE);
#else
  (void)start;
#endif
}

void AtomicOutputFile::Commit() {
  // The data must be on disk before the name points at it, or a power cut
  // could leave an empty file where the old one was.
  if (::fdatasync(fd_) != 0 && errno != EINVAL) ThrowIoErrorForErrno(errno);
  const int closed = ::close(fd_);
  fd_ = -1;
  if (closed != 0 || ::rename(temporary_.c_str(), target_.c_str()) != 0) {
    const int err = errno;
    ::unlink(temporary_.c_str());
    ThrowIoErrorForErrno(err);
  }
}

}  // namespace bootpane
