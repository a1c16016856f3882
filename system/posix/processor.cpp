/*
 * Each call reads the thread's current affinity, so moves off different processors accumulate.
 */
#include "system/posix/processor.h"

#include <sched.h>

namespace bootpane {

int CurrentProcessor() { return ::sched_getcpu(); }

bool MoveOffProcessor(int processor) {
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  if (processor < 0 || processor >= CPU_SETSIZE || ::sched_getaffinity(0, sizeof allowed, &allowed) != 0) return false;
  CPU_CLR(processor, &allowed);
  // Refused if the cleared processor was the only one allowed.
  return CPU_COUNT(&allowed) > 0 && ::sched_setaffinity(0, sizeof allowed, &allowed) == 0;
}

}  // namespace bootpane
