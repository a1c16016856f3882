// The commands' helper threads as this system gives them: born with the
// signals that end the program held, so that the clean-up on such a signal
// runs on the command's own thread, never beside it while it lists a
// temporary file; and moved off a processor on request.
#pragma once

#include "core/commands/helper_threads.h"

namespace bootpane {

class SystemHelperThreads final : public HelperThreads {
 public:
  std::thread Start(std::function<void()> work) override;
  int CurrentProcessor() override;
  void KeepOff(int processor) override;
};

}  // namespace bootpane
