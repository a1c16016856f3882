/*
 * Wraps a real FileSystem and, for files picked by bare file name, hands back decorators that fail
 * writes or reads at a byte, fail every read once the end was reached, or fail a commit; it can
 * also delete a file or folder just before an open or create. Each setter records one victim per
 * kind of fault, and a later call replaces it. Only the file name is compared, so a file of that
 * name in any folder is hit. Each decorator counts bytes for its own opening only, except the
 * end-reached flag, which is shared by every opening.
 */
#include "tests/support/faulty_file_system.h"

#include <algorithm>

#include "core/error.h"
#include "system/linux/file_io.h"

namespace bootpane::testing {

namespace {

class FailingReplacement : public ReplacementFile {
 public:
  FailingReplacement(std::unique_ptr<ReplacementFile> inner, std::int64_t failAt, int error, int commitError = 0)
      : inner_(std::move(inner)), failAt_(failAt), error_(error), commitError_(commitError) {}

  // Takes the bytes before failAt_, then throws; e.g. failAt_ 10, 8 written, a write of 5 passes 2
  // bytes on, counts 10 and throws, and any later non-empty write throws at once.
  void Write(const std::uint8_t* src, std::size_t size) override {
    const std::size_t room = std::size_t(std::max<std::int64_t>(failAt_ - written_, 0));
    const std::size_t taken = std::min(size, room);
    if (taken > 0) inner_->Write(src, taken);
    written_ += std::int64_t(taken);
    if (taken == size) return;
    // Error 0 stands for a write the system completed short, so it reports the disk-full code
    // rather than an errno.
    if (error_ == 0) throw IoError(kIoDiskFull);  // what a write that completes short reports
    ThrowIoErrorForErrno(error_);
  }
  void SyncData() override { inner_->SyncData(); }
  void Commit() override {
    // Throwing before the inner Commit leaves the replacement uncommitted, as a refused rename
    // does.
    if (commitError_ != 0) ThrowIoErrorForErrno(commitError_);
    inner_->Commit();
  }
  void Undo() override { inner_->Undo(); }

 private:
  std::unique_ptr<ReplacementFile> inner_;
  std::int64_t failAt_;
  int error_;
  int commitError_;
  std::int64_t written_ = 0;
};

class FailingRandomAccess : public RandomAccessFile {
 public:
  FailingRandomAccess(std::unique_ptr<RandomAccessFile> inner, std::int64_t failAt, int error)
      : inner_(std::move(inner)), failAt_(failAt), error_(error) {}

  std::uint64_t Size() const override { return inner_->Size(); }
  std::size_t ReadAt(std::uint64_t offset, std::uint8_t* dst, std::size_t size) override {
    // The whole read fails when it would pass failAt_, with nothing read: failAt_ 100 lets offset
    // 90 size 10 through (end 100) but refuses offset 90 size 11.
    if (size > 0 && std::int64_t(offset + size) > failAt_) ThrowIoErrorForErrno(error_);
    return inner_->ReadAt(offset, dst, size);
  }

 private:
  std::unique_ptr<RandomAccessFile> inner_;
  std::int64_t failAt_;
  int error_;
};

// Every read fails once one has reached the end of the file; `endReached`
// is shared by every opening of the file.
class FailingAfterTheEnd : public RandomAccessFile {
 public:
  FailingAfterTheEnd(std::unique_ptr<RandomAccessFile> inner, int error, std::shared_ptr<std::atomic<bool>> endReached)
      : inner_(std::move(inner)), error_(error), endReached_(std::move(endReached)) {}

  std::uint64_t Size() const override { return inner_->Size(); }
  std::size_t ReadAt(std::uint64_t offset, std::uint8_t* dst, std::size_t size) override {
    // The read that reaches the end still returns its bytes; only the reads after it, from any
    // opening, throw.
    if (*endReached_) ThrowIoErrorForErrno(error_);
    const std::size_t count = inner_->ReadAt(offset, dst, size);
    // A read at or past the end, even one returning 0 bytes, also sets the flag.
    if (offset + count >= inner_->Size()) *endReached_ = true;
    return count;
  }

 private:
  std::unique_ptr<RandomAccessFile> inner_;
  int error_;
  std::shared_ptr<std::atomic<bool>> endReached_;
};

// Forwards, as the system gives a file: the bytes before the fault in one
// short read, then the error.
class FailingSource : public ByteSource {
 public:
  FailingSource(std::unique_ptr<ByteSource> inner, std::int64_t failAt, int error)
      : inner_(std::move(inner)), failAt_(failAt), error_(error) {}

