// Writes a StartUpRes container: the file header with 8, then exactly eight
// entries, each header followed by width * height words for a present image.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/files/byte_stream.h"
#include "core/container/startupres.h"

namespace bootpane {

class ContainerWriter {
 public:
  explicit ContainerWriter(BufferedWriter& out) : out_(out) {}

  void WriteFileHeader();
  void WriteEntryHeader(const EntryHeader& header);
  void WriteWords(const std::uint16_t* words, std::size_t count);
  // `count` words made straight in the stream's buffer, so that pixels become
  // words with no buffer of words in between: encode(first, n, dst) puts
  // words first .. first + n - 1 at dst as 2 * n little-endian bytes.
  template <typename Encode>
  void WriteWordsWith(std::size_t count, Encode encode);
  // Flushes; a container with other than eight entries is a programming error.
  void Finish();

 private:
  BufferedWriter& out_;
  int entriesWritten_ = 0;
};

template <typename Encode>
void ContainerWriter::WriteWordsWith(std::size_t count, Encode encode) {
  // A bounded chunk at a time, so any count fits the buffer.
  const std::size_t chunk = out_.capacity() / kPixelWordSize;
  for (std::size_t first = 0; first < count;) {
    const std::size_t n = count - first < chunk ? count - first : chunk;
    encode(first, n, out_.Reserve(n * kPixelWordSize));
    out_.Advance(n * kPixelWordSize);
    first += n;
  }
}

}  // namespace bootpane
