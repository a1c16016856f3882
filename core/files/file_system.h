// The files the commands read and write, as an interface the commands are
// given, in the spirit of leveldb's Env: the desktop passes the system's
// (system/linux/file_io.h), the browser page and the tests an in-memory one
// (core/files/memory_file_system.h), and the fault tests one that fails
// where they ask it to.
//
// Two ways to read, as leveldb pairs NewSequentialFile and
// NewRandomAccessFile: a container is read strictly forwards, a BMP file by
// its header's offsets. Calls are per file and per buffer, never per byte or
// word: the streams of core/files/byte_stream.h sit between the commands and
// these files.
#pragma once

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <system_error>

#include "core/error.h"
#include "core/files/byte_stream.h"

namespace bootpane {

// A file read at any offset. ReadAt gives fewer bytes than asked only at the
// end of the file; it throws IoError when the system refuses the read.
class RandomAccessFile {
 public:
  virtual ~RandomAccessFile() = default;
  // The size when the file was opened.
  virtual std::uint64_t Size() const = 0;
  virtual std::size_t ReadAt(std::uint64_t offset, std::uint8_t* dst, std::size_t size) = 0;
};

// A new version of a file, written beside it. Commit() moves it into place;
// destroyed without Commit(), it is removed and the old file stays whole.
class ReplacementFile : public ByteSink {
 public:
  virtual void Commit() = 0;
  // Puts what was written so far on the disk now, where there is one, so
  // that Commit has little left to wait for: a file written on a thread of
  // its own is flushed there, beside the others. Throws IoError.
  virtual void SyncData() {}
  // After Commit(): puts back the file this one replaced, or removes it
  // where none stood, for a command that puts several files in place and
  // must leave them all as they were when one of them cannot be. Throws
  // IoError where it cannot.
  virtual void Undo() { throw IoError(kIoAccessDenied); }
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // Something other than a folder stands there. A folder is no file; a FIFO
  // or device is, so that a slot naming one is refused, not taken as empty.
  virtual bool Exists(const std::filesystem::path& path) = 0;
  // Each throws IoError when the file cannot be opened; only a regular file
  // is opened (a FIFO or device is refused, never waited on).
  virtual std::unique_ptr<ByteSource> OpenForReading(const std::filesystem::path& path) = 0;
  virtual std::unique_ptr<RandomAccessFile> OpenForRandomAccess(const std::filesystem::path& path) = 0;
  // Throws IoError where writing the target in place would be refused.
  virtual std::unique_ptr<ReplacementFile> CreateReplacement(const std::filesystem::path& target) = 0;
  // As CreateReplacement, for a file that must not exist yet: refused at
  // once where one does (IoError of the system's code for it: EEXIST, on
  // Windows ERROR_FILE_EXISTS), and a Commit() that would replace one made
  // meanwhile fails the same way and leaves it alone. This one checks only
  // at the start, which is exact where nothing else writes.
  virtual std::unique_ptr<ReplacementFile> CreateNew(const std::filesystem::path& target) {
    if (Exists(target)) throw IoError(EEXIST, EEXIST);
    return CreateReplacement(target);
  }
  // Throws the IoError that CreateReplacement(target) would throw now, and
  // creates nothing: for a dry run that tells beforehand what a command
  // would meet. A file system that cannot tell accepts every target.
  virtual void CheckReplaceable(const std::filesystem::path& /*target*/) {}
  // The bytes that new files in `folder` may still take, where the system
  // says.
  virtual std::optional<std::uint64_t> FreeBytes(const std::filesystem::path& /*folder*/) { return std::nullopt; }
  // Removes a regular file or a link (not what it points at); false when it
  // could not or when something else stands there. Callers may ignore it.
  virtual bool Delete(const std::filesystem::path& path) = 0;

  // A committed file's folder is flushed too, or a power cut could lose its
  // new name. Between these two calls the folders are flushed once, at the
  // end, rather than after each file: an unpack writes eight files into one
  // folder, and one flush makes all eight names as durable as eight did. Each
  // file's bytes are still on disk before its name points at them, so a power
  // cut before the end can lose new names, never a whole file. FlushFolders
  // throws IoError when the system refuses.
  virtual void DeferFolderFlushes() {}
  virtual void FlushFolders() {}

  // Whether files of this file system may be read and written on several
  // threads at once, each file by one thread at a time: then the unpack
  // writes its slot files side by side. Opening, committing and deleting
  // stay with the thread that runs the command.
  virtual bool AllowsConcurrentFiles() const { return false; }

  // The system's own words for an error number it gave in an IoError, for a
  // text that names a file ("Cannot open file "…". Permission denied").
  virtual std::string Reason(int systemError) const { return std::generic_category().message(systemError); }
};

// Folder flushes deferred for as long as it lives; Finish() flushes them and
// reports a refusal, and a scope left by an exception still flushes what it
// can.
class DeferredFolderFlushes {
 public:
  explicit DeferredFolderFlushes(FileSystem& files) : files_(files) { files_.DeferFolderFlushes(); }
  ~DeferredFolderFlushes() {
    if (finished_) return;
    try {
      files_.FlushFolders();
    } catch (...) {  // the error that left the scope is the one to report
    }
  }
  DeferredFolderFlushes(const DeferredFolderFlushes&) = delete;
  DeferredFolderFlushes& operator=(const DeferredFolderFlushes&) = delete;

  void Finish() {
    finished_ = true;
    files_.FlushFolders();
  }

 private:
  FileSystem& files_;
  bool finished_ = false;
};

// A random-access file read forwards from its start, as often as wanted:
// each reader has a position of its own.
class SequentialReader final : public ByteSource {
 public:
  explicit SequentialReader(RandomAccessFile& file) : file_(file) {}
  std::size_t ReadSome(std::uint8_t* dst, std::size_t size) override {
    const std::size_t count = file_.ReadAt(position_, dst, size);
    position_ += count;
    return count;
  }

 private:
  RandomAccessFile& file_;
  std::uint64_t position_ = 0;
};

}  // namespace bootpane
