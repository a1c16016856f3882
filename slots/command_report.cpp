#include "slots/command_report.h"

#include <new>

#include "core/error.h"
#include "slots/slot_set.h"

namespace bootpane {

CommandReport RunCommand(SlotSet& slotSet, const std::function<void(CommandReport&)>& steps) {
  CommandReport report;
  if (slotSet.busy()) return report;
  try {
    steps(report);
  } catch (const std::bad_alloc&) {
    // Wherever it happens (a stream buffer, a file name, a report line), a
    // shortage is told as one, not as the library's "std::bad_alloc".
    throw CommandError(texts::kOutOfMemory, std::move(report));
  } catch (const std::exception& e) {
    throw CommandError(e.what(), std::move(report));
  }
  return report;
}

}  // namespace bootpane
