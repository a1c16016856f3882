// Which processor a thread runs on, and moving it off one, for two threads
// that hand work to each other and must not share a processor.
#pragma once

#include <sched.h>

namespace bootpane {

// The processor the calling thread runs on, or -1 where the system does not say.
int CurrentProcessor();

// The processors a thread may run on, taken when it is made, and the thread
// kept off one of them at a time: each move is from that set less the one
// processor, so a thread that moves again and again is never narrowed to
// fewer and fewer.
class ProcessorChoice {
 public:
  // The calling thread's processors; all of them where the system does not say.
  ProcessorChoice();
  // Moves the calling thread, the one that made this, off `processor` and
  // keeps it off until the next move. False where there is no other, or the
  // system does not allow it; the thread then stays where it is.
  bool MoveOff(int processor);

 private:
  cpu_set_t allowed_;
  bool known_ = false;
};

}  // namespace bootpane
