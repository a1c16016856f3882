#include "system/linux/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <climits>
#include <cstring>
#include <string>
#include <system_error>
#include <cstdlib>
#include <memory>
#include <utility>
#include <vector>

#include "core/error.h"
#include "system/linux/helper_threads.h"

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

bool LinuxFileSystem::Exists(const std::filesystem::path& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

std::unique_ptr<ByteSource> LinuxFileSystem::OpenForReading(const std::filesystem::path& path) {
  return std::make_unique<InputFile>(path);
}

std::unique_ptr<RandomAccessFile> LinuxFileSystem::OpenForRandomAccess(const std::filesystem::path& path) {
  return std::make_unique<RandomAccessInputFile>(path);
}

std::unique_ptr<ReplacementFile> LinuxFileSystem::CreateReplacement(const std::filesystem::path& target) {
  return std::make_unique<AtomicOutputFile>(target, &flushes_);
}

std::unique_ptr<ReplacementFile> LinuxFileSystem::CreateNew(const std::filesystem::path& target) {
  return std::make_unique<AtomicOutputFile>(target, &flushes_, AtomicOutputFile::Existing::kRefused);
}

// Only a regular file or a link is removed: a FIFO, socket or device that
// stands under a slot file's name is none of ours (as root, unlinking a
// device node would take it from whoever uses it).
bool LinuxFileSystem::Delete(const std::filesystem::path& path) {
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0 || !(S_ISREG(st.st_mode) || S_ISLNK(st.st_mode))) return false;
  return ::unlink(path.c_str()) == 0;
}

