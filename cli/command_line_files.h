// The file system as bootpane-cli hands it to the commands: the system's,
// with "-" as standard input and standard output, and a record of what befell
// which file, so that an error can name its file and the system's reason, and
// the output can name every file a command removed.
#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "core/error.h"
#include "core/files/file_system.h"

namespace bootpane::cli {

// A path as the user wrote it, for messages.
QString DisplayPath(const std::filesystem::path& path);

class CommandLineFiles final : public FileSystem {
 public:
  // An I/O error as it passed through: the file, the text and the system's errno.
  struct Failure {
    QString path;
    std::string text;
    int systemError = 0;
  };

  explicit CommandLineFiles(FileSystem& system) : system_(system) {}

  // "-" stands for a stream, which always exists.
  bool Exists(const std::filesystem::path& path) override;
  // "-" reads standard input as it comes, never more than the reader asks for.
  std::unique_ptr<ByteSource> OpenForReading(const std::filesystem::path& path) override;
  // Pictures (slot BMPs, convert's input) by their names alone; the window's
  // reports name them and their failures.
  std::unique_ptr<RandomAccessFile> OpenForRandomAccess(const std::filesystem::path& path) override {
    return system_.OpenForRandomAccess(path);
  }
  // "-" writes standard output in place: a stream cannot be replaced whole,
  // so a failure part-way leaves what was written.
  std::unique_ptr<ReplacementFile> CreateReplacement(const std::filesystem::path& target) override;
  bool Delete(const std::filesystem::path& path) override;

  // The last I/O error thrown by any file of this file system.
  const std::optional<Failure>& lastFailure() const { return lastFailure_; }
  // Every file removed, in order.
  const QStringList& removed() const { return removed_; }
  // The bytes read so far from the files opened at `path`.
  std::int64_t BytesReadFrom(const QString& path) const { return bytesRead_.value(path); }
  void CountRead(const std::filesystem::path& path, std::size_t count) {
    bytesRead_[DisplayPath(path)] += std::int64_t(count);
  }

  void Record(const std::filesystem::path& path, const IoError& error);

 private:
  FileSystem& system_;
  std::optional<Failure> lastFailure_;
  QStringList removed_;
  QHash<QString, std::int64_t> bytesRead_;
};

}  // namespace bootpane::cli
