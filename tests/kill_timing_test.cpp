// Commands cut off by a signal at several moments of a long pack and unpack
// (eight 4096 x 4096 pictures), run as the real bootpane-cli: afterwards the
// folder holds no temporary file, and every file the command was replacing
// is whole, either as it was before or as the finished command writes it.
//
// Unnamed temporaries leave nothing whatever the signal, SIGKILL included.
// Where the file system cannot make them (arranged here with a seccomp
// filter), the named temporaries are removed on SIGINT, SIGTERM and SIGHUP;
// SIGKILL cannot be caught, so it is not asked of them.
#include <fcntl.h>
#include <signal.h>
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cerrno>
#include <cstdint>
#include <map>
#include <vector>

#include "tests/support/system_faults.h"
#include "tests/support/test_files.h"

namespace bootpane {
namespace {

constexpr int kSide = 4096;
constexpr int kSlots = 8;

enum class Temporaries { kUnnamed, kNamed };

struct CliRun {
  bool killed = false;  // ended by the signal, not by finishing first
  int exitCode = -1;
};

// The system calls that write and whose results count what they wrote, the
// ones /proc/PID/io's wchar counts for files.
bool IsWrite(std::uint64_t call) {
  return call == SYS_write || call == SYS_pwrite64 || call == SYS_writev || call == SYS_pwritev;
}

// Runs the traced child, every thread of it, until it has written
// `afterBytes`, stopped at each system call, and sends `signal` while the
// thread whose write reached them is stopped right after it: the cut falls at
// that moment of its work whatever the machine's load. Polling its written
// bytes instead let a busy machine deschedule the test long enough for the
// command to finish first. Then lets it run to its end, passing on every
// signal, and gives how it ended in `status`. False when the child ended
// before the cut.
bool CutAfterBytes(pid_t child, int signal, qint64 afterBytes, int& status) {
  if (::waitpid(child, &status, 0) != child || !WIFSTOPPED(status)) return false;  // its own SIGSTOP
  ::ptrace(PTRACE_SETOPTIONS, child, nullptr, PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL | PTRACE_O_TRACECLONE);
  qint64 written = 0;
  std::map<pid_t, bool> writing;  // each thread, and whether the call it is in writes
  writing[child] = false;
  bool cut = false;
  pid_t stopped = child;  // the thread to resume, or 0
  int pass = 0;           // the signal to pass on when it goes on
  for (;;) {
    if (stopped != 0) {
      ::ptrace(cut ? PTRACE_CONT : PTRACE_SYSCALL, stopped, nullptr, reinterpret_cast<void*>(std::intptr_t(pass)));
    }
    pass = 0;
    stopped = ::waitpid(-1, &status, __WALL);
    if (stopped < 0) return cut;
    if (!WIFSTOPPED(status)) {  // a thread, or the whole command, ended
      if (stopped == child) return cut;
      writing.erase(stopped);
      stopped = 0;
      continue;
    }
    const int stop = WSTOPSIG(status);
    if (!writing.contains(stopped)) {  // a new thread: its first stop is a SIGSTOP of the tracing's own
      writing[stopped] = false;
      if (stop == SIGSTOP) continue;
    }
    if (stop != (SIGTRAP | 0x80)) {
      // A signal of its own goes on to it; the SIGTRAPs of its exec and of a new thread do not.
      if (stop != SIGTRAP) pass = stop;
      continue;
    }
    __ptrace_syscall_info call{};
    ::ptrace(PTRACE_GET_SYSCALL_INFO, stopped, reinterpret_cast<void*>(sizeof call), &call);
    if (call.op == PTRACE_SYSCALL_INFO_ENTRY) {
      writing[stopped] = IsWrite(call.entry.nr);
    } else if (call.op == PTRACE_SYSCALL_INFO_EXIT && writing[stopped] && !call.exit.is_error) {
      written += qint64(call.exit.rval);
      if (!cut && written >= afterBytes) {
        ::kill(child, signal);  // pending while the thread is stopped: delivered once it goes on
        cut = true;
      }
    }
  }
}

// bootpane-cli with the default action for the signals under test, whatever
// the test runner left ignored (a background job ignores SIGINT). The signal
// comes once the command has written `afterBytes`: a moment of its work, not
// of the clock, so a machine busier or idler than when the uncut command was
// run moves no cut past the end.
CliRun RunCli(const QStringList& arguments, Temporaries temporaries, int signal, qint64 afterBytes) {
  std::vector<QByteArray> bytes{QByteArray(BOOTPANE_CLI)};
  for (const QString& argument : arguments) bytes.push_back(QFile::encodeName(argument));
  std::vector<char*> argv;
  for (QByteArray& b : bytes) argv.push_back(b.data());
  argv.push_back(nullptr);
  const pid_t child = ::fork();
  if (child < 0) return {};
  if (child == 0) {
    for (const int s : {SIGINT, SIGTERM, SIGHUP}) ::signal(s, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, STDOUT_FILENO);
    ::dup2(null, STDERR_FILENO);
    if (temporaries == Temporaries::kNamed && !testing::RefuseUnnamedFiles()) ::_exit(77);
    if (signal != 0 && (::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0 || ::raise(SIGSTOP) != 0)) ::_exit(78);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  int status = 0;
  if (signal != 0) {
    if (!CutAfterBytes(child, signal, afterBytes, status)) ADD_FAILURE() << "the command ended before the cut";
  } else {
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
  }
  return {WIFSIGNALED(status), WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

QByteArray Hash(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return "missing";
  QCryptographicHash hash(QCryptographicHash::Md5);
  hash.addData(&file);
  return hash.result();
}

QStringList Names(const QString& folder) {
  return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// A 24-bit BMP of kSide x kSide, its rows a pattern shifted per slot, written
// straight out: Qt's writer would take longer than the commands.
void WriteLargeBmp(const QString& path, int slot) {
  const int rowBytes = kSide * 3;
  QByteArray header(54, '\0');
  const auto put = [&](int at, quint32 value, int size) {
    for (int i = 0; i < size; ++i) header[at + i] = char(value >> (8 * i));
  };
  header[0] = 'B', header[1] = 'M';
  put(2, 54 + quint32(rowBytes) * kSide, 4);
  put(10, 54, 4);
  put(14, 40, 4);
  put(18, kSide, 4);
  put(22, kSide, 4);
  put(26, 1, 2);
  put(28, 24, 2);
  QByteArray row(rowBytes, '\0');
  for (int x = 0; x < rowBytes; ++x) row[x] = char(x * 7 + slot * 31);
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(header);
  for (int y = 0; y < kSide; ++y) file.write(row);
}

struct Cut {
  int signal;
  double moment;  // as a share of the bytes the uncut command writes; 1: all written, not yet in place
};

class KillTiming : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder = new QTemporaryDir;
    ASSERT_TRUE(folder->isValid());
    const QString root = folder->path();
    ASSERT_TRUE(QDir(root).mkpath("slots"));
    for (int i = 1; i <= kSlots; ++i) WriteLargeBmp(root + "/slots/" + QString::number(i) + ".bmp", i);

    // The uncut commands: what a finished one writes, and how much.
    ASSERT_TRUE(QDir(root).mkpath("whole"));
    ASSERT_EQ(
        RunCli({"pack", "-o", root + "/whole/StartUpRes.dll", root + "/slots"}, Temporaries::kUnnamed, 0, 0).exitCode,
        0);
    ASSERT_EQ(
        RunCli({"unpack", root + "/whole/StartUpRes.dll", "-C", root + "/whole"}, Temporaries::kUnnamed, 0, 0).exitCode,
        0);
    packed = Hash(root + "/whole/StartUpRes.dll");
    packBytes = QFileInfo(root + "/whole/StartUpRes.dll").size();
    unpackBytes = 0;
    for (int i = 1; i <= kSlots; ++i) {
      const QString slot = root + "/whole/" + QString::number(i) + ".bmp";
      unpacked[i] = Hash(slot);
      unpackBytes += QFileInfo(slot).size();
    }
  }
  static void TearDownTestSuite() {
    delete folder;
    folder = nullptr;
  }

  // Packs over an earlier container, cut off as `cuts` say.
  void CutPacks(const std::vector<Cut>& cuts, Temporaries temporaries) {
    const QString out = folder->path() + "/out";
    for (const Cut& cut : cuts) {
      SCOPED_TRACE("pack, signal " + std::to_string(cut.signal) + " at " + std::to_string(cut.moment));
      QDir(out).removeRecursively();
      ASSERT_TRUE(QDir().mkpath(out));
      testing::WriteBytes(out + "/StartUpRes.dll", QByteArray("an earlier container"));
      const QByteArray earlier = Hash(out + "/StartUpRes.dll");
      const CliRun run = RunCli({"pack", "-o", out + "/StartUpRes.dll", folder->path() + "/slots"}, temporaries,
                                cut.signal, qint64(cut.moment * double(packBytes)));
      ASSERT_NE(run.exitCode, 77) << "no seccomp filter here";
      EXPECT_TRUE(run.killed) << "the command was not ended by the signal: no cut was tested";
      EXPECT_EQ(Names(out).join(u' ').toStdString(), "StartUpRes.dll") << "nothing beside the container";
      const QByteArray now = Hash(out + "/StartUpRes.dll");
      EXPECT_TRUE(now == earlier || now == packed) << "the container is neither the earlier one nor whole";
    }
  }

  // Unpacks over earlier slot files, cut off as `cuts` say.
  void CutUnpacks(const std::vector<Cut>& cuts, Temporaries temporaries) {
    const QString out = folder->path() + "/out";
    QStringList slotNames;
    for (int i = 1; i <= kSlots; ++i) slotNames << QString::number(i) + ".bmp";
    for (const Cut& cut : cuts) {
      SCOPED_TRACE("unpack, signal " + std::to_string(cut.signal) + " at " + std::to_string(cut.moment));
      QDir(out).removeRecursively();
      ASSERT_TRUE(QDir().mkpath(out));
      std::map<int, QByteArray> earlier;
      for (int i = 1; i <= kSlots; ++i) {
        const QString slot = out + "/" + QString::number(i) + ".bmp";
        testing::WriteBytes(slot, QByteArray("an earlier slot file ") + QByteArray::number(i));
        earlier[i] = Hash(slot);
      }
      const CliRun run = RunCli({"unpack", folder->path() + "/whole/StartUpRes.dll", "-C", out}, temporaries,
                                cut.signal, qint64(cut.moment * double(unpackBytes)));
      ASSERT_NE(run.exitCode, 77) << "no seccomp filter here";
      EXPECT_TRUE(run.killed) << "the command was not ended by the signal: no cut was tested";
      EXPECT_EQ(Names(out).join(u' ').toStdString(), slotNames.join(u' ').toStdString())
          << "nothing beside the slot files";
      for (int i = 1; i <= kSlots; ++i) {
        const QByteArray now = Hash(out + "/" + QString::number(i) + ".bmp");
        EXPECT_TRUE(now == earlier[i] || now == unpacked[i])
            << "slot file " << i << " is neither the earlier one nor whole";
      }
    }
  }

  static inline QTemporaryDir* folder = nullptr;
  static inline qint64 packBytes = 0, unpackBytes = 0;
  static inline QByteArray packed;
  static inline std::map<int, QByteArray> unpacked;
};

TEST_F(KillTiming, UnnamedTemporariesLeaveNothingWhateverTheSignal) {
  CutPacks({{SIGINT, 0.2}, {SIGKILL, 0.5}, {SIGTERM, 0.85}, {SIGKILL, 1.0}}, Temporaries::kUnnamed);
  CutUnpacks({{SIGTERM, 0.25}, {SIGKILL, 0.55}, {SIGINT, 0.8}, {SIGKILL, 1.0}}, Temporaries::kUnnamed);
}

TEST_F(KillTiming, NamedTemporariesGoOnTheSignalsThatCanBeCaught) {
  CutPacks({{SIGHUP, 0.5}}, Temporaries::kNamed);
  CutUnpacks({{SIGINT, 0.4}}, Temporaries::kNamed);
}

}  // namespace
}  // namespace bootpane
