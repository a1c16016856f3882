// The values that say which picture to make, as testcard and convert take
// them: a size, or the size of a container's entry. Refused with a text that
// names what was given, in the line's language.
#pragma once

#include <optional>
#include <string>

#include "core/files/file_system.h"
#include "core/pixels/placement.h"

namespace bootpane::cli {

// "800x480" (also "800X480", spaces around the parts): both sides at least
// 1, within the picture limit. Throws Error.
Size ParseSize(const std::string& text);

// "CONTAINER[:SLOT]" taken apart (slot 1 to 8, 1 when not given); a path
// that itself ends in ":N" can be given as "PATH:N" with the slot spelt out.
// A slot outside 1 to 8 is refused here, before any file is read.
struct EntryReference {
  std::string container;
  int slotNumber = 1;
};
EntryReference ParseLike(const std::string& containerAndSlot);

// The size of the picture in a container's entry. Refused when the entry is
// missing, holds no picture or has no size a picture can have.
Size SizeOfEntry(const std::string& containerPath, int slotNumber, FileSystem& files);

// A number of ASCII digits that fits an int, else none.
std::optional<int> NumberOf(const std::string& digits);

}  // namespace bootpane::cli