namespace {

// Temporary names: the target's own name behind a dot, so a crash leaves a
// hidden file that says what it was; pid and a counter keep names apart. A
// long target name is shortened there, so that any name the folder can hold
// can also be written: the suffix must not push past the 255-byte limit.
constexpr std::size_t kTemporaryNameKept = 200;
// As many links in a row as the system itself follows before ELOOP.
constexpr int kMostLinksFollowed = 40;
constexpr const char* kOwnDescriptors = "/proc/self/fd";

std::filesystem::path TemporaryBeside(const std::filesystem::path& target, int attempt) {
  static std::atomic<unsigned> counter{0};
  std::string temporary = ".";
  temporary += target.filename().native().substr(0, kTemporaryNameKept);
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

// Whether the link `link` (lstat in `st`) may be followed, by the rule of
// Linux's fs.protected_symlinks, which our own following would otherwise
// bypass: in a folder others may write (/tmp, a shared group folder) a
// link is followed only when it is the follower's own or the folder
// owner's. Otherwise anyone who may write there could plant a 1.bmp link
// and have root's unpack replace whatever file it points at.
bool MayFollow(const std::filesystem::path& link, const struct stat& st) {
  const std::filesystem::path folder = link.has_parent_path() ? link.parent_path() : std::filesystem::path(".");
  struct stat in;
  if (::stat(folder.c_str(), &in) != 0) return false;
  const bool othersMayWrite = (in.st_mode & (S_IWGRP | S_IWOTH)) != 0;
  return !othersMayWrite || st.st_uid == ::geteuid() || st.st_uid == in.st_uid;
}

// The file a write to `path` reaches: symbolic links in the last component
// followed, one after another, as open() would, each only where MayFollow
// allows ("File access denied" otherwise). `existing` is filled when that
// file exists.
std::filesystem::path FollowLinks(std::filesystem::path path, struct stat& existing, bool& exists) {
  for (int hops = 0;; ++hops) {
    if (::lstat(path.c_str(), &existing) != 0) {
      if (errno != ENOENT) ThrowIoErrorForErrno(errno);
      exists = false;
      return path;
    }
    if (!S_ISLNK(existing.st_mode)) {
      exists = true;
      return path;
    }
    if (hops == kMostLinksFollowed) ThrowIoErrorForErrno(ELOOP);
    if (!MayFollow(path, existing)) ThrowIoErrorForErrno(EACCES);
    char link[PATH_MAX];
    const ssize_t length = ::readlink(path.c_str(), link, sizeof link);
    if (length < 0 || length == ssize_t(sizeof link)) ThrowIoErrorForErrno(length < 0 ? errno : ENAMETOOLONG);
    const std::filesystem::path next(std::string(link, std::size_t(length)));
    path = next.is_absolute() ? next : path.parent_path() / next;
  }
}

// Only a regular file is a file: the others are refused the way the system
// refuses what it does not let a program write.
void RequireRegular(const struct stat& st) {
  if (S_ISDIR(st.st_mode)) ThrowIoErrorForErrno(EISDIR);
  if (!S_ISREG(st.st_mode)) ThrowIoErrorForErrno(EPERM);
}

int OpenDirectoryOf(const std::filesystem::path& path) {
  const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
  int fd;
  do fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  while (fd < 0 && errno == EINTR);
  if (fd < 0) ThrowIoErrorForErrno(errno);
  return fd;
}

// The old file's owner, group and mode on its replacement, as far as the
// process may: only root gives a file away, an owner may still pass on the
// group. The owner first, since a change of owner clears set-id bits.
void TakeOwnershipAndMode(int fd, const struct stat& old) {
  if (::fchown(fd, old.st_uid, old.st_gid) != 0) (void)::fchown(fd, uid_t(-1), old.st_gid);
  (void)::fchmod(fd, old.st_mode & 07777);
}

}  // namespace

int OpenRegularFileForReading(const std::filesystem::path& path) {
  // O_NONBLOCK: opening a FIFO would otherwise wait for a writer for ever.
  int fd;
  do fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  while (fd < 0 && errno == EINTR);
  if (fd < 0) ThrowIoErrorForErrno(errno == ENXIO ? EPERM : errno);  // ENXIO: a socket
  struct stat st;
  try {
    if (::fstat(fd, &st) != 0) ThrowIoErrorForErrno(errno);
    RequireRegular(st);
  } catch (...) {
    ::close(fd);
    throw;
  }
  (void)::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

InputFile::InputFile(const std::filesystem::path& path) : fd_(OpenRegularFileForReading(path)) {}

InputFile::~InputFile() { ::close(fd_); }

std::size_t InputFile::ReadSome(std::uint8_t* dst, std::size_t size) {
  for (;;) {
    const ssize_t count = ::read(fd_, dst, size);
    if (count >= 0) return static_cast<std::size_t>(count);
    if (errno != EINTR) ThrowIoErrorForErrno(errno);
  }
}

RandomAccessInputFile::RandomAccessInputFile(const std::filesystem::path& path)
    : RandomAccessInputFile(OpenRegularFileForReading(path)) {}

RandomAccessInputFile::RandomAccessInputFile(int fd) : fd_(fd) {
  struct stat st;
  if (::fstat(fd_, &st) != 0) {
    const int error = errno;
    ::close(fd_);
    ThrowIoErrorForErrno(error);
  }
  size_ = std::uint64_t(st.st_size);
}

RandomAccessInputFile::~RandomAccessInputFile() { ::close(fd_); }

namespace {

std::string TemporaryFolder() {
  const char* folder = std::getenv("TMPDIR");
  return folder != nullptr && folder[0] == '/' ? folder : "/tmp";
}

int UnnamedTemporaryFile() {
  const std::string folder = TemporaryFolder();
  int fd = ::open(folder.c_str(), O_RDWR | O_TMPFILE | O_CLOEXEC, 0600);
  if (fd >= 0) return fd;
  std::string name = folder + "/.bootpane-stream-XXXXXX";
  fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) ThrowIoErrorForErrno(errno);
  ::unlink(name.c_str());
  return fd;
}

}  // namespace

void WriteAll(int fd, const std::uint8_t* bytes, std::size_t size) {
  while (size > 0) {
    const ssize_t count = ::write(fd, bytes, size);
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) ThrowIoErrorForErrno(errno);
    if (count == 0) throw IoError(kIoDiskFull);
    bytes += count;
    size -= std::size_t(count);
  }
}

