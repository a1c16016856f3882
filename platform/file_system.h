// The files the commands read and write, as an interface the commands are
// given: the program passes the system's (PosixFileSystem, file_io.h), tests
// pass one that fails where they ask it to.
//
// Calls are per file and per buffer, never per byte or word: the streams of
// container/byte_stream.h sit between the commands and these files.
#pragma once

#include <filesystem>
#include <memory>

#include "byte_stream.h"

namespace bootpane {

// A new version of a file, written beside it. Commit() moves it into place;
// destroyed without Commit(), it is removed and the old file stays whole.
class ReplacementFile : public ByteSink {
 public:
  virtual void Commit() = 0;
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // Something other than a folder stands there. A folder is no file; a FIFO
  // or device is, so that a slot naming one is refused, not taken as empty.
  virtual bool Exists(const std::filesystem::path& path) = 0;
  // Throws IoError when the file cannot be opened.
  virtual std::unique_ptr<ByteSource> OpenForReading(const std::filesystem::path& path) = 0;
  // Throws IoError where writing the target in place would be refused.
  virtual std::unique_ptr<ReplacementFile> CreateReplacement(const std::filesystem::path& target) = 0;
  // Removes a regular file or a link (not what it points at); false when it
  // could not or when something else stands there. Callers may ignore it.
  virtual bool Delete(const std::filesystem::path& path) = 0;
};

}  // namespace bootpane
