// The threads a command hands work to, as the operating system gives them.
// The desktop's OS layer starts them with the signals that end the program
// held (the clean-up runs on the command's own thread) and can keep a helper
// off the processor of the thread that feeds it; where there is none (the
// page, most tests) the commands do that work on their own thread.
#pragma once

#include <functional>
#include <thread>

namespace bootpane {

class HelperThreads {
 public:
  virtual ~HelperThreads() = default;
  // A thread running `work`; throws std::system_error where none can be had.
  virtual std::thread Start(std::function<void()> work) = 0;
  // The processor the calling thread runs on, or -1 where the system does
  // not say.
  virtual int CurrentProcessor() { return -1; }
  // Moves the calling helper off `processor`, where it can; a helper and the
  // thread that polls for it on one processor would take turns on it.
  virtual void KeepOff(int /*processor*/) {}
};

}  // namespace bootpane
