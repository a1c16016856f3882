// Runs a piece of a test in a forked child of its own, so that what it does
// to the process (limits, mounts, dropped privileges, the memory it takes)
// ends with it, and brings back what it reports through a pipe.
#pragma once

#include <sys/resource.h>

#include <QByteArray>
#include <QString>
#include <functional>

namespace bootpane::testing {

struct ChildRun {
  QByteArray output;  // what the child's work returned
  QString failed;     // how the child ended, when it did not end well
  rusage usage{};     // the child's own use, its peak resident memory among it
};

// The child runs `work` and ends with _exit: no exit handlers, they belong to
// the test process. Output written to stdout before the call is flushed first.
ChildRun RunInChild(const std::function<QByteArray()>& work);

}  // namespace bootpane::testing
