// What the system's signals do to the programs, set in one place.
//
// PrepareProcessSignals runs first thing in both programs' main(). Past a
// file-size limit the system sends SIGXFSZ, whose default action kills the
// process with no word to the user; ignored, the write fails with EFBIG and
// the command reports "Disk full" like any write that completes short.
//
// Where the file system cannot make an unnamed temporary (O_TMPFILE), a
// replacement is written under a hidden name beside its target. Such names
// are listed here while they live, and SIGINT, SIGTERM or SIGHUP removes
// them before the signal takes its usual course. SIGKILL cannot be caught:
// only an unnamed temporary leaves nothing then.
#pragma once

#include <signal.h>

#include <filesystem>

namespace bootpane {

void PrepareProcessSignals();

// SIGINT, SIGTERM and SIGHUP held back for its lifetime, so that a name
// and its place on the list come into being together: one that arrives in
// between is delivered once the name is listed.
class CleanupSignalsHeld {
 public:
  CleanupSignalsHeld();
  ~CleanupSignalsHeld();
  CleanupSignalsHeld(const CleanupSignalsHeld&) = delete;
  CleanupSignalsHeld& operator=(const CleanupSignalsHeld&) = delete;

 private:
  sigset_t saved_;
};

// A named temporary, listed for removal on a fatal signal while it lives.
class ListedTemporary {
 public:
  ListedTemporary() = default;
  ~ListedTemporary() { Forget(); }
  ListedTemporary(const ListedTemporary&) = delete;
  ListedTemporary& operator=(const ListedTemporary&) = delete;

  // On the list in place of any name listed before.
  void List(const std::filesystem::path& path);
  // Off the list: the name is gone, or has become the file itself.
  void Forget();

 private:
  int entry_ = -1;
};

}  // namespace bootpane
