#include "system/linux/process_signals.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <mutex>

namespace bootpane {

namespace {

// The list a signal handler walks. A handler may touch nothing but
// lock-free atomics and plain memory they guard, so the list is a fixed table
// in static storage rather than a container: a process-wide one, because a
// signal is process-wide. A command holds one name at a time; the table has
// room for several commands' worth.
enum EntryState : int { kFree, kFilling, kLive };

struct ListEntry {
  std::atomic<int> state{kFree};
  char path[PATH_MAX] = {};
};

// Set up by the loader (zeros, in pages no one touches until a temporary is
// listed), not by code at start-up: that code wrote into every entry, a page
// each, and so cost every run of the program sixteen page faults.
constexpr int kListSize = 16;
constinit std::array<ListEntry, kListSize> listed;
static_assert(std::atomic<int>::is_always_lock_free);

constexpr int kCleanedSignals[] = {SIGINT, SIGTERM, SIGHUP};
struct sigaction previousActions[std::size(kCleanedSignals)];

void RemoveListedAndReraise(int signal) {
  const int savedErrno = errno;
  for (ListEntry& entry : listed) {
    if (entry.state.load() == kLive) (void)::unlink(entry.path);
  }
  // The signal's own course: the default action (the process ends with the
  // signal, as its parent expects) or whatever handler was there before.
  for (std::size_t i = 0; i < std::size(kCleanedSignals); ++i) {
    if (kCleanedSignals[i] == signal) ::sigaction(signal, &previousActions[i], nullptr);
  }
  errno = savedErrno;
  ::raise(signal);
}

// Installed the first time a temporary is named, once per process; a signal
// the process was told to ignore (nohup, a background job) stays ignored.
void InstallCleanupHandlers() {
  static std::once_flag installed;
  std::call_once(installed, [] {
    for (std::size_t i = 0; i < std::size(kCleanedSignals); ++i) {
      ::sigaction(kCleanedSignals[i], nullptr, &previousActions[i]);
      if (previousActions[i].sa_handler == SIG_IGN) continue;
      struct sigaction action {};
      action.sa_handler = RemoveListedAndReraise;
      action.sa_flags = SA_NODEFER;  // the re-raise inside the handler is delivered at once
      sigemptyset(&action.sa_mask);
      ::sigaction(kCleanedSignals[i], &action, nullptr);
    }
  });
}

}  // namespace

void PrepareProcessSignals() { ::signal(SIGXFSZ, SIG_IGN); }

CleanupSignalsHeld::CleanupSignalsHeld() {
  sigset_t held;
  sigemptyset(&held);
  for (const int signal : kCleanedSignals) sigaddset(&held, signal);
  ::pthread_sigmask(SIG_BLOCK, &held, &saved_);
}

CleanupSignalsHeld::~CleanupSignalsHeld() { ::pthread_sigmask(SIG_SETMASK, &saved_, nullptr); }

void ListedTemporary::List(const std::filesystem::path& path) {
  Forget();
  if (path.native().size() >= PATH_MAX) return;
  InstallCleanupHandlers();
  for (int i = 0; i < kListSize; ++i) {
    int expected = kFree;
    if (!listed[i].state.compare_exchange_strong(expected, kFilling)) continue;
    std::memcpy(listed[i].path, path.c_str(), path.native().size() + 1);
    listed[i].state.store(kLive);
    entry_ = i;
    return;
  }
  // A full list leaves this name to the ordinary clean-up alone.
}

void ListedTemporary::Forget() {
  if (entry_ < 0) return;
  listed[entry_].state.store(kFree);
  entry_ = -1;
}

}  // namespace bootpane
