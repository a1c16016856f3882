// The system's files with the faults a test arranges, in the spirit of
// leveldb's fault-injection Env: a write that fails once a file reaches byte
// N, a read that fails there, a create that is refused, a folder that is gone
// the moment a file is created in it. Everything else goes to the file system it wraps.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "core/files/file_system.h"

namespace bootpane::testing {

class FaultyFileSystem : public FileSystem {
 public:
  explicit FaultyFileSystem(FileSystem& real) : real_(real) {}

  // A replacement of a file named `name` takes the bytes before `byte`, then
  // its write fails with `error`, or, with error 0, completes short (nothing
  // more is written, as on a full disk).
  void FailWritesAt(std::string name, std::int64_t byte, int error);
  // Reads of a file named `name`, forwards or at any offset, give the bytes
  // before `byte`; a read that reaches it fails with `error`.
  void FailReadsAt(std::string name, std::int64_t byte, int error);
  // Once a read of a file named `name` has reached its end, every later read
  // of it fails with `error`: a disk that gives way once the file was read
  // through.
  void FailReadsAfterTheEnd(std::string name, int error);
  // A file named `name` is removed the moment it is first opened, before the
  // open: as if the user deleted it just as the command came to read it.
  void RemoveWhenOpened(std::string name);
  // Creating a replacement of a file named `name` fails with `error`.
  void RefuseCreate(std::string name, int error);
  // Committing a replacement of a file named `name` fails with `error`, and
  // leaves it uncommitted, as a refused rename does.
  void FailCommitOf(std::string name, int error);
  // `folder` is removed, with all it holds, when a file is to be created in it.
  void VanishBeforeCreate(std::filesystem::path folder);

  bool Exists(const std::filesystem::path& path) override { return real_.Exists(path); }
  std::unique_ptr<ByteSource> OpenForReading(const std::filesystem::path& path) override;
  std::unique_ptr<RandomAccessFile> OpenForRandomAccess(const std::filesystem::path& path) override;
  std::unique_ptr<ReplacementFile> CreateReplacement(const std::filesystem::path& target) override;
  bool Delete(const std::filesystem::path& path) override { return real_.Delete(path); }
  void DeferFolderFlushes() override { real_.DeferFolderFlushes(); }
  void FlushFolders() override { real_.FlushFolders(); }
  // Each failing file holds its own count.
  bool AllowsConcurrentFiles() const override { return real_.AllowsConcurrentFiles(); }

 private:
  void RemoveIfTheVictim(const std::filesystem::path& path);

  FileSystem& real_;
  std::string writeVictim_;
  std::int64_t failAt_ = 0;
  int writeError_ = 0;
  std::string readVictim_;
  std::int64_t readFailAt_ = 0;
  int readError_ = 0;
  std::string endVictim_;
  int endError_ = 0;
  std::shared_ptr<std::atomic<bool>> endReached_ = std::make_shared<std::atomic<bool>>(false);
  std::string removeVictim_;
  std::string createVictim_;
  int createError_ = 0;
  std::filesystem::path vanishing_;
  std::string commitVictim_;
  int commitError_ = 0;
};

}  // namespace bootpane::testing
