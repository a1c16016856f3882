// Writes a StartUpRes container: the file header with 8, then exactly eight
// entries, each header followed by width * height words for a present image.
#pragma once

#include <cstddef>
#include <cstdint>

#include "container/byte_stream.h"
#include "container/startupres.h"

namespace bootpane {

class ContainerWriter {
 public:
  explicit ContainerWriter(BufferedWriter& out) : out_(out) {}

  void WriteFileHeader();
  void WriteEntryHeader(const EntryHeader& header);
  void WriteWords(const std::uint16_t* words, std::size_t count);
  // Flushes; a container with other than eight entries is a programming error.
  void Finish();

  BufferedWriter& stream() { return out_; }

 private:
  BufferedWriter& out_;
  int entriesWritten_ = 0;
};

}  // namespace bootpane
