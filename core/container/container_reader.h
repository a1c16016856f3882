// Reads a StartUpRes container strictly forwards, by these rules:
//
//  1. the 4-byte file header must be there in full;
//  2. before each of the eight entries, end of file ends the container quietly;
//     a header cut short is an error;
//  3. a present entry is followed by dataSize div 2 words; end of file before a
//     word ends the entry quietly, a lone byte where a word should be is an
//     error, and an odd dataSize leaves its last byte to the next header;
//  4. dataSize alone decides how many words are read, never width * height;
//  5. nothing after the eighth entry is read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "core/files/byte_stream.h"
#include "core/container/startupres.h"

namespace bootpane {

class ContainerReader {
 public:
  explicit ContainerReader(BufferedReader& in) : in_(in) {}

  // Returns entryCount, which callers ignore: files in the wild disagree with it.
  std::int32_t ReadFileHeader();

  // The next entry's header, or nothing when the file or the eight entries
  // are done. Index of the returned entry: entriesRead() - 1.
  std::optional<EntryHeader> NextEntry();
  int entriesRead() const { return entriesRead_; }

  // Fills `out` with up to `capacity` of the current entry's words and returns
  // how many; 0 once the entry has no more words or the file has ended.
  // Words not taken are skipped by the next NextEntry().
  std::size_t ReadWords(std::uint16_t* out, std::size_t capacity);

 private:
  void SkipWords();
  std::uint16_t ReadStraddlingWord();

  BufferedReader& in_;
  int entriesRead_ = 0;
  std::int64_t wordsLeft_ = 0;
};

}  // namespace bootpane
