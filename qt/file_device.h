// A file of the file interface as a QIODevice, so that Qt's picture readers
// read through the same FileSystem as everything else: the name's bytes are
// used exactly as given, only a regular file is opened, and a read the
// system refuses (or a test's faulty file system fails) is a failure of the
// picture, never a picture cut short.
#pragma once

#include <QIODevice>
#include <memory>
#include <optional>

#include "core/error.h"
#include "core/files/file_system.h"

namespace bootpane {

class FileDevice final : public QIODevice {
 public:
  // Opened for reading.
  explicit FileDevice(std::unique_ptr<RandomAccessFile> file);

  bool isSequential() const override { return false; }
  qint64 size() const override { return qint64(file_->Size()); }

  // The read failure that ended a read, if one did: Qt's readers see only
  // an error (-1).
  const std::optional<IoError>& failure() const { return failure_; }

  // How often a reader asked for bytes at or past the end of the file. A
  // reader that stops where its data stops never does; one that finds the
  // file cut short does, though it may not say so (Qt's BMP reader).
  int readsPastEnd() const { return readsPastEnd_; }

 protected:
  qint64 readData(char* data, qint64 maxSize) override;
  qint64 writeData(const char*, qint64) override { return -1; }

 private:
  std::unique_ptr<RandomAccessFile> file_;
  std::optional<IoError> failure_;
  int readsPastEnd_ = 0;
};

}  // namespace bootpane
