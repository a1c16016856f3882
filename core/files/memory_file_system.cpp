/*
 * Keeps each file as an immutable byte vector behind a shared pointer, keyed by the path's generic
 * string. A reader holds that pointer, so a later Put, PutShared or Delete swaps only the map
 * entry while open readers keep the old bytes. MemoryStream reads sequentially through a
 * MemoryFile it owns. A replacement gathers writes in its own buffer and shows nothing until
 * Commit, which keeps the bytes it displaced for Undo.
 */
#include "core/files/memory_file_system.h"

#include <algorithm>
#include <cstring>

#include "core/error.h"

namespace bootpane {

namespace {

class MemoryFile final : public RandomAccessFile {
 public:
  explicit MemoryFile(std::shared_ptr<const MemoryFileSystem::Bytes> bytes) : bytes_(std::move(bytes)) {}
  std::uint64_t Size() const override { return bytes_->size(); }
  // An offset at or past the end reads nothing; otherwise the count is clipped to what remains,
  // e.g. 10 bytes, offset 8, size 5 copies 2.
  std::size_t ReadAt(std::uint64_t offset, std::uint8_t* dst, std::size_t size) override {
    if (offset >= bytes_->size()) return 0;
    const std::size_t count = std::min<std::uint64_t>(size, bytes_->size() - offset);
    std::memcpy(dst, bytes_->data() + offset, count);
    return count;
  }

 private:
  std::shared_ptr<const MemoryFileSystem::Bytes> bytes_;
};

class MemoryStream final : public ByteSource {
 public:
  // file_ is declared before reader_, so it is built first and reader_ can bind to *file_;
  // swapping the two fields would bind to a null pointer.
  explicit MemoryStream(std::unique_ptr<RandomAccessFile> file) : file_(std::move(file)), reader_(*file_) {}
  std::size_t ReadSome(std::uint8_t* dst, std::size_t size) override { return reader_.ReadSome(dst, size); }

 private:
  std::unique_ptr<RandomAccessFile> file_;
  SequentialReader reader_;
};

class MemoryReplacement final : public ReplacementFile {
 public:
  MemoryReplacement(MemoryFileSystem& files, std::filesystem::path target)
      : files_(files), target_(std::move(target)) {}
  void Write(const std::uint8_t* src, std::size_t size) override { bytes_.insert(bytes_.end(), src, src + size); }
  // The old bytes are taken before Put replaces them; they are nullptr when the target did not
  // exist.
  void Commit() override {
    replaced_ = files_.Shared(target_);
    files_.Put(target_, std::move(bytes_));
  }
  // PutShared with nullptr erases, so a target that had no file before Commit is removed again.
  void Undo() override { files_.PutShared(target_, std::move(replaced_)); }

 private:
  MemoryFileSystem& files_;
  std::filesystem::path target_;
  MemoryFileSystem::Bytes bytes_;
  std::shared_ptr<const MemoryFileSystem::Bytes> replaced_;
};

}  // namespace

void MemoryFileSystem::Put(const std::filesystem::path& path, Bytes bytes) {
  // Every lookup uses the same generic_string conversion, so one file reached through different
  // separators maps to one key.
  files_[path.generic_string()] = std::make_shared<const Bytes>(std::move(bytes));
}

const MemoryFileSystem::Bytes* MemoryFileSystem::Find(const std::filesystem::path& path) const {
  const auto found = files_.find(path.generic_string());
  return found == files_.end() ? nullptr : found->second.get();
}

std::shared_ptr<const MemoryFileSystem::Bytes> MemoryFileSystem::Shared(const std::filesystem::path& path) const {
  const auto found = files_.find(path.generic_string());
  return found == files_.end() ? nullptr : found->second;
}

void MemoryFileSystem::PutShared(const std::filesystem::path& path, std::shared_ptr<const Bytes> bytes) {
  if (bytes) {
    files_[path.generic_string()] = std::move(bytes);
  } else {
    files_.erase(path.generic_string());
  }
}

bool MemoryFileSystem::Exists(const std::filesystem::path& path) { return Find(path) != nullptr; }

std::unique_ptr<ByteSource> MemoryFileSystem::OpenForReading(const std::filesystem::path& path) {
  return std::make_unique<MemoryStream>(OpenForRandomAccess(path));
}

std::unique_ptr<RandomAccessFile> MemoryFileSystem::OpenForRandomAccess(const std::filesystem::path& path) {
  const auto found = files_.find(path.generic_string());
  if (found == files_.end()) throw IoError(kIoFileNotFound);
  return std::make_unique<MemoryFile>(found->second);
}

std::unique_ptr<ReplacementFile> MemoryFileSystem::CreateReplacement(const std::filesystem::path& target) {
  return std::make_unique<MemoryReplacement>(*this, target);
}

// False when no file had that name.
bool MemoryFileSystem::Delete(const std::filesystem::path& path) { return files_.erase(path.generic_string()) > 0; }

}  // namespace bootpane
