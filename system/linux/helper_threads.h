// The helper threads of this system: born with the signals that end the
// program held, so that the clean-up on such a signal runs on the command's
// own thread, never beside it while it lists a temporary file; and moved off
// a processor on request.
#pragma once

#include <functional>
#include <thread>

#include "core/commands/helper_threads.h"

namespace bootpane {

// A helper thread running `work`. Every thread the programs start beside a
// command is started here: the commands' own (SystemHelperThreads) and this
// layer's own (the background closes).
// Throws std::system_error where none can be had.
std::thread StartHelperThread(std::function<void()> work);

class SystemHelperThreads final : public HelperThreads {
 public:
  std::thread Start(std::function<void()> work) override;
  int CurrentProcessor() override;
  void KeepOff(int processor) override;
};

}  // namespace bootpane
