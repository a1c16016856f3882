// What a command did, slot by slot, as data: the window shows it as it goes,
// bootpane-cli prints it and the page draws it, each in its own words.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "core/container/startupres.h"
#include "core/error.h"
#include "core/pixels/placement.h"

namespace bootpane {

enum class SlotResult {
  kNotReached,  // the command ended before this slot: its file is as it was
  kWritten,     // unpack: the entry's picture became the slot file
  kRemoved,     // unpack: the entry holds no picture, the slot has no file
  kPacked,      // pack: the slot's picture went into the container
  kEmpty,       // pack: no file for the slot, an entry without a picture
};

struct SlotReport {
  SlotResult result = SlotResult::kNotReached;
  std::filesystem::path file;   // the slot file, as the command named it
  std::optional<Size> picture;  // the picture the slot holds, where it has one
  // kRemoved: whether a file stood there and was removed (a slot of an entry
  // without a picture often had none).
  bool fileRemoved = false;
};

// Where a command is at: the slot it works on (-1 before the slots or after
// them) and the file it reads or writes there.
struct CommandPlace {
  int slot = -1;
  std::filesystem::path file;
};

// Why a command failed, as data, so that a front end words it its own way
// without reading it out of the text.
struct FailureCause {
  std::string text;     // the error's own text, as the window shows it
  CommandPlace place;   // where the command was
  int ioCode = 0;       // the file layer's code (core/error.h), 0 for other errors
  int systemError = 0;  // the system's error number, where the system refused
  // A text that names its file ("Cannot open file "..."..."), its parts.
  std::optional<NamedFileParts> namedFile;
  bool textNamesSlot = false;  // "Slot 3: ...": the slot is told already
  // The sides of a picture refused for its size.
  std::optional<std::pair<std::int64_t, std::int64_t>> refusedSize;
};

struct CommandReport {
  // unpack: the folder of the slot files; pack: the container. Empty until
  // the command has opened its file.
  std::filesystem::path output;
  std::array<SlotReport, kSlotCount> perSlot{};
  bool completed = false;  // the command came to its end
  // Where the command is; the steps move it on as they go.
  CommandPlace at;

  void MoveTo(int slot, const std::filesystem::path& file) { at = {slot, file}; }
};

// A command that failed part-way: the error's own text and its cause, with
// what was done before it.
class CommandError : public Error {
 public:
  CommandError(FailureCause cause, CommandReport report)
      : Error(cause.text), cause_(std::move(cause)), report_(std::move(report)) {}
  const FailureCause& cause() const { return cause_; }
  const CommandReport& report() const { return report_; }

 private:
  FailureCause cause_;
  CommandReport report_;
};

// The cause of `e` met at `place`: its text and the data behind it.
FailureCause CauseOf(const std::exception& e, const CommandPlace& place);

// Runs a command's steps, which fill in the report as they go. What escapes
// comes out as a CommandError with the report so far; a shortage anywhere is
// told as "Out of memory", not as the library's "std::bad_alloc".
CommandReport RunCommand(const std::function<void(CommandReport&)>& steps);

}  // namespace bootpane
