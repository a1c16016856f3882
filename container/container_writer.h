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
  // One word per item, `toWord(item)`, encoded straight into the stream's
  // buffer: pixels become words with no buffer of words in between.
  template <typename Item, typename ToWord>
  void WriteWordsOf(const Item* items, std::size_t count, ToWord toWord);
  // Flushes; a container with other than eight entries is a programming error.
  void Finish();

  BufferedWriter& stream() { return out_; }

 private:
  BufferedWriter& out_;
  int entriesWritten_ = 0;
};

template <typename Item, typename ToWord>
void ContainerWriter::WriteWordsOf(const Item* items, std::size_t count, ToWord toWord) {
  // A bounded chunk at a time, so any count fits the buffer.
  const std::size_t chunk = out_.capacity() / kPixelWordSize;
  while (count > 0) {
    const std::size_t n = count < chunk ? count : chunk;
    std::uint8_t* dst = out_.Reserve(n * kPixelWordSize);
    for (std::size_t i = 0; i < n; ++i) EncodeFixed16(dst + i * kPixelWordSize, toWord(items[i]));
    out_.Advance(n * kPixelWordSize);
    items += n;
    count -= n;
  }
}

}  // namespace bootpane
