// The system's files: the FileSystem the program runs on, over Linux's calls
// (O_TMPFILE, renameat2, sync_file_range and O_PATH are Linux's own, not
// POSIX), with the program's error texts.
//
// The system's refusals are mapped to the codes the user knows:
//   no such file                                   2  "File not found"
//   a bad name (too long, not a folder on the way) 3  "Invalid filename"
//   too many open files                            4  "Too many open files"
//   refused, read-only file system, a folder       5  "File access denied"
//   a write that completes short, a size limit   101  "Disk full"
//   a full disk                                  112  "I/O error 112"
//   a failing device (EIO)                      1117  "I/O error 1117"
//   anything else                      the errno N    "I/O error N"
// EIO is 5 on this system, which would read as "File access denied"; 1117
// is the code the program's Windows users know for a device I/O error.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <condition_variable>
#include <cstddef>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/files/file_system.h"
#include "system/linux/process_signals.h"

namespace bootpane {

int IoCodeForErrno(int err);
[[noreturn]] void ThrowIoErrorForErrno(int err);
// The system's own wording of an errno value ("Permission denied").
std::string SystemReason(int err);

// Opens a file for reading only if it is a regular file, without waiting on
// a FIFO or a device to answer, and gives its descriptor. A device, FIFO or
// socket is refused as EPERM ("File access denied"), a folder as EISDIR;
// IoError carries the system's error otherwise.
int OpenRegularFileForReading(const std::filesystem::path& path);

// Writes all of `bytes` to `fd`, again after a signal or a short write;
// a write that makes no progress is "Disk full".
void WriteAll(int fd, const std::uint8_t* bytes, std::size_t size);

// Descriptors closed on a thread of their own, as they come, until Finish();
// Add and Finish are called from one thread, as FolderFlushes is used.
// The last reference to a replaced file frees its blocks, which on a disk
// mounted with discard is slow enough to matter: a rename over the file did
// it on the thread that commits the next files.
class BackgroundCloses {
 public:
  BackgroundCloses() = default;
  ~BackgroundCloses() { Finish(); }
  BackgroundCloses(const BackgroundCloses&) = delete;
  BackgroundCloses& operator=(const BackgroundCloses&) = delete;

  // Takes over `fd`; closes it at once where no thread can be had.
  void Add(int fd);
  // Returns once every descriptor added is closed.
  void Finish();

 private:
  void Run();

  std::mutex mutex_;
  std::condition_variable added_;
  std::vector<int> pending_;
  bool finishing_ = false;
  std::thread thread_;
};

// The folders of committed files whose flush waits: each held open, once,
// until FlushAll(). Files replaced meanwhile are let go of in the background.
class FolderFlushes {
 public:
  FolderFlushes() = default;
  ~FolderFlushes();
  FolderFlushes(const FolderFlushes&) = delete;
  FolderFlushes& operator=(const FolderFlushes&) = delete;

  bool deferring() const { return deferring_; }
  void Defer() { deferring_ = true; }
  // Takes over the open folder `fd`; one held already is closed at once.
  void Add(int fd);
  // Takes over `fd`, a file just replaced, and closes it in the background.
  void LetGo(int fd) { closes_.Add(fd); }
  // Flushes and closes every folder held, waits for the files let go of, and
  // stops deferring; throws IoError for the first refusal, after the rest
  // are flushed.
  void FlushAll();

 private:
  std::vector<int> folders_;
  BackgroundCloses closes_;
  bool deferring_ = false;
};

class LinuxFileSystem final : public FileSystem {
 public:
  bool Exists(const std::filesystem::path& path) override;
  std::unique_ptr<ByteSource> OpenForReading(const std::filesystem::path& path) override;
  std::unique_ptr<RandomAccessFile> OpenForRandomAccess(const std::filesystem::path& path) override;
  std::unique_ptr<ReplacementFile> CreateReplacement(const std::filesystem::path& target) override;
  // Exact: the new file is given its name by a call that never replaces.
  std::unique_ptr<ReplacementFile> CreateNew(const std::filesystem::path& target) override;
  bool Delete(const std::filesystem::path& path) override;
  void CheckReplaceable(const std::filesystem::path& target) override;
  std::optional<std::uint64_t> FreeBytes(const std::filesystem::path& folder) override;
  void DeferFolderFlushes() override { flushes_.Defer(); }
  void FlushFolders() override { flushes_.FlushAll(); }
  // Each file is a descriptor of its own, read with pread.
  bool AllowsConcurrentFiles() const override { return true; }