std::unique_ptr<RandomAccessFile> SpoolToTemporaryFile(ByteSource& source) {
  const int fd = UnnamedTemporaryFile();
  try {
    std::vector<std::uint8_t> buffer(kStreamBufferSize);
    while (const std::size_t count = source.ReadSome(buffer.data(), buffer.size())) WriteAll(fd, buffer.data(), count);
  } catch (...) {
    ::close(fd);
    throw;
  }
  return std::make_unique<RandomAccessInputFile>(fd);
}

// Short only at the end of the file: pread may return less than asked of a
// regular file when a signal comes, so it is asked again for the rest.
std::size_t RandomAccessInputFile::ReadAt(std::uint64_t offset, std::uint8_t* dst, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    const ssize_t count = ::pread(fd_, dst + done, size - done, off_t(offset + done));
    if (count == 0) break;
    if (count > 0) {
      done += std::size_t(count);
    } else if (errno != EINTR) {
      ThrowIoErrorForErrno(errno);
    }
  }
  return done;
}

void BackgroundCloses::Add(int fd) {
  std::unique_lock lock(mutex_);
  pending_.push_back(fd);
  if (!thread_.joinable()) {
    finishing_ = false;
    try {
      thread_ = StartHelperThread([this] { Run(); });
    } catch (const std::system_error&) {
      pending_.pop_back();
      lock.unlock();
      ::close(fd);
      return;
    }
  }
  added_.notify_one();
}

void BackgroundCloses::Run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    added_.wait(lock, [this] { return finishing_ || !pending_.empty(); });
    if (pending_.empty()) return;  // and finishing
    const std::vector<int> closing = std::exchange(pending_, {});
    lock.unlock();
    for (const int fd : closing) ::close(fd);
    lock.lock();
  }
}

void BackgroundCloses::Finish() {
  {
    const std::lock_guard lock(mutex_);
    if (!thread_.joinable()) return;
    finishing_ = true;
  }
  added_.notify_one();
  thread_.join();
}

FolderFlushes::~FolderFlushes() {
  for (const int fd : folders_) ::close(fd);
}

void FolderFlushes::Add(int fd) {
  struct stat added;
  if (::fstat(fd, &added) == 0) {
    for (const int held : folders_) {
      struct stat st;
      if (::fstat(held, &st) == 0 && st.st_dev == added.st_dev && st.st_ino == added.st_ino) {
        ::close(fd);
        return;
      }
    }
  }
  folders_.push_back(fd);
}

void FolderFlushes::FlushAll() {
  deferring_ = false;
  int firstError = 0;
  for (const int fd : folders_) {
    if (::fsync(fd) != 0 && errno != EINVAL && firstError == 0) firstError = errno;
    ::close(fd);
  }
  folders_.clear();
  closes_.Finish();
  if (firstError != 0) ThrowIoErrorForErrno(firstError);
}

// As AtomicOutputFile's making would refuse, from what the system says of
// the target and its folder.
void LinuxFileSystem::CheckReplaceable(const std::filesystem::path& path) {
  struct stat existing;
  bool exists = false;
  const std::filesystem::path target = FollowLinks(path, existing, exists);
  if (exists) RequireRegular(existing);
  if (exists && ::access(target.c_str(), W_OK) != 0) ThrowIoErrorForErrno(errno);
  const std::filesystem::path folder = target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
  if (::access(folder.c_str(), W_OK | X_OK) != 0) ThrowIoErrorForErrno(errno);
}

std::optional<std::uint64_t> LinuxFileSystem::FreeBytes(const std::filesystem::path& folder) {
  struct statvfs st;
  if (::statvfs(folder.empty() ? "." : folder.c_str(), &st) != 0) return std::nullopt;
  return std::uint64_t(st.f_bavail) * st.f_frsize;
}

