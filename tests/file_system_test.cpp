// The system's file system as the commands use it: a replacement reaches its
// target only on Commit, with the old file's mode, and leaves nothing behind
// otherwise; refusals carry the program's texts.
#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <iterator>
#include <functional>
#include <string_view>
#include <thread>
#include <vector>

#include "core/error.h"
#include "core/files/byte_stream.h"
#include "system/linux/file_io.h"
#include "qt/paths.h"
#include "tests/support/child_process.h"
#include "tests/support/system_faults.h"
#include "tests/support/test_files.h"

namespace bootpane {
namespace {

using testing::ReadBytes;
using testing::WriteBytes;

int OpenDescriptors() { return int(std::distance(std::filesystem::directory_iterator("/proc/self/fd"), {})); }

class LinuxFileSystemTest : public ::testing::Test {
 protected:
  QString File(const QString& name) const { return dir.filePath(name); }
  QStringList Names() const {
    return QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
  }
  void Replace(const QString& name, const QByteArray& bytes, bool commit) {
    const std::unique_ptr<ReplacementFile> file = files.CreateReplacement(ToPath(File(name)));
    file->Write(reinterpret_cast<const std::uint8_t*>(bytes.constData()), std::size_t(bytes.size()));
    if (commit) file->Commit();
  }
  // What is amiss once eight files are replaced under deferred folder flushes,
  // as in an unpack, or "": each file replaced is let go of on a thread of its
  // own, and by the time the flushes are finished none may be held any more.
  std::string ProblemsOfReplacingEightDeferred() {
    std::string problems;
    for (int i = 1; i <= 8; ++i) WriteBytes(File(QString::number(i) + ".bmp"), "old");
    const int before = OpenDescriptors();
    DeferredFolderFlushes deferred(files);
    for (int i = 1; i <= 8; ++i) Replace(QString::number(i) + ".bmp", "new " + QByteArray::number(i), true);
    deferred.Finish();
    if (OpenDescriptors() != before) problems += "descriptors are left open; ";
    for (int i = 1; i <= 8; ++i) {
      if (ReadBytes(File(QString::number(i) + ".bmp")) != "new " + QByteArray::number(i)) {
        problems += "file " + std::to_string(i) + " is not new; ";
      }
    }
    if (Names().size() != 8) problems += "a temporary file is left; ";
    return problems;
  }

