/*
 * Runs a function in a forked child and collects the bytes it returns through a pipe. The parent
 * reads until the pipe closes, then reaps the child with wait4 to get its resource usage. Any exit
 * other than a normal exit with status 0 is recorded in failed.
 */
#include "tests/support/child_process.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace bootpane::testing {

namespace {

bool WriteAll(int fd, const QByteArray& bytes) {
  for (qsizetype done = 0; done < bytes.size();) {
    const ssize_t n = ::write(fd, bytes.constData() + done, std::size_t(bytes.size() - done));
    if (n < 0 && errno == EINTR) continue;
    // A write of zero bytes counts as failure, so the loop cannot spin forever.
    if (n <= 0) return false;
    done += n;
  }
  return true;
}

QByteArray ReadAll(int fd) {
  QByteArray bytes;
  char buffer[65536];
  // End of file comes only when every write end is closed. A read error other than EINTR keeps
  // what was read so far.
  for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) != 0;) {
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) break;
    bytes.append(buffer, n);
  }
  return bytes;
}

}  // namespace

ChildRun RunInChild(const std::function<QByteArray()>& work) {
  ChildRun run;
  int pipeFds[2];
  if (::pipe(pipeFds) != 0) {
    run.failed = QStringLiteral("no pipe");
    return run;
  }
  std::fflush(stdout);  // or the child would print it again
  const pid_t child = ::fork();
  if (child < 0) {
    ::close(pipeFds[0]);
    ::close(pipeFds[1]);
    run.failed = QStringLiteral("no child process");
    return run;
  }
  if (child == 0) {
    ::close(pipeFds[0]);
    ::_exit(WriteAll(pipeFds[1], work()) ? 0 : 1);
  }
  ::close(pipeFds[1]);
  // The parent closes its write end first; otherwise this read would never see end of file.
  run.output = ReadAll(pipeFds[0]);
  ::close(pipeFds[0]);
  int status = 0;
  while (::wait4(child, &status, 0, &run.usage) < 0 && errno == EINTR) {
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    run.failed = QStringLiteral("the child process ended with status ") + QString::number(status);
  }
  return run;
}

}  // namespace bootpane::testing