AtomicOutputFile::AtomicOutputFile(const std::filesystem::path& target, FolderFlushes* deferred, Existing existingFile)
    : deferred_(deferred), refusesExisting_(existingFile == Existing::kRefused) {
  struct stat existing;
  bool exists = false;
  target_ = FollowLinks(target, existing, exists);
  if (exists && refusesExisting_) ThrowIoErrorForErrno(EEXIST);
  // Replacing a file must be refused where writing it in place would be.
  if (exists) RequireRegular(existing);
  if (exists && ::access(target_.c_str(), W_OK) != 0) ThrowIoErrorForErrno(errno);
  replacing_ = exists;
  directory_ = OpenDirectoryOf(target_);
  try {
    OpenTemporary(exists ? &existing : nullptr);
  } catch (...) {
    ::close(directory_);
    throw;
  }
}

void AtomicOutputFile::OpenTemporary(const struct stat* existing) {
  // An unnamed file gets its name through /proc (LinkUnnamedIntoPlace):
  // without /proc, as in some containers, it could never be named. Whether
  // there is one is asked once.
  static const bool haveOwnDescriptors = ::access(kOwnDescriptors, X_OK) == 0;
  if (haveOwnDescriptors) {
    do fd_ = ::openat(directory_, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    while (fd_ < 0 && errno == EINTR);
    unnamed_ = fd_ >= 0;
    // The file systems without unnamed files say so in one of these ways.
    if (fd_ < 0 && errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) ThrowIoErrorForErrno(errno);
  }
  for (int attempt = 0; fd_ < 0; ++attempt) {
    const std::filesystem::path name = TemporaryBeside(target_, attempt);
    const CleanupSignalsHeld held;
    fd_ = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd_ < 0 && errno != EEXIST && errno != EINTR) ThrowIoErrorForErrno(errno);
    if (fd_ < 0) continue;
    temporary_ = name;
    listed_.List(temporary_);
  }
  if (existing) TakeOwnershipAndMode(fd_, *existing);
}

AtomicOutputFile::~AtomicOutputFile() {
  Discard();
  if (directory_ >= 0) ::close(directory_);
}

void AtomicOutputFile::Discard() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  LetGoOfReplaced();
  if (!temporary_.empty()) ::unlink(temporary_.c_str());
  temporary_.clear();
  listed_.Forget();
}

// The disk is started on the file every few MiB, while the caller makes the
// next bytes, so that Commit's fdatasync waits only for the last of them:
// this system starts no writeback of its own before gigabytes are dirty.
// Much smaller steps make many small requests, which cost a small file more
// than they gain; much larger ones start nothing for a pack of the device's
// pictures (DEVELOPING.md has the sweep). The range ends on a 64 KiB
// boundary, so no page on its way to the disk is written to again. Only a
// hint: it waits for nothing, and leaves any error to the fdatasync.
constexpr std::uint64_t kWritebackStep = 2 << 20;
constexpr std::uint64_t kWritebackAlignment = 64 << 10;

void AtomicOutputFile::Write(const std::uint8_t* src, std::size_t size) {
  WriteAll(fd_, src, size);
  written_ += size;
  const std::uint64_t end = written_ & ~(kWritebackAlignment - 1);
  if (end - writebackFrom_ < kWritebackStep) return;
  (void)::sync_file_range(fd_, off_t(writebackFrom_), off_t(end - writebackFrom_), SYNC_FILE_RANGE_WRITE);
  writebackFrom_ = end;
}

// The unnamed file gets its first name. linkat cannot replace a file, so
// where the target exists the name is a hidden one beside it, renamed over
// the target next; where it does not, the target's own.
void AtomicOutputFile::LinkUnnamedIntoPlace() {
  const std::string self = std::string(kOwnDescriptors) + "/" + std::to_string(fd_);
  const auto link = [&](const std::filesystem::path& name) {
    return ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0;
  };
  // A target that existed when the file was made most likely still does:
  // the hidden name straight away, not a link that fails first.
  if (!replacing_ && link(target_)) return;
  if (refusesExisting_) ThrowIoErrorForErrno(errno);  // linkat never replaces: EEXIST if one appeared
  int err = replacing_ ? EEXIST : errno;
  for (int attempt = 0; err == EEXIST; ++attempt) {
    const std::filesystem::path name = TemporaryBeside(target_, attempt);
    const CleanupSignalsHeld held;
    if (link(name)) {
      temporary_ = name;
      listed_.List(temporary_);
      return;
    }
    err = errno;
  }
  ThrowIoErrorForErrno(err);
}

