// The order in which a replacement reaches the disk: its data synced before
// any name points at it (or a power cut could leave an empty file where the
// old one stood), the folder synced after the name. A power cut cannot be
// had in a test, so the system calls are recorded as they are made: this
// program defines fdatasync, fsync, linkat and rename itself, which the
// linker prefers to the C library's for every call in it, and each passes
// the call on to the C library's own. sync_file_range is recorded the same
// way, with the range it starts and how long the file was then.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>
#include <cstdio>
#include <string>
#include <vector>

#include "system/linux/file_io.h"
#include "qt/paths.h"
#include "tests/support/child_process.h"
#include "tests/support/system_faults.h"
#include "tests/support/test_files.h"

namespace {

bool recording = false;
std::vector<std::string> calls;

struct Writeback {
  off64_t from, to;  // the range the disk was started on
  off64_t written;   // the file's length at that moment
};
std::vector<Writeback> writebacks;

void Record(const char* call) {
  if (recording) calls.emplace_back(call);
}

template <typename Function>
Function Real(const char* name) {
  return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" int fdatasync(int fd) {
  Record("fdatasync");
  static const auto real = Real<int (*)(int)>("fdatasync");
  return real(fd);
}

extern "C" int fsync(int fd) {
  Record("fsync");
  static const auto real = Real<int (*)(int)>("fsync");
  return real(fd);
}

extern "C" int linkat(int fromFolder, const char* from, int toFolder, const char* to, int flags) {
  Record("linkat");
  static const auto real = Real<int (*)(int, const char*, int, const char*, int)>("linkat");
  return real(fromFolder, from, toFolder, to, flags);
}

extern "C" int sync_file_range(int fd, off64_t offset, off64_t count, unsigned int flags) {
  struct stat file {};
  ::fstat(fd, &file);
  writebacks.push_back({offset, offset + count, file.st_size});
  static const auto real = Real<int (*)(int, off64_t, off64_t, unsigned int)>("sync_file_range");
  return real(fd, offset, count, flags);
}

extern "C" int rename(const char* from, const char* to) noexcept {
  Record("rename");
  static const auto real = Real<int (*)(const char*, const char*)>("rename");
  return real(from, to);
}

namespace bootpane {
namespace {

// The calls one committed replacement of `name` makes.
std::vector<std::string> CallsOfReplacing(const QString& name) {
  LinuxFileSystem files;
  const std::unique_ptr<ReplacementFile> file = files.CreateReplacement(ToPath(name));
  const std::uint8_t bytes[] = {1, 2, 3};
  file->Write(bytes, sizeof bytes);
  calls.clear();
  recording = true;
  file->Commit();
  recording = false;
  return calls;
}

std::string Show(const std::vector<std::string>& calls) {
  std::string text;
  for (const std::string& call : calls) text += call + ' ';
  return text;
}

struct OrderCase {
  const char* name;
  bool exists;                      // the target is there before
  std::vector<std::string> expect;  // the calls of the commit, in order
};

const OrderCase kCases[] = {
    {"a new file", false, {"fdatasync", "linkat", "fsync"}},
    {"a file replaced", true, {"fdatasync", "linkat", "rename", "fsync"}},
};

TEST(SyncOrder, TheDataIsSyncedBeforeItIsNamedAndTheFolderAfter) {
  for (const OrderCase& c : kCases) {
    QTemporaryDir dir;
    const QString target = dir.filePath("StartUpRes.dll");
    if (c.exists) testing::WriteBytes(target, QByteArray("old"));
    EXPECT_EQ(Show(CallsOfReplacing(target)), Show(c.expect)) << c.name;
  }
}

// A large file has the disk started on what it already holds as it is
// written, in steps of 2 MiB or more that end on 64 KiB boundaries, so that
// Commit's flush waits only for its tail; a small one is left to the flush.
TEST(SyncOrder, ALargeFileIsStartedOnTheDiskAsItIsWritten) {
  struct SizeCase {
    std::size_t buffer, buffers;
    bool started;
  };
  for (const SizeCase c : {SizeCase{256 << 10, 7, false}, SizeCase{256 << 10, 40, true}, SizeCase{100'003, 90, true}}) {
    SCOPED_TRACE(std::to_string(c.buffers) + " buffers of " + std::to_string(c.buffer) + " bytes");
    QTemporaryDir dir;
    LinuxFileSystem files;
    const std::unique_ptr<ReplacementFile> file = files.CreateReplacement(ToPath(dir.filePath("StartUpRes.dll")));
    const std::vector<std::uint8_t> bytes(c.buffer, 0x5A);
    writebacks.clear();
    for (std::size_t i = 0; i < c.buffers; ++i) file->Write(bytes.data(), bytes.size());
    const off64_t total = off64_t(c.buffer * c.buffers);
    EXPECT_EQ(!writebacks.empty(), c.started);
    off64_t next = 0;
    for (const Writeback& w : writebacks) {
      EXPECT_EQ(w.from, next) << "one range after the other, from the start";
      EXPECT_GE(w.to - w.from, 2 << 20);
      EXPECT_EQ(w.to % (64 << 10), 0);
      EXPECT_LE(w.to, w.written) << "only bytes the file holds";
      next = w.to;
    }
    if (c.started) {
      EXPECT_GT(next, total - (2 << 20) - (64 << 10)) << "all but the tail";
    }
    file->Commit();
  }
}

// With the folder flushes deferred, as the unpack does for its eight slot
// files: each file's data is still synced before its name, and the folder
// once, at the end.
TEST(SyncOrder, DeferredFolderFlushesStillSyncEachFileBeforeItsName) {
  QTemporaryDir dir;
  LinuxFileSystem files;
  calls.clear();
  recording = true;
  {
    DeferredFolderFlushes deferred(files);
    for (const char* name : {"1.bmp", "2.bmp"}) {
      const std::unique_ptr<ReplacementFile> file = files.CreateReplacement(ToPath(dir.filePath(name)));
      const std::uint8_t bytes[] = {1, 2, 3};
      file->Write(bytes, sizeof bytes);
      file->Commit();
    }
    deferred.Finish();
  }
  recording = false;
  EXPECT_EQ(Show(calls), "fdatasync linkat fdatasync linkat fsync ");
}

// Where unnamed files cannot be made, the file is written under a hidden
// name and renamed over the target: synced first all the same.
TEST(SyncOrder, ANamedTemporaryIsSyncedBeforeItIsRenamed) {
  QTemporaryDir dir;
  const QString target = dir.filePath("StartUpRes.dll");
  testing::WriteBytes(target, QByteArray("old"));
  const testing::ChildRun run = testing::RunInChild([&] {
    if (!testing::RefuseUnnamedFiles()) return QByteArray("no seccomp filter here");
    return QByteArray::fromStdString(Show(CallsOfReplacing(target)));
  });
  EXPECT_EQ(run.failed.toStdString(), "");
  EXPECT_EQ(run.output.toStdString(), "fdatasync rename fsync ");
}

}  // namespace
}  // namespace bootpane
