/*
 * Wraps another FileSystem and sends the path "-" to the process's standard streams, passing every
 * other path to the wrapped one. Reading "-" gives a ByteSource over standard input, or, for
 * random access, a temporary file filled from a bounded read of it. Writing "-" gives a
 * ReplacementFile whose Commit does nothing. Two calls change later behaviour: RefuseExisting
 * makes CreateReplacement use CreateNew, and PlanFolderToBeMade makes CheckReplaceable and
 * FreeBytes treat one folder as not yet made.
 */
#include "cli/command_line_files.h"

#include <unistd.h>

#include <cerrno>

#include "cli/info.h"
#include "core/container/container_survey.h"
#include "system/linux/file_io.h"

namespace bootpane::cli {

namespace {

bool IsStream(const std::filesystem::path& path) { return path == "-"; }

class StandardInput final : public ByteSource {
 public:
  std::size_t ReadSome(std::uint8_t* dst, std::size_t size) override {
    for (;;) {
      // A read cut short by a signal is retried, and any other error is thrown; 0 at end of input
      // is returned as it is.
      const ssize_t count = ::read(STDIN_FILENO, dst, size);
      if (count >= 0) return std::size_t(count);
      if (errno != EINTR) ThrowIoErrorForErrno(errno);
    }
  }
};

class StandardOutput final : public ReplacementFile {
 public:
  void Write(const std::uint8_t* src, std::size_t size) override { WriteAll(STDOUT_FILENO, src, size); }
  // Nothing is held back, because each Write has already gone to standard output.
  void Commit() override {}
};

}  // namespace

bool CommandLineFiles::Exists(const std::filesystem::path& path) { return IsStream(path) || system_.Exists(path); }

std::unique_ptr<ByteSource> CommandLineFiles::OpenForReading(const std::filesystem::path& path) {
  if (IsStream(path)) return std::make_unique<StandardInput>();
  return system_.OpenForReading(path);
}

std::unique_ptr<RandomAccessFile> CommandLineFiles::OpenForRandomAccess(const std::filesystem::path& path) {
  if (!IsStream(path)) return system_.OpenForRandomAccess(path);
  // Kept in a file so that it can be read through before anything is
  // written; a stream that never ends would fill the disk, so it is kept as
  // far as the largest container goes, as far as info reads one.
  StandardInput input;
  // Reading past the bound throws ContainerTooLong, which is turned into the command's own error
  // about input that was not kept.
  BoundedSource bounded(input);
  try {
    return SpoolToTemporaryFile(bounded);
  } catch (const ContainerTooLong&) {
    throw Error(KeptNoFurtherText());
  }
}

std::unique_ptr<ReplacementFile> CommandLineFiles::CreateReplacement(const std::filesystem::path& target) {
  if (IsStream(target)) return std::make_unique<StandardOutput>();
  return refuseExisting_ ? system_.CreateNew(target) : system_.CreateReplacement(target);
}

void CommandLineFiles::CheckReplaceable(const std::filesystem::path& target) {
  // Both sides go through FolderKey, so planning "out" matches the target "out/a.bmp", whose
  // parent "out" also becomes "out/".
  if (IsStream(target) || (!unmade_.empty() && FolderKey(target.parent_path()) == unmade_)) return;
  system_.CheckReplaceable(target);
}

std::optional<std::uint64_t> CommandLineFiles::FreeBytes(const std::filesystem::path& folder) {
  if (unmade_.empty() || FolderKey(folder) != unmade_) return system_.FreeBytes(folder);
  // unmade_ ends in a separator, so the first parent_path only drops that separator and the second
  // gives the folder it would be made in: "pics/new/" gives "pics", and a bare "new/" gives "",
  // which becomes ".".
  const std::filesystem::path parent = unmade_.parent_path().parent_path();
  return system_.FreeBytes(parent.empty() ? "." : parent);
}

}  // namespace bootpane::cli