  std::size_t ReadSome(std::uint8_t* dst, std::size_t size) override {
    const std::size_t room = std::size_t(std::max<std::int64_t>(failAt_ - read_, 0));
    // A zero-byte request never throws, even with no room left.
    if (room == 0 && size > 0) ThrowIoErrorForErrno(error_);
    // Asking the inner source for at most room bytes makes the bytes before the fault arrive as a
    // short read; the next non-empty call then throws.
    const std::size_t count = inner_->ReadSome(dst, std::min(size, room));
    read_ += std::int64_t(count);
    return count;
  }

 private:
  std::unique_ptr<ByteSource> inner_;
  std::int64_t failAt_;
  int error_;
  std::int64_t read_ = 0;
};

}  // namespace

void FaultyFileSystem::FailReadsAt(std::string name, std::int64_t byte, int error) {
  readVictim_ = std::move(name);
  readFailAt_ = byte;
  readError_ = error;
}

void FaultyFileSystem::FailReadsAfterTheEnd(std::string name, int error) {
  endVictim_ = std::move(name);
  endError_ = error;
}

void FaultyFileSystem::RemoveWhenOpened(std::string name) { removeVictim_ = std::move(name); }

void FaultyFileSystem::RemoveIfTheVictim(const std::filesystem::path& path) {
  // One-shot: the name is cleared on the first match, so a second open of the same name goes
  // through.
  if (removeVictim_.empty() || path.filename().string() != removeVictim_) return;
  removeVictim_.clear();
  // Deleted before the real open, so that open finds the file gone.
  real_.Delete(path);
}

std::unique_ptr<ByteSource> FaultyFileSystem::OpenForReading(const std::filesystem::path& path) {
  RemoveIfTheVictim(path);
  std::unique_ptr<ByteSource> file = real_.OpenForReading(path);
  if (readVictim_.empty() || path.filename().string() != readVictim_) return file;
  return std::make_unique<FailingSource>(std::move(file), readFailAt_, readError_);
}

std::unique_ptr<RandomAccessFile> FaultyFileSystem::OpenForRandomAccess(const std::filesystem::path& path) {
  RemoveIfTheVictim(path);
  std::unique_ptr<RandomAccessFile> file = real_.OpenForRandomAccess(path);
  // The end victim is checked first; a file named for both faults gets only FailingAfterTheEnd
  // here, while OpenForReading applies only the read fault.
  if (!endVictim_.empty() && path.filename().string() == endVictim_) {
    return std::make_unique<FailingAfterTheEnd>(std::move(file), endError_, endReached_);
  }
  if (readVictim_.empty() || path.filename().string() != readVictim_) return file;
  return std::make_unique<FailingRandomAccess>(std::move(file), readFailAt_, readError_);
}

void FaultyFileSystem::FailWritesAt(std::string name, std::int64_t byte, int error) {
  writeVictim_ = std::move(name);
  failAt_ = byte;
  writeError_ = error;
}

void FaultyFileSystem::RefuseCreate(std::string name, int error) {
  createVictim_ = std::move(name);
  createError_ = error;
}

void FaultyFileSystem::FailCommitOf(std::string name, int error) {
  commitVictim_ = std::move(name);
  commitError_ = error;
}

void FaultyFileSystem::VanishBeforeCreate(std::filesystem::path folder) { vanishing_ = std::move(folder); }

std::unique_ptr<ReplacementFile> FaultyFileSystem::CreateReplacement(const std::filesystem::path& target) {
  const std::string name = target.filename().string();
  // vanishing_ is never cleared, so the folder is removed again on every create in it; this goes
  // through std::filesystem, not real_.
  if (!vanishing_.empty() && target.parent_path() == vanishing_) std::filesystem::remove_all(vanishing_);
  // Refused before the real create, so no replacement is made at all.
  if (!createVictim_.empty() && name == createVictim_) ThrowIoErrorForErrno(createError_);
  std::unique_ptr<ReplacementFile> file = real_.CreateReplacement(target);
  if (!commitVictim_.empty() && name == commitVictim_) {
    // INT64_MAX as the fault byte means writes never fail; a commit victim takes precedence over a
    // write victim of the same name.
    return std::make_unique<FailingReplacement>(std::move(file), INT64_MAX, 0, commitError_);
  }
  if (writeVictim_.empty() || name != writeVictim_) return file;
  return std::make_unique<FailingReplacement>(std::move(file), failAt_, writeError_);
}

}  // namespace bootpane::testing