 private:
  FolderFlushes flushes_;
};

class InputFile : public ByteSource {
 public:
  explicit InputFile(const std::filesystem::path& path);
  ~InputFile() override;
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  std::size_t ReadSome(std::uint8_t* dst, std::size_t size) override;

 private:
  int fd_;
};

class RandomAccessInputFile : public RandomAccessFile {
 public:
  explicit RandomAccessInputFile(const std::filesystem::path& path);
  // Takes over an open descriptor of a regular file.
  explicit RandomAccessInputFile(int fd);
  ~RandomAccessInputFile() override;
  RandomAccessInputFile(const RandomAccessInputFile&) = delete;
  RandomAccessInputFile& operator=(const RandomAccessInputFile&) = delete;

  std::uint64_t Size() const override { return size_; }
  std::size_t ReadAt(std::uint64_t offset, std::uint8_t* dst, std::size_t size) override;

 private:
  int fd_;
  std::uint64_t size_ = 0;
};

// All of `source` (standard input) in a file of its own that has no name
// (O_TMPFILE in the temporary folder; one unlinked at once where the file
// system cannot), so that a stream is read as often as a file is and
// nothing is left behind however the program ends.
std::unique_ptr<RandomAccessFile> SpoolToTemporaryFile(ByteSource& source);

// Writes a new version of a file beside it and moves it into place only on
// Commit(), so a failure part-way never leaves a cut-off file where a good one
// stood. Destroyed without Commit(), it leaves nothing.
//
// A symbolic link is followed: its target is what gets replaced, as editors
// and QSaveFile do; but not one that another user put in a folder others
// may write, as Linux's fs.protected_symlinks has it ("File access
// denied"). A target that exists and is not a regular file (a folder, a
// device, a FIFO, a socket) is refused before anything is written. The
// replacement takes the old file's mode, and its owner and group where the
// process may set them.
//
// The new version is an unnamed file (O_TMPFILE) in the target's folder,
// given a name only once it is complete, so no kill can leave it behind.
// Where the file system cannot make one, it is written under a hidden name
// beside the target, which a SIGINT, SIGTERM or SIGHUP removes
// (process_signals.h) and only a SIGKILL can leave.
class AtomicOutputFile : public ReplacementFile {
 public:
  // With `deferred` deferring, Commit hands the folder's flush to it. Made
  // kNew, it refuses a target that exists, now or when it is committed.
  enum class Existing { kReplaced, kRefused };
  explicit AtomicOutputFile(const std::filesystem::path& target, FolderFlushes* deferred = nullptr,
                            Existing existing = Existing::kReplaced);
  ~AtomicOutputFile() override;
  AtomicOutputFile(const AtomicOutputFile&) = delete;
  AtomicOutputFile& operator=(const AtomicOutputFile&) = delete;

  void Write(const std::uint8_t* src, std::size_t size) override;
  void SyncData() override;
  void Commit() override;
  // Puts the replaced file's bytes back, or removes a file that stood
  // nowhere before: only where the folder's flush was deferred, when the
  // replaced file is held from the commit on.
  void Undo() override;

 private:
  void OpenTemporary(const struct ::stat* existing);
  void LinkUnnamedIntoPlace();
  void HoldReplacedFile();
  void LetGoOfReplaced();
  void MoveNamedIntoPlace();
  void Discard();

  std::filesystem::path target_;     // the file that is replaced: links followed
  std::filesystem::path temporary_;  // the name the new version has, while it has one
  ListedTemporary listed_;
  FolderFlushes* deferred_;
  int directory_ = -1;
  int fd_ = -1;
  int replaced_ = -1;  // the file replaced, held until it is let go of
  std::uint64_t written_ = 0;
  std::uint64_t writebackFrom_ = 0;  // the first byte the disk has not been started on
  bool unnamed_ = false;
  bool replacing_ = false;  // the target existed when this was made
  bool refusesExisting_ = false;
  bool committed_ = false;
};

}  // namespace bootpane
