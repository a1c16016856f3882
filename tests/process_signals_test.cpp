// What SIGINT, SIGTERM and SIGHUP do once a named temporary is listed: the
// name is removed and the process ends by the very signal that came, as its
// parent expects; a handler the process had before runs after the clean-up;
// a signal the parent had the process ignore (nohup's SIGHUP) stays ignored.
//
// Each case runs in a forked child of this program, which lists nothing
// itself: the handlers are installed once per process, and each child must
// start without them.
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <filesystem>

#include "system/linux/process_signals.h"
#include "tests/support/child_process.h"
#include "tests/support/test_files.h"

namespace bootpane {
namespace {

// RunInChild's words for a child that a signal ended: the wait status,
// which for a signal without a core dump is the signal's number.
QString EndedBy(int signal) { return QStringLiteral("the child process ended with status %1").arg(signal); }

class ProcessSignals : public ::testing::Test {
 protected:
  void SetUp() override { testing::WriteBytes(temporary, QByteArray("half written")); }
  std::filesystem::path Listed() const { return std::filesystem::path(QFile::encodeName(temporary).toStdString()); }

  QTemporaryDir dir;
  const QString temporary = dir.filePath(".StartUpRes.dll.1-0-0.tmp");
};

TEST_F(ProcessSignals, TheListedNameGoesAndTheProcessEndsByTheSignalThatCame) {
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
    testing::WriteBytes(temporary, QByteArray("half written"));
    const testing::ChildRun run = testing::RunInChild([&] {
      for (const int s : {SIGINT, SIGTERM, SIGHUP}) ::signal(s, SIG_DFL);
      ListedTemporary listed;
      listed.List(Listed());
      ::raise(signal);
      return QByteArray("lived on");
    });
    EXPECT_EQ(run.failed, EndedBy(signal)) << strsignal(signal);
    EXPECT_FALSE(QFile::exists(temporary)) << strsignal(signal);
  }
}

volatile sig_atomic_t ownHandlerRan = 0;

void OwnHandler(int) { ownHandlerRan = 1; }

TEST_F(ProcessSignals, AHandlerThatWasThereRunsAfterTheCleanUp) {
  const testing::ChildRun run = testing::RunInChild([&] {
    ::signal(SIGTERM, OwnHandler);
    ListedTemporary listed;
    listed.List(Listed());
    ::raise(SIGTERM);
    return QByteArray(ownHandlerRan ? "own handler ran" : "own handler never ran");
  });
  EXPECT_EQ(run.failed, "");
  EXPECT_EQ(run.output.toStdString(), "own handler ran");
  EXPECT_FALSE(QFile::exists(temporary));
}

// nohup: the signal comes, the process goes on, and so must the file it is
// still writing.
TEST_F(ProcessSignals, ASignalTheParentIgnoredStaysIgnored) {
  const testing::ChildRun run = testing::RunInChild([&] {
    ::signal(SIGHUP, SIG_IGN);
    ListedTemporary listed;
    listed.List(Listed());
    struct sigaction now {};
    ::sigaction(SIGHUP, nullptr, &now);
    if (now.sa_handler != SIG_IGN) return QByteArray("a handler was installed");
    ::raise(SIGHUP);
    return QByteArray("went on");
  });
  EXPECT_EQ(run.failed, "");
  EXPECT_EQ(run.output.toStdString(), "went on");
  EXPECT_TRUE(QFile::exists(temporary)) << "the file of a process that goes on";
}

}  // namespace
}  // namespace bootpane
