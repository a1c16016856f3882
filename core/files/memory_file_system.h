// Files held in memory, by name: what the browser page works on (the files
// the user picked, the ones it offers back), and what tests use where the
// system's files add nothing. leveldb's NewMemEnv is the model.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/files/file_system.h"

namespace bootpane {

class MemoryFileSystem final : public FileSystem {
 public:
  using Bytes = std::vector<std::uint8_t>;

  // Puts a file in place, replacing what had that name.
  void Put(const std::filesystem::path& path, Bytes bytes);
  // The file's bytes, or nullptr when there is none.
  const Bytes* Find(const std::filesystem::path& path) const;
  // A file's bytes as they are shared with its readers (nullptr for none),
  // and such bytes put back in place (nullptr: no file).
  std::shared_ptr<const Bytes> Shared(const std::filesystem::path& path) const;
  void PutShared(const std::filesystem::path& path, std::shared_ptr<const Bytes> bytes);
  // Every file, by name.
  const std::map<std::string, std::shared_ptr<const Bytes>>& files() const { return files_; }

  bool Exists(const std::filesystem::path& path) override;
  std::unique_ptr<ByteSource> OpenForReading(const std::filesystem::path& path) override;
  std::unique_ptr<RandomAccessFile> OpenForRandomAccess(const std::filesystem::path& path) override;
  std::unique_ptr<ReplacementFile> CreateReplacement(const std::filesystem::path& target) override;
  bool Delete(const std::filesystem::path& path) override;

 private:
  // Readers hold their file's bytes, so a file replaced or deleted while it
  // is read stays whole for them, as an open file does on the system.
  std::map<std::string, std::shared_ptr<const Bytes>> files_;
};

}  // namespace bootpane
