// The file system as bootpane-cli hands it to the commands: the system's,
// with "-" as standard input and standard output.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "core/error.h"
#include "core/files/file_system.h"

namespace bootpane::cli {

class CommandLineFiles final : public FileSystem {
 public:
  explicit CommandLineFiles(FileSystem& system) : system_(system) {}

  // "-" stands for a stream, which always exists.
  bool Exists(const std::filesystem::path& path) override;
  // "-" reads standard input as it comes, never more than the reader asks for.
  std::unique_ptr<ByteSource> OpenForReading(const std::filesystem::path& path) override;
  // "-" holds standard input in an unnamed temporary file first, so that the
  // unpack can read it through before it writes anything: all of it, up to
  // the most a container holds (core/container/container_survey.h).
  std::unique_ptr<RandomAccessFile> OpenForRandomAccess(const std::filesystem::path& path) override;
  // "-" writes standard output in place: a stream cannot be replaced whole,
  // so a failure part-way leaves what was written.
  std::unique_ptr<ReplacementFile> CreateReplacement(const std::filesystem::path& target) override;
  // Standard output takes whatever comes, and so does a folder yet to be made.
  void CheckReplaceable(const std::filesystem::path& target) override;
  std::optional<std::uint64_t> FreeBytes(const std::filesystem::path& folder) override;
  bool Delete(const std::filesystem::path& path) override { return system_.Delete(path); }
  void DeferFolderFlushes() override { system_.DeferFolderFlushes(); }
  void FlushFolders() override { system_.FlushFolders(); }
  // Standard input is read into a file of its own before any command reads it.
  bool AllowsConcurrentFiles() const override { return system_.AllowsConcurrentFiles(); }
  std::string Reason(int systemError) const override { return system_.Reason(systemError); }

  // From now on an output that exists is refused, not replaced, however
  // late it appeared (--no-clobber).
  void RefuseExisting() { refuseExisting_ = true; }

  // For a dry run: `folder` is not there yet and would be made, so no file
  // in it stands in the way, and its room is that of the folder it goes in.
  void PlanFolderToBeMade(const std::filesystem::path& folder) { unmade_ = FolderKey(folder); }

 private:
  static std::filesystem::path FolderKey(const std::filesystem::path& folder) {
    return (folder / "").lexically_normal();
  }

  FileSystem& system_;
  bool refuseExisting_ = false;
  std::filesystem::path unmade_;
};

}  // namespace bootpane::cli