  QTemporaryDir dir;
  LinuxFileSystem files;
};

TEST_F(LinuxFileSystemTest, AReplacementReachesItsTargetOnlyOnCommitWithTheOldMode) {
  WriteBytes(File("a.bmp"), QByteArray("old"));
  ASSERT_EQ(::chmod(QFile::encodeName(File("a.bmp")).constData(), 0640), 0);

  Replace("a.bmp", "dropped", false);
  EXPECT_EQ(ReadBytes(File("a.bmp")), "old");
  EXPECT_EQ(Names(), QStringList{"a.bmp"}) << "no temporary file is left";

  Replace("a.bmp", "new", true);
  EXPECT_EQ(ReadBytes(File("a.bmp")), "new");
  EXPECT_EQ(Names(), QStringList{"a.bmp"});
  struct stat st;
  ASSERT_EQ(::stat(QFile::encodeName(File("a.bmp")).constData(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);

  Replace("b.bmp", "fresh", true);
  EXPECT_EQ(ReadBytes(File("b.bmp")), "fresh");
}

TEST_F(LinuxFileSystemTest, FilesReplacedWhileFolderFlushesWaitAreAllLetGoOf) {
  EXPECT_EQ(ProblemsOfReplacingEightDeferred(), "");
  EXPECT_EQ(ProblemsOfReplacingEightDeferred(), "") << "a second run";
  const testing::ChildRun named = testing::RunInChild([&] {
    if (!testing::RefuseUnnamedFiles()) return QByteArray("no seccomp filter here");
    return QByteArray::fromStdString(ProblemsOfReplacingEightDeferred());
  });
  EXPECT_EQ(named.failed.toStdString(), "");
  EXPECT_EQ(named.output.toStdString(), "") << "with named temporaries";

  // A commit that fails once the file it replaces is held lets go of it too:
  // here the target became a folder, which no file can be renamed over.
  WriteBytes(File("a.bmp"), "old");
  const int before = OpenDescriptors();
  DeferredFolderFlushes deferred(files);
  {
    const std::unique_ptr<ReplacementFile> file = files.CreateReplacement(ToPath(File("a.bmp")));
    ASSERT_TRUE(QFile::remove(File("a.bmp")) && QDir(dir.path()).mkdir("a.bmp"));
    EXPECT_THROW(file->Commit(), IoError);
  }
  deferred.Finish();
  EXPECT_EQ(OpenDescriptors(), before);
}

// The threads of this process, each with the signals it holds (SigBlk).
std::map<std::string, std::uint64_t> ThreadsAndHeldSignals() {
  std::map<std::string, std::uint64_t> threads;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::ifstream status(task.path() / "status");
    for (std::string line; std::getline(status, line);) {
      if (line.rfind("SigBlk:", 0) == 0) threads[task.path().filename()] = std::stoull(line.substr(7), nullptr, 16);
    }
  }
  return threads;
}

// The thread that lets go of replaced files is born with the signals that
// remove named temporaries held, as every thread a command starts: the
// clean-up must run on the command's own thread, never beside it while it
// lists a temporary.
TEST_F(LinuxFileSystemTest, TheThreadThatLetsGoOfFilesHoldsTheCleanUpSignals) {
  WriteBytes(File("a.bmp"), "old");
  // A thread started and joined first: a runtime that starts a thread of its
  // own beside the first one (ThreadSanitizer does) has it among these.
  std::thread([] {}).join();
  const std::map<std::string, std::uint64_t> before = ThreadsAndHeldSignals();
  const int descriptors = OpenDescriptors();
  DeferredFolderFlushes deferred(files);
  Replace("a.bmp", "new", true);
  // Until it has run, a new thread holds every signal: waited for until it
  // let go of the file, all but the folder held for its flush.
  for (int waited = 0; OpenDescriptors() > descriptors + 1 && waited < 5000; ++waited) ::usleep(1000);
  int started = 0;
  for (const auto& [thread, held] : ThreadsAndHeldSignals()) {
    if (before.count(thread)) continue;
    ++started;
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) EXPECT_TRUE(held >> (signal - 1) & 1) << "signal " << signal;
  }
  EXPECT_EQ(started, 1);
  deferred.Finish();
}

TEST_F(LinuxFileSystemTest, FilesFoldersAndMissingNames) {
  WriteBytes(File("file"), QByteArray("x"));
  ASSERT_TRUE(QDir(dir.path()).mkdir("folder"));
  EXPECT_TRUE(files.Exists(ToPath(File("file"))));
  EXPECT_FALSE(files.Exists(ToPath(File("folder"))));
  EXPECT_FALSE(files.Exists(ToPath(File("missing"))));

  const struct {
    const char* name;
    const char* text;
  } refusals[] = {{"missing", "File not found"}, {"folder", "File access denied"}, {"file/below", "Invalid filename"}};
  for (const auto& c : refusals) {
    try {
      (void)files.OpenForReading(ToPath(File(c.name)));
      ADD_FAILURE() << c.name << " opened";
    } catch (const IoError& e) {
      EXPECT_EQ(std::string(e.what()), c.text) << c.name;
    }
  }
  EXPECT_THROW((void)files.CreateReplacement(ToPath(File("folder"))), IoError);

  EXPECT_TRUE(files.Delete(ToPath(File("file"))));
  EXPECT_FALSE(files.Delete(ToPath(File("file"))));
  EXPECT_EQ(Names(), QStringList{"folder"});
}

// --- Names are bytes ---------------------------------------------------------

QByteArray Bytes(const char* text) { return QByteArray(text); }
// UTF-16 code units as they stand, lone surrogates and all.
QString Units(std::u16string_view units) { return QString::fromUtf16(units.data(), qsizetype(units.size())); }

TEST(FileNames, EveryByteStringComesBackExactly) {
  const QByteArray names[] = {
      Bytes("StartUpRes.dll"),
      Bytes("\u5b8b\u4f53/\u542f\u52a8.bmp"),  // UTF-8
      Bytes("\xcb\xce\xcc\xe5.bmp"),           // GBK, as Windows archives carry it
      Bytes("o\xc6\xf4.dll"),
      Bytes("\xef\xbf\xbd.bmp"),           // U+FFFD itself, as a real name may hold it
      Bytes("\xed\xb2\x80"),               // an encoded surrogate: not UTF-8
      Bytes("\xc0\xaf"),                   // an overlong '/'
      Bytes("cut\xe5\xae"),                // a sequence cut short
      Bytes("\xf4\x90\x80\x80"),           // past U+10FFFF
      Bytes("\xf0\x9f\x98\x80 \xff\x80"),  // a character outside the BMP, then stray bytes
      Bytes("a\xef\xbb\xbf.bmp"),          // U+FEFF, which Qt's decoders drop as a byte-order mark
      Bytes("\xef\xbb\xbf\xef\xbb\xbf"),   // and twice, at the start
  };
  for (const QByteArray& name : names) {
    EXPECT_EQ(FileNameToBytes(FileNameFromBytes(name)), name) << name.toHex().toStdString();
    EXPECT_EQ(FromPath(ToPath(FileNameFromBytes(name))), FileNameFromBytes(name));
  }
  // Text stays text; each stray byte is the surrogate U+DC80 + byte.
  EXPECT_EQ(FileNameFromBytes(Bytes("\u5b8b\u4f53.bmp")), QString::fromUtf8("\u5b8b\u4f53.bmp"));
  EXPECT_EQ(FileNameFromBytes(Bytes("o\xc6\xf4")), Units(u"o\xdcc6\xdcf4"));
  EXPECT_EQ(FileNameFromBytes(Bytes("\xef\xbf\xbd")), Units(u"\xdcef\xdcbf\xdcbd"));
  EXPECT_EQ(FileNameFromBytes(Bytes("\xef\xbb\xbf"
                                    "a")),
            QString(QChar(0xFEFF)) + u'a');
}

TEST(FileNames, AStringNoBytesGiveIsRefused) {
  const QString refused[] = {
      QString::fromUtf8("o\xc6\xf4.dll"),  // Qt's decoding: U+FFFD where the bytes were lost
      Units(u"lone \xd800 high"),
      Units(u"lone \xdc41 low"),  // below the escaped bytes
      Units(std::u16string_view(u"nul\0inside", 10)),
  };
  for (const QString& name : refused) {
    try {
      (void)FileNameToBytes(name);
      ADD_FAILURE() << name.toStdString() << " was turned into bytes";
    } catch (const IoError& e) {
      EXPECT_EQ(e.code(), kIoInvalidFilename);
      EXPECT_EQ(std::string(e.what()), "Invalid filename");
    }
  }
}

TEST_F(LinuxFileSystemTest, ANameInAnyEncodingIsFoundAndWrittenUnderItsOwnBytes) {
  const QByteArray folder = QFile::encodeName(dir.path());
  const QByteArray gbk = folder + "/\xcb\xce\xcc\xe5.bmp";
  const int fd = ::open(gbk.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::write(fd, "old", 3), 3);
  ::close(fd);

  const QString name = FileNameFromBytes(gbk);
  EXPECT_TRUE(files.Exists(ToPath(name)));
  std::uint8_t buffer[8];
  EXPECT_EQ(files.OpenForReading(ToPath(name))->ReadSome(buffer, sizeof buffer), 3u);
  const std::unique_ptr<ReplacementFile> file =
      files.CreateReplacement(ToPath(FileNameFromBytes(folder + "/o\xc6\xf4.dll")));
  file->Write(buffer, 3);
  file->Commit();
  struct stat st;
  EXPECT_EQ(::stat((folder + "/o\xc6\xf4.dll").constData(), &st), 0) << "written under exactly the bytes given";
  EXPECT_EQ(st.st_size, 3);
}

// --- Only a regular file is a file ----------------------------------------

struct SpecialFile {
  const char* name;
  std::function<bool(const QByteArray&)> make;  // false where this machine cannot
};

std::vector<SpecialFile> SpecialFiles() {
  // clang-format off
  return {
      {"a FIFO", [](const QByteArray& path) { return ::mkfifo(path.constData(), 0666) == 0; }},
      {"a socket",
       [](const QByteArray& path) {
         sockaddr_un address{};
         address.sun_family = AF_UNIX;
         if (std::size_t(path.size()) >= sizeof address.sun_path) return false;
         std::memcpy(address.sun_path, path.constData(), std::size_t(path.size()));
         const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
         const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
         ::close(fd);
         return bound;
       }},
      // The system's null device, made here: as root, a replacement in its
      // place would put a regular file where the device was.
      {"a null device",
       [](const QByteArray& path) { return ::mknod(path.constData(), S_IFCHR | 0666, makedev(1, 3)) == 0; }},
  };
  // clang-format on
}

TEST_F(LinuxFileSystemTest, DevicesFifosAndSocketsAreRefusedAtOnceAndLeftAsTheyAre) {
  // Run in a child with an alarm: a FIFO that blocks would hang the test.
  const testing::ChildRun run = testing::RunInChild([this] {
    ::alarm(10);
    QByteArray report;
    for (const SpecialFile& special : SpecialFiles()) {
      const QString path = File(special.name);
      const QByteArray bytes = QFile::encodeName(path);
      if (!special.make(bytes)) continue;
      struct stat before;
      ::lstat(bytes.constData(), &before);
      for (const bool writing : {false, true}) {
        try {
          if (writing)
            (void)files.CreateReplacement(ToPath(path));
          else
            (void)files.OpenForReading(ToPath(path));
          report += QByteArray(special.name) + (writing ? " replaced; " : " opened; ");
        } catch (const IoError& e) {
          if (std::string(e.what()) != "File access denied") {
            report += QByteArray(special.name) + ": " + e.what() + "; ";
          }
        }
      }
      // An unpack removes the slot file of an entry without a picture; a
      // FIFO, socket or device standing under that name is no slot file.
      if (files.Delete(ToPath(path))) report += QByteArray(special.name) + " deleted; ";
      struct stat after;
      if (::lstat(bytes.constData(), &after) != 0 || (after.st_mode & S_IFMT) != (before.st_mode & S_IFMT)) {
        report += QByteArray(special.name) + " is gone; ";
      }
    }
    for (const char* device : {"/dev/zero", "/dev/null", "/dev/urandom"}) {
      try {
        (void)files.OpenForReading(device);
        report += QByteArray(device) + " opened; ";
      } catch (const IoError& e) {
        if (std::string(e.what()) != "File access denied") report += QByteArray(device) + ": " + e.what() + "; ";
      }
    }
    return report;
  });
  EXPECT_EQ(run.failed.toStdString(), "");
  EXPECT_EQ(run.output.toStdString(), "");
  EXPECT_EQ(Names().size(), 0) << "no temporary file beside them: " << Names().join(' ').toStdString();
}

TEST_F(LinuxFileSystemTest, ALinkIsFollowedAndItsTargetReplaced) {
  ASSERT_TRUE(QDir(dir.path()).mkpath("real/deeper"));
  WriteBytes(File("real/deeper/target.dll"), QByteArray("old"));
  // clang-format off
  const struct {
    const char* link;
    const char* pointsTo;
  } links[] = {
      {"relative.dll", "real/deeper/target.dll"},
      {"real/chain.dll", "../absolute.dll"},  // a link to a link, relative to its own folder
      {"absolute.dll", nullptr},              // nullptr: the target's full path
  };
  // clang-format on
  for (const auto& link : links) {
    const QByteArray to = link.pointsTo ? QByteArray(link.pointsTo) : QFile::encodeName(File("real/deeper/target.dll"));
    ASSERT_EQ(::symlink(to.constData(), QFile::encodeName(File(link.link)).constData()), 0);
  }
  for (const auto& link : links) {
    Replace(link.link, QByteArray("through ") + link.link, true);
    EXPECT_EQ(ReadBytes(File("real/deeper/target.dll")), QByteArray("through ") + link.link);
    EXPECT_TRUE(QFileInfo(File(link.link)).isSymLink()) << link.link << " is still a link";
  }
  EXPECT_EQ(QDir(File("real/deeper")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            QStringList{"target.dll"});

  // A link to nothing yet: the file it names is made.
  ASSERT_EQ(::symlink("real/new.dll", QFile::encodeName(File("dangling.dll")).constData()), 0);
  Replace("dangling.dll", "new", true);
  EXPECT_EQ(ReadBytes(File("real/new.dll")), "new");
  EXPECT_TRUE(QFileInfo(File("dangling.dll")).isSymLink());
}

// A file that must be new (--no-clobber) is refused where one stands, and
// where one appears between its making and its commit, the newcomer is kept:
// with unnamed files and with hidden names alike.
TEST_F(LinuxFileSystemTest, ANewFileNeverReplacesOneThatAppeared) {
  WriteBytes(File("there.dll"), QByteArray("theirs"));
  EXPECT_THROW(files.CreateNew(ToPath(File("there.dll"))), IoError);
  const auto overtaken = [&](const QString& name) -> QByteArray {
    const std::unique_ptr<ReplacementFile> file = files.CreateNew(ToPath(File(name)));
    file->Write(reinterpret_cast<const std::uint8_t*>("ours"), 4);
    WriteBytes(File(name), QByteArray("theirs"));
    try {
      file->Commit();
    } catch (const IoError& e) {
      return e.what();
    }
    return "replaced it";
  };
  EXPECT_EQ(overtaken("unnamed.dll").toStdString(), "I/O error 17");
  const testing::ChildRun run = testing::RunInChild([&] {
    if (!testing::RefuseUnnamedFiles()) return QByteArray("no seccomp filter here");
    return overtaken("named.dll");
  });
  EXPECT_EQ(run.failed.toStdString(), "");
  EXPECT_EQ(run.output.toStdString(), "I/O error 17");
  for (const char* name : {"there.dll", "unnamed.dll", "named.dll"}) EXPECT_EQ(ReadBytes(File(name)), "theirs") << name;
  EXPECT_EQ(Names().size(), 3) << Names().join(' ').toStdString();
}

// Where the file system cannot make unnamed files and its rename cannot be
// told not to replace, a file that must be new is still made, and one that
// appeared meanwhile is still kept.
TEST_F(LinuxFileSystemTest, ANewFileIsMadeWhereRenamesCannotRefuseToReplace) {
  const testing::ChildRun run = testing::RunInChild([&] {
    if (!testing::RefuseUnnamedFiles() || !testing::RefuseRenamesThatMustNotReplace()) {
      return QByteArray("no seccomp filter here");
    }
    QByteArray outcome;
    for (const char* name : {"fresh.dll", "overtaken.dll"}) {
      try {
        const std::unique_ptr<ReplacementFile> file = files.CreateNew(ToPath(File(name)));
        file->Write(reinterpret_cast<const std::uint8_t*>("ours"), 4);
        if (std::string_view(name) == "overtaken.dll") WriteBytes(File(name), QByteArray("theirs"));
        file->Commit();
        outcome += QByteArray(name) + ": made; ";
      } catch (const IoError& e) {
        outcome += QByteArray(name) + ": " + e.what() + "; ";
      }
    }
    return outcome;
  });
  EXPECT_EQ(run.failed.toStdString(), "");
  EXPECT_EQ(run.output.toStdString(), "fresh.dll: made; overtaken.dll: I/O error 17; ");
  EXPECT_EQ(ReadBytes(File("fresh.dll")), "ours");
  EXPECT_EQ(ReadBytes(File("overtaken.dll")), "theirs");
  EXPECT_EQ(Names().size(), 2) << Names().join(' ').toStdString();
}

// Standard input spooled where unnamed files cannot be made leaves no file
// in the temporary folder, while it is read or after; it reads back whole.
TEST_F(LinuxFileSystemTest, StandardInputSpooledWithoutUnnamedFilesLeavesNoFile) {
  ASSERT_TRUE(QDir(dir.path()).mkdir("tmp"));
  const QString folder = File("tmp");
  const testing::ChildRun run = testing::RunInChild([&] {
    if (!testing::RefuseUnnamedFiles()) return QByteArray("no seccomp filter here");
    ::setenv("TMPDIR", QFile::encodeName(folder).constData(), 1);
    std::vector<std::uint8_t> bytes(3 * 100000);
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = std::uint8_t(i * 7 + i / 256);
    MemorySource source(bytes);
    QByteArray problems;
    try {
      std::unique_ptr<RandomAccessFile> spooled = SpoolToTemporaryFile(source);
      if (!QDir(folder).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)) {
        problems += "a file is in the temporary folder while the spool is open; ";
      }
      std::vector<std::uint8_t> back(bytes.size());
      if (spooled->Size() != bytes.size() || spooled->ReadAt(0, back.data(), back.size()) != back.size() ||
          back != bytes) {
        problems += "the spool does not read back whole; ";
      }
    } catch (const IoError& e) {
      problems += QByteArray(e.what()) + "; ";
    }
    return problems;
  });
  EXPECT_EQ(run.failed.toStdString(), "");
  EXPECT_EQ(run.output.toStdString(), "");
  const QStringList left = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
  EXPECT_EQ(left.join(' ').toStdString(), "") << "left in the temporary folder";
}

// Any name the folder can hold can be replaced and made: the hidden name
// beside it, used to replace a file that exists and wherever unnamed files
// cannot be made, stays within the file system's 255 bytes.
TEST_F(LinuxFileSystemTest, TheLongestNameCanBeReplacedAndMade) {
  const QString name = QString(251, u'n') + QStringLiteral(".bmp");  // 255 bytes
  WriteBytes(File(name), QByteArray("old"));
  Replace(name, "new", true);
  EXPECT_EQ(ReadBytes(File(name)), "new");
  const QString fresh = QString(251, u'f') + QStringLiteral(".bmp");
  const testing::ChildRun run = testing::RunInChild([&] {
    if (!testing::RefuseUnnamedFiles()) return QByteArray("no seccomp filter here");
    try {
      Replace(name, "named", true);
      Replace(fresh, "fresh", true);
    } catch (const IoError& e) {
      return QByteArray(e.what());
    }
    return QByteArray();
  });
  EXPECT_EQ(run.failed.toStdString(), "");
  EXPECT_EQ(run.output.toStdString(), "");
  EXPECT_EQ(ReadBytes(File(name)), "named");
  EXPECT_EQ(ReadBytes(File(fresh)), "fresh");
  EXPECT_EQ(Names().size(), 2) << Names().join(' ').toStdString();
}

// A link another user put in a folder others may write is not followed,
// as fs.protected_symlinks has it: root's unpack into /tmp must not replace
// whatever file a planted 1.bmp points at.
TEST_F(LinuxFileSystemTest, ALinkAnotherUserPlantedInASharedFolderIsNotFollowed) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can make a link of another user's";
  constexpr uid_t kNobody = 65534;
  const struct {
    const char* name;
    mode_t folderMode;
    uid_t folderOwner, linkOwner;
    bool followed;
  } cases[] = {
      {"sticky, writable by all, another's link", 01777, 0, kNobody, false},
      {"writable by the group, another's link", 0775, 0, kNobody, false},
      {"writable by all, another's link", 0777, 0, kNobody, false},
      {"sticky, writable by all, the follower's link", 01777, 0, 0, true},
      {"sticky, writable by all, the folder owner's link", 01777, kNobody, kNobody, true},
      {"only its owner may write, another's link", 0755, 0, kNobody, true},
  };
  WriteBytes(File("target.dll"), QByteArray("old"));
  const QByteArray target = QFile::encodeName(File("target.dll"));
  for (const auto& c : cases) {
    ASSERT_TRUE(QDir(dir.path()).mkdir("shared")) << c.name;
    const QByteArray folder = QFile::encodeName(File("shared"));
    const QByteArray link = folder + "/1.bmp";
    ASSERT_EQ(::chown(folder.constData(), c.folderOwner, 0), 0);
    ASSERT_EQ(::chmod(folder.constData(), c.folderMode), 0);
    ASSERT_EQ(::symlink(target.constData(), link.constData()), 0);
    ASSERT_EQ(::lchown(link.constData(), c.linkOwner, c.linkOwner), 0);
    try {
      Replace("shared/1.bmp", c.name, true);
      EXPECT_TRUE(c.followed) << c.name << ": followed";
      EXPECT_EQ(ReadBytes(File("target.dll")), c.name);
    } catch (const IoError& e) {
      EXPECT_FALSE(c.followed) << c.name << ": " << e.what();
      EXPECT_EQ(std::string(e.what()), "File access denied") << c.name;
      EXPECT_NE(ReadBytes(File("target.dll")), c.name);
    }
    EXPECT_TRUE(QFileInfo(File("shared/1.bmp")).isSymLink()) << c.name;
    ASSERT_TRUE(QDir(File("shared")).removeRecursively()) << c.name;
  }
}

TEST_F(LinuxFileSystemTest, AReplacementKeepsTheOwnerGroupAndModeItMaySet) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can give a file to another user";
  constexpr uid_t kNobody = 65534;
  const struct {
    mode_t mode;
    uid_t owner;
    gid_t group;
  } files_[] = {{0600, 0, 0},
                {0640, kNobody, kNobody},
                {0604, kNobody, 0},
                {0755, 0, kNobody},
                // set-user-ID, set-group-ID and sticky bits are kept with the others
                {04755, kNobody, 0},
                {02750, 0, kNobody},
                {01644, 0, 0},
                {07711, kNobody, kNobody}};
  for (const auto& f : files_) {
    WriteBytes(File("a.bmp"), QByteArray("old"));
    const QByteArray path = QFile::encodeName(File("a.bmp"));
    ASSERT_EQ(::chown(path.constData(), f.owner, f.group), 0);
    ASSERT_EQ(::chmod(path.constData(), f.mode), 0);
    Replace("a.bmp", "new", true);
    struct stat st;
    ASSERT_EQ(::stat(path.constData(), &st), 0);
    EXPECT_EQ(ReadBytes(File("a.bmp")), "new");
    EXPECT_EQ(st.st_mode & 07777, f.mode);
    EXPECT_EQ(st.st_uid, f.owner);
    EXPECT_EQ(st.st_gid, f.group);
    ASSERT_TRUE(QFile::remove(File("a.bmp")));
  }
}

}  // namespace
}  // namespace bootpane
