#include "core/container/container_check.h"

#include <iterator>
#include <optional>

#include "core/container/container_reader.h"
#include "core/container/entry_pixels.h"
#include "core/error.h"
#include "core/image_limits.h"

namespace bootpane {

void CheckContainer(BufferedReader& in, int& slot) {
  slot = -1;
  ContainerReader reader(in);
  reader.ReadFileHeader();
  for (;;) {
    slot = reader.entriesRead();
    const std::optional<EntryHeader> entry = reader.NextEntry();
    if (!entry) return;
    if (!entry->HasImage()) continue;
    CheckImageSize(entry->width, entry->height, slot);
    std::uint16_t words[4096];
    if (reader.ReadWords(words, std::size(words)) > 0) {
      if (const std::optional<std::string> refusal = WordPlacementRefusal(*entry)) throw Error(*refusal);
    }
    while (reader.ReadWords(words, std::size(words)) > 0) {
    }
  }
}

}  // namespace bootpane
