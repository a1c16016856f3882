// The unpack: a StartUpRes.dll taken apart into its slot files, 1.bmp ...
// 8.bmp in a folder, for every front end. The file is read through by the
// reading rules before any slot file changes, and every slot file is written
// whole before the first one is put in place: an unpack that fails, reading
// or writing, leaves the folder as it was.
#pragma once

#include <filesystem>
#include <functional>

#include "core/commands/command_report.h"
#include "core/commands/helper_threads.h"
#include "core/commands/working_image.h"
#include "core/container/container_reader.h"
#include "core/files/file_system.h"

namespace bootpane {

// What a command works with: the files, the one picture it loads and
// builds in (the window shows it), and the threads it may hand work to.
struct CommandTools {
  FileSystem& files;
  WorkingImage& image;
  HelperThreads* threads = nullptr;  // none: everything on the caller's thread
};

struct UnpackRequest {
  std::filesystem::path container;
  // The folder the slot files go into, asked for once the container is open
  // and known to be one: the window makes its data folder then.
  std::function<std::filesystem::path()> slotFolder;
  // Salvage: the slots before an error are written as they are read, and
  // the error comes after them, to recover what a damaged file still holds.
  bool salvage = false;
};

// What the front end does as the unpack goes, slot by slot, in slot order.
class UnpackProgress {
 public:
  virtual ~UnpackProgress() = default;
  // Slot `index` is next and will name `slotFile` (the window points the
  // slot at it and lets pending events run). It comes for the slot after the
  // last entry too, when the file ends before the eighth.
  virtual void Reaching(int /*index*/, const std::filesystem::path& /*slotFile*/) {}
  // The container is open and the work begins (the window sets its busy
  // cursor): a file that cannot be opened fails before this.
  virtual void Started() {}
  // Slot `index`'s file is written, or removed for an entry without a
  // picture (the window shows the slot).
  virtual void Reached(int /*index*/, const SlotReport& /*slot*/) {}
};

// "1.bmp" ... "8.bmp": the file of slot `index` in a folder of slot files.
std::filesystem::path SlotFileName(int index);

// One present entry's pixels into the working image: a white picture of the
// entry's size, then word k at column k mod width, row k div width, words
// outside the picture ignored. `index` names the slot in errors.
void ReadEntryImage(ContainerReader& reader, const EntryHeader& entry, int index, WorkingImage& image);

// The unpack. Throws CommandError with the report so far; a file that is
// plainly something else (a picture, an archive, a program) is refused
// before anything is read from it.
CommandReport Unpack(const UnpackRequest& request, CommandTools tools, UnpackProgress& progress);

// What Unpack would do with `folder`, touching nothing: the report it would
// give (kWritten with each picture's size, kRemoved with fileRemoved where
// a slot file stands that it would remove), or the CommandError it would
// meet, with the slots a salvage would write before it. That includes what
// the file system can tell beforehand: a slot file that could not be
// replaced, a folder too full for them all.
CommandReport PlanUnpack(const UnpackRequest& request, const std::filesystem::path& folder, FileSystem& files);

}  // namespace bootpane
