#include "system/linux/helper_threads.h"

#include <utility>

#include "system/linux/process_signals.h"
#include "system/linux/processor.h"

namespace bootpane {

std::thread StartHelperThread(std::function<void()> work) {
  const CleanupSignalsHeld held;
  return std::thread(std::move(work));
}

std::thread SystemHelperThreads::Start(std::function<void()> work) { return StartHelperThread(std::move(work)); }

int SystemHelperThreads::CurrentProcessor() { return bootpane::CurrentProcessor(); }

void SystemHelperThreads::KeepOff(int processor) {
  // The processors the helper may run on, as they were at its first move:
  // each move is from that set less one, never narrowing it further.
  thread_local ProcessorChoice processors;
  processors.MoveOff(processor);
}

}  // namespace bootpane
