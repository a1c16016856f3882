// What a command did, slot by slot: the window shows it as it goes and
// ignores the report, bootpane-cli prints from it.
#pragma once

#include <QSize>
#include <QString>
#include <array>
#include <functional>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "core/error.h"
#include "core/container/startupres.h"

namespace bootpane {

class SlotSet;

enum class SlotResult {
  kNotReached,  // the command ended before this slot: its file is as it was
  kWritten,     // unpack: the entry's picture became the slot file
  kRemoved,     // unpack: the entry holds no picture, the slot file is gone
  kPacked,      // pack: the slot's picture went into the container
  kEmpty,       // pack: no file for the slot, an entry without a picture
};

struct SlotReport {
  SlotResult result = SlotResult::kNotReached;
  QString file;                  // the slot file, as the slot names it
  std::optional<QSize> picture;  // the picture the slot shows, where it has one
};

// Where a command is at: the slot it works on (-1 before the slots or after
// them) and the file it reads or writes there.
struct CommandPlace {
  int slot = -1;
  QString file;
};

// Why a command failed, as data, so that a front end words it its own way
// without reading it out of the text.
struct FailureCause {
  std::string text;     // the error's own text, as the window shows it
  CommandPlace place;   // where the command was
  int ioCode = 0;       // the file layer's code (core/error.h), 0 for other errors
  int systemError = 0;  // the system's errno, where the system refused
  // A text that names its file ("Cannot open file "..."..."), its parts.
  std::optional<NamedFileParts> namedFile;
  bool textNamesSlot = false;  // "Slot 3: ...": the slot is told already
  // The sides of a picture refused for its size.
  std::optional<std::pair<std::int64_t, std::int64_t>> refusedSize;
};

struct CommandReport {
  // Empty when nothing was done: the dialog was cancelled, or named no file,
  // or another command was running.
  QString output;  // unpack: the folder of the slot files; pack: the container
  std::array<SlotReport, kSlotCount> perSlot{};
  QString completion;  // the message shown at the end, empty if it was not reached
  // Where the command is; the steps move it on as they go.
  CommandPlace at;

  bool started() const { return !output.isEmpty(); }
  void MoveTo(int slot, const QString& file) { at = {slot, file}; }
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

// Runs a command's steps, which fill in the report as they go. The one home
// of the busy rule: while a command runs (the window lets events run between
// slots, so a click can slip through), another does nothing. An error comes
// out as a CommandError with the report so far.
CommandReport RunCommand(SlotSet& slotSet, const std::function<void(CommandReport&)>& steps);

}  // namespace bootpane
