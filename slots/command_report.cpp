#include "command_report.h"

#include "slot_set.h"

namespace bootpane {

CommandReport RunCommand(SlotSet& slotSet, const std::function<void(CommandReport&)>& steps) {
  CommandReport report;
  if (slotSet.busy()) return report;
  try {
    steps(report);
  } catch (const std::exception& e) {
    throw CommandError(e.what(), std::move(report));
  }
  return report;
}

}  // namespace bootpane