// The hidden name moved over the target; for a file that must be new, by a
// rename that refuses to replace (renameat2), or, where the file system has
// none, a hard link that cannot, then the hidden name removed.
void AtomicOutputFile::MoveNamedIntoPlace() {
  int moved = 0;
  if (!refusesExisting_) {
    moved = ::rename(temporary_.c_str(), target_.c_str());
  } else {
    moved = ::renameat2(AT_FDCWD, temporary_.c_str(), AT_FDCWD, target_.c_str(), RENAME_NOREPLACE);
    if (moved != 0 && (errno == EINVAL || errno == ENOSYS)) {
      moved = ::link(temporary_.c_str(), target_.c_str());
      if (moved == 0) ::unlink(temporary_.c_str());
    }
  }
  if (moved != 0) {
    const int err = errno;
    Discard();
    ThrowIoErrorForErrno(err);
  }
}

void AtomicOutputFile::SyncData() {
  if (::fdatasync(fd_) != 0 && errno != EINVAL) ThrowIoErrorForErrno(errno);
}

// While folder flushes are deferred, many files are committed one after the
// other, and the file each replaces is let go of in the background. It is
// held from before the data is synced, so that nothing more stands between
// a hidden name and its rename.
// Held open for reading, the replaced file outlives its name until the
// command is done with it: Undo can still put its bytes back, and the last
// reference, which frees its blocks, goes in the background.
void AtomicOutputFile::HoldReplacedFile() {
  if (replacing_ && !refusesExisting_ && deferred_ && deferred_->deferring()) {
    replaced_ = ::open(target_.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (replaced_ < 0) replaced_ = ::open(target_.c_str(), O_PATH | O_CLOEXEC);
  }
}

void AtomicOutputFile::LetGoOfReplaced() {
  if (replaced_ < 0) return;
  if (committed_ && deferred_) {
    deferred_->LetGo(std::exchange(replaced_, -1));
  } else {
    ::close(std::exchange(replaced_, -1));
  }
}

void AtomicOutputFile::Undo() {
  if (!committed_) ThrowIoErrorForErrno(EINVAL);
  if (!replacing_) {
    if (::unlink(target_.c_str()) != 0) ThrowIoErrorForErrno(errno);
    return;
  }
  if (replaced_ < 0) ThrowIoErrorForErrno(EPERM);
  // The old name is gone, and a file without one cannot be linked again:
  // its bytes go into a new replacement of their own.
  AtomicOutputFile restored(target_);
  std::uint8_t buffer[1 << 16];
  for (std::uint64_t offset = 0;;) {
    const ssize_t count = ::pread(replaced_, buffer, sizeof buffer, off_t(offset));
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) ThrowIoErrorForErrno(errno);
    if (count == 0) break;
    restored.Write(buffer, std::size_t(count));
    offset += std::uint64_t(count);
  }
  restored.Commit();
}

void AtomicOutputFile::Commit() {
  // The data must be on disk before the name points at it, or a power cut
  // could leave an empty file where the old one was.
  HoldReplacedFile();
  SyncData();
  if (unnamed_) LinkUnnamedIntoPlace();
  const int closed = ::close(fd_);
  fd_ = -1;
  if (closed != 0) {
    const int err = errno;
    Discard();
    ThrowIoErrorForErrno(err);
  }
  if (!temporary_.empty()) MoveNamedIntoPlace();
  temporary_.clear();
  listed_.Forget();
  committed_ = true;
  // And the folder too, or a power cut could lose the new name: now, or
  // once for many files where the file system defers it.
  if (deferred_ && deferred_->deferring()) {
    deferred_->Add(std::exchange(directory_, -1));
    return;
  }
  if (::fsync(directory_) != 0 && errno != EINVAL) ThrowIoErrorForErrno(errno);
}

}  // namespace bootpane
