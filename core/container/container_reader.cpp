#include "core/container/container_reader.h"

#include <algorithm>
#include <iterator>

#include "core/error.h"

namespace bootpane {

std::int32_t ContainerReader::ReadFileHeader() {
  std::uint8_t bytes[kFileHeaderSize];
  in_.ReadExact(bytes, sizeof bytes);
  return DecodeFixed32(bytes);
}

std::optional<EntryHeader> ContainerReader::NextEntry() {
  SkipWords();
  if (entriesRead_ == kSlotCount || in_.AtEnd()) return std::nullopt;
  std::uint8_t bytes[kEntryHeaderSize];
  in_.ReadExact(bytes, sizeof bytes);
  ++entriesRead_;
  const EntryHeader header = DecodeEntryHeader(bytes);
  if (header.HasImage()) wordsLeft_ = header.WordCount();
  return header;
}

std::size_t ContainerReader::ReadWords(std::uint16_t* out, std::size_t capacity) {
  std::size_t count = 0;
  while (count < capacity && wordsLeft_ > 0) {
    const std::span<const std::uint8_t> available = in_.Peek();
    if (available.empty()) {
      wordsLeft_ = 0;  // the file ended inside the pixel data
      break;
    }
    if (available.size() == 1) {
      if (count > 0) break;  // hand over the words so far; a lone byte throws next call
      out[count++] = ReadStraddlingWord();
      --wordsLeft_;
      continue;
    }
    const std::size_t words =
        std::min({capacity - count, available.size() / kPixelWordSize, static_cast<std::size_t>(wordsLeft_)});
    for (std::size_t i = 0; i < words; ++i) {
      out[count + i] = DecodeFixed16(available.data() + i * kPixelWordSize);
    }
    in_.Consume(words * kPixelWordSize);
    count += words;
    wordsLeft_ -= static_cast<std::int64_t>(words);
  }
  return count;
}

// Words a caller did not take still stand between this entry and the next.
void ContainerReader::SkipWords() {
  std::uint16_t discard[512];
  while (ReadWords(discard, std::size(discard)) > 0) {
  }
}

// A word whose first byte ends one buffer and whose second starts the next;
// with no second byte the file holds half a word, which is an error.
std::uint16_t ContainerReader::ReadStraddlingWord() {
  std::uint8_t bytes[kPixelWordSize];
  in_.ReadExact(bytes, sizeof bytes);
  return DecodeFixed16(bytes);
}

}  // namespace bootpane
