#include "cli/command_line_files.h"

#include <unistd.h>

#include <QByteArray>
#include <QFile>
#include <cerrno>

#include "system/posix/file_io.h"
#include "qt/paths.h"

namespace bootpane::cli {

namespace {

bool IsStream(const std::filesystem::path& path) { return path == "-"; }

// Runs a file operation and notes an I/O error it throws before passing it on.
template <typename Operation>
auto Noting(CommandLineFiles& files, const std::filesystem::path& path, Operation operation) {
  try {
    return operation();
  } catch (const IoError& e) {
    files.Record(path, e);
    throw;
  }
}

class StandardInput final : public ByteSource {
 public:
  std::size_t ReadSome(std::uint8_t* dst, std::size_t size) override {
    for (;;) {
      const ssize_t count = ::read(STDIN_FILENO, dst, size);
      if (count >= 0) return std::size_t(count);
      if (errno != EINTR) ThrowIoErrorForErrno(errno);
    }
  }
};

class StandardOutput final : public ReplacementFile {
 public:
  void Write(const std::uint8_t* src, std::size_t size) override {
    while (size > 0) {
      const ssize_t count = ::write(STDOUT_FILENO, src, size);
      if (count < 0 && errno == EINTR) continue;
      if (count < 0) ThrowIoErrorForErrno(errno);
      if (count == 0) throw IoError(kIoDiskFull);
      src += count;
      size -= std::size_t(count);
    }
  }
  void Commit() override {}
};

class NotedSource final : public ByteSource {
 public:
  NotedSource(std::unique_ptr<ByteSource> inner, CommandLineFiles& files, std::filesystem::path path)
      : inner_(std::move(inner)), files_(files), path_(std::move(path)) {}
  std::size_t ReadSome(std::uint8_t* dst, std::size_t size) override {
    const std::size_t count = Noting(files_, path_, [&] { return inner_->ReadSome(dst, size); });
    files_.CountRead(path_, count);
    return count;
  }

 private:
  std::unique_ptr<ByteSource> inner_;
  CommandLineFiles& files_;
  std::filesystem::path path_;
};

class NotedReplacement final : public ReplacementFile {
 public:
  NotedReplacement(std::unique_ptr<ReplacementFile> inner, CommandLineFiles& files, std::filesystem::path path)
      : inner_(std::move(inner)), files_(files), path_(std::move(path)) {}
  void Write(const std::uint8_t* src, std::size_t size) override {
    Noting(files_, path_, [&] { inner_->Write(src, size); });
  }
  void Commit() override {
    Noting(files_, path_, [&] { inner_->Commit(); });
  }

 private:
  std::unique_ptr<ReplacementFile> inner_;
  CommandLineFiles& files_;
  std::filesystem::path path_;
};

}  // namespace

QString DisplayPath(const std::filesystem::path& path) { return FromPath(path); }

bool CommandLineFiles::Exists(const std::filesystem::path& path) { return IsStream(path) || system_.Exists(path); }

std::unique_ptr<ByteSource> CommandLineFiles::OpenForReading(const std::filesystem::path& path) {
  std::unique_ptr<ByteSource> inner = IsStream(path)
                                          ? std::make_unique<StandardInput>()
                                          : Noting(*this, path, [&] { return system_.OpenForReading(path); });
  return std::make_unique<NotedSource>(std::move(inner), *this, path);
}

std::unique_ptr<ReplacementFile> CommandLineFiles::CreateReplacement(const std::filesystem::path& target) {
  std::unique_ptr<ReplacementFile> inner =
      IsStream(target) ? std::make_unique<StandardOutput>()
                       : Noting(*this, target, [&] { return system_.CreateReplacement(target); });
  return std::make_unique<NotedReplacement>(std::move(inner), *this, target);
}

bool CommandLineFiles::Delete(const std::filesystem::path& path) {
  const bool deleted = system_.Delete(path);
  if (deleted) removed_ << DisplayPath(path);
  return deleted;
}

void CommandLineFiles::Record(const std::filesystem::path& path, const IoError& error) {
  lastFailure_ = Failure{DisplayPath(path), error.what(), error.systemError()};
}

}  // namespace bootpane::cli
