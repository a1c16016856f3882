/*
 * Reads the calling thread's processors once; each MoveOff narrows that saved set, not the current
 * affinity.
 */
#include "system/linux/processor.h"

namespace bootpane {

int CurrentProcessor() { return ::sched_getcpu(); }

ProcessorChoice::ProcessorChoice() {
  CPU_ZERO(&allowed_);
  known_ = ::sched_getaffinity(0, sizeof allowed_, &allowed_) == 0;
}

bool ProcessorChoice::MoveOff(int processor) {
  if (!known_ || processor < 0 || processor >= CPU_SETSIZE) return false;
  // A copy: allowed_ stays whole for later moves.
  cpu_set_t others = allowed_;
  CPU_CLR(processor, &others);
  return CPU_COUNT(&others) > 0 && ::sched_setaffinity(0, sizeof others, &others) == 0;
}

}  // namespace bootpane
