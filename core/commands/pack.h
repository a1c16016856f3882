// The pack: eight slot files composed into a new StartUpRes.dll, for every
// front end. A slot without a file becomes an entry without a picture; the
// container replaces what stood at its name only once it is whole.
#pragma once

#include <array>
#include <filesystem>

#include "core/commands/command_report.h"
#include "core/commands/unpack.h"
#include "core/commands/working_image.h"

namespace bootpane {

struct PackRequest {
  std::filesystem::path output;
  // Each slot's BMP file; an empty path, or one where no file stands as the
  // pack begins, packs the slot as an entry without a picture.
  std::array<std::filesystem::path, kSlotCount> slotFiles;
  bool refuseExisting = false;  // an output that exists is refused, never replaced
};

class PackProgress {
 public:
  virtual ~PackProgress() = default;
  // The output is created and the work begins (the window sets its busy
  // cursor): an output that cannot be created fails before this.
  virtual void Started() {}
  // Slot `index` is read: kPacked with its picture in the working image, or
  // kEmpty (the window shows it, or labels it as having no file).
  virtual void Loaded(int /*index*/, const SlotReport& /*slot*/) {}
};

// Throws CommandError with the report so far; the output is left as it was.
CommandReport Pack(const PackRequest& request, CommandTools tools, PackProgress& progress);

// The slot files of a folder: DIR/1.bmp ... DIR/8.bmp where they stand.
std::array<std::filesystem::path, kSlotCount> SlotFilesIn(const std::filesystem::path& folder, FileSystem& files);

}  // namespace bootpane
