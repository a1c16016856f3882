// What a command did, slot by slot: the window shows it as it goes and
// ignores the report, bootpane-cli prints from it.
#pragma once

#include <QSize>
#include <QString>
#include <array>
#include <functional>
#include <optional>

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

struct CommandReport {
  // Empty when nothing was done: the dialog was cancelled, or named no file,
  // or another command was running.
  QString output;  // unpack: the folder of the slot files; pack: the container
  std::array<SlotReport, kSlotCount> perSlot{};
  QString completion;  // the message shown at the end, empty if it was not reached

  bool started() const { return !output.isEmpty(); }
};

// A command that failed part-way: the error's own text, with what was done
// before it.
class CommandError : public Error {
 public:
  CommandError(const char* text, CommandReport report) : Error(text), report_(std::move(report)) {}
  const CommandReport& report() const { return report_; }

 private:
  CommandReport report_;
};

// Runs a command's steps, which fill in the report as they go. The one home
// of the busy rule: while a command runs (the window lets events run between
// slots, so a click can slip through), another does nothing. An error comes
// out as a CommandError with the report so far.
CommandReport RunCommand(SlotSet& slotSet, const std::function<void(CommandReport&)>& steps);

}  // namespace bootpane
