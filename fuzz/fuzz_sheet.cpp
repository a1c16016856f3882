// Arbitrary bytes as a StartUpRes.dll, drawn as `bootpane-cli sheet` draws
// one (core/sheets/container_sheet.h): each entry read by the reader's rules
// into a thumbnail, then the sheet of all eight. A failure to read must be
// one of the program's errors; whatever was read, its sheet must be drawn at
// the layout's size, each slot's state must agree with its header, and each
// thumbnail must fit its box. Anything else is a finding, and so is memory
// beyond -malloc_limit_mb. This target's core holds pictures of up to 2^21
// pixels (fuzz/CMakeLists.txt), so entries at that limit are read whole.
#include <cstdint>
#include <cstdlib>

#include "core/error.h"
#include "core/files/byte_stream.h"
#include "core/files/memory_file_system.h"
#include "core/sheets/container_sheet.h"

namespace {

using namespace bootpane;

void CheckContents(const SheetContents& contents) {
  for (const SheetSlot& slot : contents.perSlot) {
    const bool hasThumbnail = slot.thumbnail.width() > 0;
    if (hasThumbnail != (slot.state == SheetSlotState::kPicture)) std::abort();
    if (slot.thumbnail.width() > kSheetThumbnail.width || slot.thumbnail.height() > kSheetThumbnail.height) {
      std::abort();
    }
    if (slot.state == SheetSlotState::kAbsent && slot.header.HasImage()) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static MemoryFileSystem files;
  files.Put("StartUpRes.dll", MemoryFileSystem::Bytes(data, data + size));
  SheetContents contents;
  try {
    const auto file = files.OpenForReading("StartUpRes.dll");
    BufferedReader in(*file);
    contents = ReadSheetContents(in, HeapPictureMemory());
  } catch (const Error&) {
    return 0;
  }
  // Whatever the file held, its sheet is drawn.
  CheckContents(contents);
  const Picture sheet = DrawSheet(contents, HeapPictureMemory());
  const SheetLayout layout = LayOutSheet();
  if (sheet.width() != layout.size.width || sheet.height() != layout.size.height) std::abort();
  return 0;
}
