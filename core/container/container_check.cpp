/*
 * Walks a container the way the unpack reads it and throws at the first thing the unpack would
 * fail on. Each entry's words are counted rather than kept, and every entry's byte offsets are
 * rebuilt from the header sizes and those counts.
 */
#include "core/container/container_check.h"

#include <iterator>
#include <optional>

#include "core/container/container_reader.h"
#include "core/container/entry_pixels.h"
#include "core/error.h"
#include "core/image_limits.h"

namespace bootpane {

void CheckContainer(BufferedReader& in, int& slot, const EntryChecked& checked) {
  slot = -1;
  ContainerReader reader(in);
  reader.ReadFileHeader();
  std::uint64_t offset = kFileHeaderSize;  // of the next entry header
  for (;;) {
    slot = reader.entriesRead();
    const std::optional<EntryHeader> header = reader.NextEntry();
    if (!header) return;
    EntryExtent entry{*header, offset + kEntryHeaderSize, 0};
    if (header->HasImage()) {
      CheckImageSize(header->width, header->height, slot);
      std::uint16_t words[4096];
      while (const std::size_t count = reader.ReadWords(words, std::size(words))) {
        if (const std::optional<std::string> refusal = WordPlacementRefusal(*header)) throw Error(*refusal);
        entry.words += std::int64_t(count);
      }
    }
    // Example: a header at 4 puts words at 24, and after 3 words the next header starts at 30.
    // This holds even with an odd dataSize, whose last byte the reader leaves to that header.
    offset = entry.wordsOffset + std::uint64_t(entry.words) * kPixelWordSize;
    if (checked) checked(entry);
  }
}

}  // namespace bootpane
