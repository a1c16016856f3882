// The fault matrix: what the user sees, and what is left on disk, when the
// file system fails the pack or the unpack at each point where it can.
//
// Every case runs the real command against real files in a fresh folder,
// through the system's file system; the faults the system cannot be made to
// raise at one exact point (a write failing at byte N, a create refused, a
// folder gone at the moment of a create) come from a FaultyFileSystem around it:
//
//   root/input/StartUpRes.dll   the container the unpack reads
//   root/program/1.bmp ... 8.bmp  slot files an earlier unpack left
//   root/slots/*.bmp            the BMPs the pack's slots point at
//   root/output/StartUpRes.dll  a container an earlier pack left
//
// and in a child process of its own, so that a file-size limit, a full
// descriptor table, a mount or a dropped privilege ends with the case. The
// child records the whole folder (every file's bytes, by hash) right before
// the command and right after it, and the text the user would be shown.
// Afterwards every file is byte for byte as it was except those the case
// names, nothing new is left (no temporary file), the busy cursor is back
// and the text is the one the case gives.
#include <fcntl.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sched.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDataStream>
#include <QDir>
#include <QDirIterator>
#include <QMap>
#include <QTemporaryDir>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include "core/error.h"
#include "system/linux/file_io.h"
#include "qt/paths.h"
#include "slots/commands.h"
#include "tests/support/container_bytes.h"
#include "tests/support/child_process.h"
#include "tests/support/fake_window.h"
#include "tests/support/faulty_file_system.h"
#include "system/linux/process_signals.h"
#include "tests/support/system_faults.h"
#include "tests/support/test_files.h"

namespace bootpane {
namespace {

using testing::ContainerBytes;
using testing::FakeWindow;

enum class Command { kUnpack, kPack };

// How a case brings its fault about.
enum class Arrange {
  kNothing,            // no fault: shows that the checks see what a command changes
  kFileSizeLimit,      // RLIMIT_FSIZE at `bytes`, signals as the programs set them: a real write cut short
  kFailingWrite,       // writes to the file named `target` fail at byte `bytes`, with `error`
  kFailingRead,        // reads of the file named `target` fail at byte `bytes`, with `error`
  kRefusedCreate,      // creating the file named `target` fails with `error`
  kRefusedCommit,      // putting the file named `target` in place fails with `error`
  kFullDisk,           // `target` folder on a tmpfs of `bytes` bytes: a real full disk
  kUnwritableFolder,   // `target` folder belongs to root, the command runs as nobody
  kReadOnlyFile,       // `target` is mode 0444, the command runs as nobody
  kUnreadableFile,     // `target` is mode 0000, the command runs as nobody
  kNoFreeDescriptors,  // every file descriptor is taken
  kFolderInstead,      // a folder stands where the file `target` is expected
  kDeletedAtDialog,    // `target` is deleted while the dialog is open
  kVanishingFolder,    // the folder `target` is gone when the command creates a file in it
  kReplacedByBytes,    // `target` is overwritten with `bytes` bytes of garbage
  kCutTo,              // `target` is cut to `bytes` bytes
  kFifoInstead,        // a FIFO stands where the file `target` is expected
  kDeviceInstead,      // a character device (major 1, minor `bytes`: 3 null, 5 zero) stands there
  kLinkInstead,        // `target` is a symbolic link to `linkTo`
  kNoUnnamedFiles,     // the file system cannot make unnamed files: named temporaries
};

struct Case {
  std::string fault;    // what goes wrong
  std::string strikes;  // where
  Command command;
  Arrange arrange;
  std::string target;  // the file or folder it strikes, under root
  qint64 bytes = 0;
  int error = 0;                     // errno of a failing write or create; 0: the write completes short
  std::string answer;                // the dialog's answer under root; "" for the usual one
  std::string text;                  // what the user is shown; {root} stands for the folder
  std::vector<std::string> changed;  // what differs afterwards; all else stays
  std::string linkTo = {};           // where a kLinkInstead link points
};

const std::string kUnpackDone = QString::fromUtf16(kUnpackDoneText).toStdString();
const std::string kPackDone = QString::fromUtf16(kPackDoneText).toStdString();

// Sizes chosen so that faults can strike between files and between buffers:
// 1.bmp is 70 bytes and 2.bmp 3654 as the unpack writes them; the pack's
// container is 360178 bytes, more than one 256 KiB buffer.
const std::vector<std::string> kSlotFiles = {
    "slots/a.bmp", "slots/big1.bmp", "slots/c.bmp", "", "slots/big2.bmp", "", "", ""};
constexpr qint64 kPackedSize = 4 + 8 * 20 + 2 * 2 * 2 + 300 * 300 * 2 + 3 * 1 * 2 + 300 * 300 * 2;

std::vector<Case> Cases() {
  using enum Command;
  using enum Arrange;
  const std::vector<std::string> unpackAll = {"program/1.bmp", "program/2.bmp", "program/3.bmp", "program/4.bmp",
                                              "program/5.bmp", "program/6.bmp", "program/7.bmp", "program/8.bmp"};
  std::vector<std::string> programGone = unpackAll;
  programGone.push_back("program");
  const std::string longName(250, 'n');  // a name the folder can hold
  const std::string tooLong(256, 'n');   // one it cannot
  // clang-format off
  return {
      {"no fault", "-", kUnpack, kNothing, "", 0, 0, "", kUnpackDone, unpackAll},
      {"no fault", "-", kPack, kNothing, "", 0, 0, "", kPackDone, {"output/StartUpRes.dll"}},

      // A write refused or cut short, for real and through the failing write call.
      {"file-size limit", "byte 0 of the container", kPack, kFileSizeLimit, "", 0, 0, "", "Disk full", {}},
      {"file-size limit", "byte 100 of the container", kPack, kFileSizeLimit, "", 100, 0, "", "Disk full", {}},
      {"file-size limit", "byte 300000 of the container (second buffer)", kPack, kFileSizeLimit, "", 300000, 0, "",
       "Disk full", {}},
      // An unpack puts no slot file in place before every one is whole: a
      // failure to write one leaves them all as they were.
      {"file-size limit", "byte 1000 of 2.bmp (1.bmp is whole)", kUnpack, kFileSizeLimit, "", 1000, 0, "", "Disk full",
       {}},
      {"full disk", "the container, once the 64 KiB disk is full", kPack, kFullDisk, "output", 64 * 1024, 0, "", "I/O error 112", {}},
      {"write refused, disk full", "byte 100 of the container", kPack, kFailingWrite, "StartUpRes.dll", 100, ENOSPC,
       "", "I/O error 112", {}},
      {"write refused, device error", "byte 300000 of the container", kPack, kFailingWrite, "StartUpRes.dll", 300000,
       EIO, "", "I/O error 1117", {}},
      {"write completes short", "byte 262151 of the container", kPack, kFailingWrite, "StartUpRes.dll", 262151, 0, "",
       "Disk full", {}},
      {"write refused, disk full", "byte 60 of 2.bmp", kUnpack, kFailingWrite, "2.bmp", 60, ENOSPC, "",
       "I/O error 112", {}},
      {"write completes short", "byte 0 of 1.bmp", kUnpack, kFailingWrite, "1.bmp", 0, 0, "", "Disk full", {}},

      // A read the device refuses: the container's, and a slot BMP's in its
      // header, its pixels, and past the first block of a picture larger than one.
      {"read refused, device error", "byte 0 of the container", kUnpack, kFailingRead, "StartUpRes.dll", 0, EIO, "",
       "I/O error 1117", {}},
      {"read refused, device error", "byte 100 of the container (entry 2's pixels): nothing written", kUnpack,
       kFailingRead, "StartUpRes.dll", 100, EIO, "", "I/O error 1117", {}},
      {"read refused, device error", "byte 20 of slot 3's BMP", kPack, kFailingRead, "c.bmp", 20, EIO, "",
       "I/O error 1117", {}},
      {"read refused, device error", "byte 60 of slot 3's BMP", kPack, kFailingRead, "c.bmp", 60, EIO, "",
       "I/O error 1117", {}},
      {"read refused, device error", "byte 200000 of slot 2's BMP", kPack, kFailingRead, "big1.bmp", 200000, EIO, "",
       "I/O error 1117", {}},

      {"create refused", "2.bmp", kUnpack, kRefusedCreate, "2.bmp", 0, EACCES, "",
       "Cannot create file \"{root}/program/2.bmp\". Permission denied", {}},
      // Slot files 1 and 2 already in place are put back as they were.
      {"rename refused, device error", "putting 4.bmp in place", kUnpack, kRefusedCommit, "4.bmp", 0, EIO, "",
       "I/O error 1117", {}},
      {"create refused, read-only file system", "the container", kPack, kRefusedCreate, "StartUpRes.dll", 0, EROFS,
       "", "File access denied", {}},

      // Folders and files that cannot be written or read.
      {"folder cannot be written", "the program folder", kUnpack, kUnwritableFolder, "program", 0, 0, "",
       "Cannot create file \"{root}/program/1.bmp\". Permission denied", {}},
      {"folder cannot be written", "the output folder", kPack, kUnwritableFolder, "output", 0, 0, "",
       "File access denied", {}},
      {"read-only file", "the earlier container", kPack, kReadOnlyFile, "output/StartUpRes.dll", 0, 0, "",
       "File access denied", {}},
      {"unreadable file", "the container", kUnpack, kUnreadableFile, "input/StartUpRes.dll", 0, 0, "",
       "File access denied", {}},
      {"unreadable file", "slot 3's BMP", kPack, kUnreadableFile, "slots/c.bmp", 0, 0, "",
       "Cannot open file \"{root}/slots/c.bmp\". Permission denied", {}},
      {"no free file descriptor", "opening the container", kUnpack, kNoFreeDescriptors, "", 0, 0, "",
       "Too many open files", {}},
      {"no free file descriptor", "creating the container", kPack, kNoFreeDescriptors, "", 0, 0, "",
       "Too many open files", {}},

      // Names that do not lead to a file.
      {"container is a folder", "the dialog's answer", kUnpack, kFolderInstead, "input/folder.dll", 0, 0,
       "input/folder.dll", "", {}},
      {"container is a folder", "the dialog's answer", kPack, kFolderInstead, "output/folder.dll", 0, 0,
       "output/folder.dll", "File access denied", {}},
      {"slot path is a folder", "program/2.bmp", kUnpack, kFolderInstead, "program/2.bmp", 0, 0, "",
       "Cannot create file \"{root}/program/2.bmp\". Is a directory", {}},
      {"slot path is a folder", "slot 3 (packed as empty)", kPack, kFolderInstead, "slots/c.bmp", 0, 0, "", kPackDone,
       {"output/StartUpRes.dll"}},
      {"container vanishes", "between the dialog and the open", kUnpack, kDeletedAtDialog, "input/StartUpRes.dll", 0,
       0, "", "", {"input/StartUpRes.dll"}},
      {"output folder vanishes", "between the dialog and the create", kPack, kVanishingFolder, "empty", 0, 0,
       "empty/StartUpRes.dll", "File not found", {"empty"}},
      {"program folder vanishes", "before 1.bmp is created", kUnpack, kVanishingFolder, "program", 0, 0, "",
       "Cannot create file \"{root}/program/1.bmp\". No such file or directory", programGone},
      {"a file on the way", "the dialog's answer", kPack, kNothing, "", 0, 0, "slots/a.bmp/StartUpRes.dll",
       "Invalid filename", {}},
      {"name too long", "the dialog's answer", kPack, kNothing, "", 0, 0, "output/" + tooLong, "Invalid filename", {}},
      {"long name", "the dialog's answer (250 bytes)", kPack, kNothing, "", 0, 0, "output/" + longName, kPackDone,
       {"output/" + longName}},

      // Damaged input.
      {"slot BMP replaced by garbage", "slot 3, after the slot button", kPack, kReplacedByBytes, "slots/c.bmp", 100, 0,
       "", "Bitmap image is not valid", {}},
      {"slot BMP replaced by a stub", "slot 3, after the slot button", kPack, kReplacedByBytes, "slots/c.bmp", 10, 0,
       "", "Stream read error", {}},
      {"container cut short", "inside entry 3's header: nothing written", kUnpack, kCutTo, "input/StartUpRes.dll",
       4 + 20 + 8 + 20 + 2400 + 10, 0, "", "Read beyond end of file", {}},

      // Names that lead to something other than a regular file: refused at
      // once, never waited on, never replaced.
      {"slot BMP is a FIFO", "slot 3", kPack, kFifoInstead, "slots/c.bmp", 0, 0, "",
       "Cannot open file \"{root}/slots/c.bmp\". Operation not permitted", {}},
      {"slot BMP is a zero device", "slot 3", kPack, kDeviceInstead, "slots/c.bmp", 5, 0, "",
       "Cannot open file \"{root}/slots/c.bmp\". Operation not permitted", {}},
      {"slot BMP is a null device", "slot 3", kPack, kDeviceInstead, "slots/c.bmp", 3, 0, "",
       "Cannot open file \"{root}/slots/c.bmp\". Operation not permitted", {}},
      {"container is a FIFO", "the dialog's answer", kUnpack, kFifoInstead, "input/StartUpRes.dll", 0, 0, "",
       "File access denied", {}},
      {"container is a zero device", "the dialog's answer", kUnpack, kDeviceInstead, "input/StartUpRes.dll", 5, 0,
       "", "File access denied", {}},
      {"output is a FIFO", "the dialog's answer", kPack, kFifoInstead, "output/StartUpRes.dll", 0, 0, "",
       "File access denied", {}},
      {"output is a null device", "the dialog's answer", kPack, kDeviceInstead, "output/StartUpRes.dll", 3, 0, "",
       "File access denied", {}},
      {"slot file is a FIFO", "program/2.bmp", kUnpack, kFifoInstead, "program/2.bmp", 0, 0, "",
       "Cannot create file \"{root}/program/2.bmp\". Operation not permitted", {}},

      // Links are followed, and what they point at is replaced.
      {"output is a link", "to the container in input/", kPack, kLinkInstead, "output/StartUpRes.dll", 0, 0, "",
       kPackDone, {"input/StartUpRes.dll"}, "../input/StartUpRes.dll"},
      {"slot file is a link", "program/2.bmp to slots/c.bmp", kUnpack, kLinkInstead, "program/2.bmp", 0, 0, "",
       kUnpackDone, {"program/1.bmp", "slots/c.bmp", "program/3.bmp", "program/4.bmp", "program/5.bmp",
                     "program/6.bmp", "program/7.bmp", "program/8.bmp"}, "../slots/c.bmp"},

      // Where the file system has no unnamed files, named temporaries that go.
      {"no unnamed files", "every replacement", kPack, kNoUnnamedFiles, "", 0, 0, "", kPackDone,
       {"output/StartUpRes.dll"}},
      {"no unnamed files", "every replacement", kUnpack, kNoUnnamedFiles, "", 0, 0, "", kUnpackDone, unpackAll},
      {"no unnamed files, write completes short", "byte 262151 of the container", kPack, kNoUnnamedFiles,
       "StartUpRes.dll", 262151, 0, "", "Disk full", {}},
  };
  // clang-format on
}

// ---- The folder and its record ------------------------------------------

using Record = QMap<QString, QByteArray>;  // path under root -> hash, or "folder"

Record RecordTree(const QString& root) {
  Record record;
  QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    const QString relative = QDir(root).relativeFilePath(path);
    // A link is recorded as where it points, never followed: that it is
    // still a link is part of the record.
    if (it.fileInfo().isSymLink()) {
      record[relative] = "link to " + it.fileInfo().symLinkTarget().toUtf8();
      continue;
    }
    if (it.fileInfo().isDir()) {
      record[relative] = "folder";
      continue;
    }
    if (!it.fileInfo().isFile()) {  // a FIFO or a device: opening it could wait for ever
      struct stat st {};
      ::lstat(QFile::encodeName(path).constData(), &st);
      record[relative] =
          "special " + QByteArray::number(st.st_mode, 8) + " " + QByteArray::number(qulonglong(st.st_rdev));
      continue;
    }
    QFile file(path);
    record[relative] = file.open(QIODevice::ReadOnly)
                           ? QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256).toHex()
                           : QByteArray("unreadable");
  }
  return record;
}

void MakeTree(const QString& root) {
  for (const char* folder : {"input", "program", "slots", "output", "empty"}) QDir(root).mkpath(folder);
  ContainerBytes container;
  container.Header().Image(0, 2, 2, 0x1000).Image(1, 40, 30, 0x2000).Absent(2).Image(3, 3, 1, 0x3000);
  for (int i = 4; i < kSlotCount; ++i) container.Absent(i);
  testing::WriteBytes(root + "/input/StartUpRes.dll", container.bytes);
  for (int i = 0; i < kSlotCount; ++i) {
    const ColorValue color = MakeColor(std::uint8_t(30 * i), 7, 200);
    testing::WriteBmp(root + "/program/" + QString::number(i + 1) + ".bmp", 1, 1, [=](int, int) { return color; });
  }
  testing::WriteBmp(root + "/slots/a.bmp", 2, 2, testing::Busy);
  testing::WriteBmp(root + "/slots/big1.bmp", 300, 300, testing::Busy);
  testing::WriteBmp(root + "/slots/c.bmp", 3, 1, testing::LetterF);
  testing::WriteBmp(root + "/slots/big2.bmp", 300, 300, [](int x, int y) { return testing::Busy(y, x); });
  ContainerBytes earlier;
  earlier.Header();
  for (int i = 0; i < kSlotCount; ++i) earlier.Absent(i);
  earlier.Byte(0x5A);  // no pack writes this: an earlier file, not one of ours
  testing::WriteBytes(root + "/output/StartUpRes.dll", earlier.bytes);
}

// ---- What the child does --------------------------------------------------

struct Outcome {
  QString skipped;  // why the machine could not arrange the case
  QString crashed;  // how the child ended, when it did not end well
  QString shown;    // the error's text, or the last message shown
  bool failed = false;
  int messages = 0;
  int busyDepth = 0;
  bool leaked = false;
  Record before, after;
};

QDataStream& operator<<(QDataStream& s, const Outcome& o) {
  return s << o.skipped << o.crashed << o.shown << o.failed << o.messages << o.busyDepth << o.leaked << o.before
           << o.after;
}
QDataStream& operator>>(QDataStream& s, Outcome& o) {
  return s >> o.skipped >> o.crashed >> o.shown >> o.failed >> o.messages >> o.busyDepth >> o.leaked >> o.before >>
         o.after;
}

constexpr uid_t kNobody = 65534;

// Everything under root becomes nobody's, so that the command, run as
// nobody, meets only the refusal the case arranges.
bool GiveTreeToNobody(const QString& root, QString& why) {
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root.toStdString())) {
    if (::lchown(entry.path().c_str(), kNobody, kNobody) != 0) return why = "cannot chown", false;
  }
  ::chmod(root.toLocal8Bit().constData(), 0755);
  return ::lchown(root.toLocal8Bit().constData(), kNobody, kNobody) == 0 || (why = "cannot chown", false);
}

// As root, the command runs as nobody (saved uid 0, so root comes back for
// the record afterwards); as anyone else the modes alone refuse.
bool DropPrivileges(QString& why) {
  if (::geteuid() != 0) return true;
  if (::setresgid(kNobody, kNobody, 0) != 0 || ::setresuid(kNobody, kNobody, 0) != 0) {
    why = QStringLiteral("cannot become nobody: ") + QString::fromLocal8Bit(std::strerror(errno));
    return false;
  }
  return true;
}

void RegainPrivileges() {
  if (::getuid() != kNobody || ::setresuid(0, 0, 0) != 0) return;
  (void)::setresgid(0, 0, 0);
  ::prctl(PR_SET_DUMPABLE, 1);  // changing ids cleared it; the leak check needs it
}

// The folder on a tmpfs of `size` bytes, holding what it held: a disk that
// really fills up. In a mount namespace of the child's own.
bool MountFullDisk(const QString& folder, qint64 size, QString& why) {
  std::map<QString, QByteArray> files;
  for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden)) {
    files[name] = testing::ReadBytes(folder + "/" + name);
  }
  const QByteArray path = folder.toLocal8Bit();
  const std::string options = "size=" + std::to_string(size);
  if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
      ::mount("tmpfs", path.constData(), "tmpfs", 0, options.c_str()) != 0) {
    why = QStringLiteral("cannot mount a tmpfs: ") + QString::fromLocal8Bit(std::strerror(errno));
    return false;
  }
  for (const auto& [name, bytes] : files) testing::WriteBytes(folder + "/" + name, bytes);
  return true;
}

// Takes every free descriptor below a lowered limit; gives them back on Release.
class DescriptorHog {
 public:
  bool Take(QString& why) {
    ::getrlimit(RLIMIT_NOFILE, &saved_);
    held_ = true;
    rlimit lowered = saved_;
    lowered.rlim_cur = std::min<rlim_t>(saved_.rlim_cur, 256);
    ::setrlimit(RLIMIT_NOFILE, &lowered);
    for (;;) {
      const int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
      if (fd < 0) break;
      taken_.push_back(fd);
    }
    if (errno != EMFILE) return why = "cannot fill the descriptor table", false;
    return true;
  }
  void Release() {
    if (!held_) return;
    for (int fd : taken_) ::close(fd);
    taken_.clear();
    ::setrlimit(RLIMIT_NOFILE, &saved_);
    held_ = false;
  }

 private:
  bool held_ = false;
  rlimit saved_{};
  std::vector<int> taken_;
};

Outcome RunCase(const Case& c, const QString& root) {
  Outcome outcome;
  const QString target = root + "/" + QString::fromStdString(c.target);
  const QByteArray targetBytes = target.toLocal8Bit();
  const bool asNobody = c.arrange == Arrange::kUnwritableFolder || c.arrange == Arrange::kReadOnlyFile ||
                        c.arrange == Arrange::kUnreadableFile;

  FakeWindow window(root + "/program/");
  WorkingImage image;
  LinuxFileSystem system;
  testing::FaultyFileSystem files(system);
  SlotSet slotSet(window, image, files);
  if (c.command == Command::kPack) {
    for (int i = 0; i < kSlotCount; ++i) {
      if (!kSlotFiles[i].empty()) slotSet.SlotFiles[i] = root + "/" + QString::fromStdString(kSlotFiles[i]);
    }
  }
  const std::string usual = c.command == Command::kUnpack ? "input/StartUpRes.dll" : "output/StartUpRes.dll";
  window.dialogAnswers.push_back(root + "/" + QString::fromStdString(c.answer.empty() ? usual : c.answer));

  // Set up before the record: what the case changes on purpose is not output.
  switch (c.arrange) {
    case Arrange::kFullDisk:
      if (!MountFullDisk(target, c.bytes, outcome.skipped)) return outcome;
      break;
    case Arrange::kUnwritableFolder:
      if (::geteuid() == 0 && !GiveTreeToNobody(root, outcome.skipped)) return outcome;
      if (::geteuid() == 0 ? ::chown(targetBytes.constData(), 0, 0) != 0
                           : ::chmod(targetBytes.constData(), 0555) != 0) {
        outcome.skipped = "cannot take the folder away";
        return outcome;
      }
      break;
    case Arrange::kReadOnlyFile:
    case Arrange::kUnreadableFile:
      if (::geteuid() == 0 && !GiveTreeToNobody(root, outcome.skipped)) return outcome;
      ::chmod(targetBytes.constData(), c.arrange == Arrange::kReadOnlyFile ? 0444 : 0000);
      break;
    case Arrange::kFolderInstead:
      QFile::remove(target);
      QDir().mkpath(target);
      break;
    case Arrange::kDeletedAtDialog:
      window.whileDialogOpen = [target] {
        if (QFileInfo(target).isDir())
          QDir(target).removeRecursively();
        else
          QFile::remove(target);
      };
      break;
    case Arrange::kFifoInstead:
      QFile::remove(target);
      if (::mkfifo(targetBytes.constData(), 0666) != 0) outcome.skipped = "cannot make a FIFO";
      break;
    case Arrange::kDeviceInstead:
      QFile::remove(target);
      if (::mknod(targetBytes.constData(), S_IFCHR | 0666, makedev(1, unsigned(c.bytes))) != 0) {
        outcome.skipped = "cannot make a device node (needs root)";
      }
      break;
    case Arrange::kLinkInstead:
      QFile::remove(target);
      if (::symlink(c.linkTo.c_str(), targetBytes.constData()) != 0) outcome.skipped = "cannot make a link";
      break;
    case Arrange::kReplacedByBytes: testing::WriteBytes(target, QByteArray(qsizetype(c.bytes), '\x5A')); break;
    case Arrange::kCutTo:
      if (::truncate(targetBytes.constData(), off_t(c.bytes)) != 0) outcome.skipped = "cannot cut the file";
      break;
    default: break;
  }
  if (!outcome.skipped.isEmpty()) return outcome;
  outcome.before = RecordTree(root);

  rlimit savedSize{};
  DescriptorHog hog;
  if (asNobody && !DropPrivileges(outcome.skipped)) return outcome;
  if (c.arrange == Arrange::kFileSizeLimit) {
    PrepareProcessSignals();  // what both programs do at start-up, and nothing more
    ::getrlimit(RLIMIT_FSIZE, &savedSize);
    const rlimit limit{rlim_t(c.bytes), savedSize.rlim_max};
    ::setrlimit(RLIMIT_FSIZE, &limit);
  }
  if (c.arrange == Arrange::kNoUnnamedFiles && !testing::RefuseUnnamedFiles()) {
    outcome.skipped = "cannot install a seccomp filter";
    return outcome;
  }
  if (c.arrange == Arrange::kFailingWrite || (c.arrange == Arrange::kNoUnnamedFiles && c.bytes > 0)) {
    files.FailWritesAt(c.target, c.bytes, c.error);
  }
  if (c.arrange == Arrange::kFailingRead) files.FailReadsAt(c.target, c.bytes, c.error);
  if (c.arrange == Arrange::kRefusedCreate) files.RefuseCreate(c.target, c.error);
  if (c.arrange == Arrange::kRefusedCommit) files.FailCommitOf(c.target, c.error);
  if (c.arrange == Arrange::kVanishingFolder) files.VanishBeforeCreate(ToPath(target));
  if (c.arrange == Arrange::kNoFreeDescriptors && !hog.Take(outcome.skipped)) return outcome;

  try {
    if (c.command == Command::kUnpack) {
      UnpackCommand(slotSet);
    } else {
      PackCommand(slotSet);
    }
    if (!window.messages.isEmpty()) outcome.shown = window.messages.back();
  } catch (const std::exception& e) {
    outcome.failed = true;
    outcome.shown = QString::fromUtf8(e.what());
  }

  hog.Release();
  if (c.arrange == Arrange::kFileSizeLimit) ::setrlimit(RLIMIT_FSIZE, &savedSize);
  RegainPrivileges();
  outcome.messages = int(window.messages.size());
  outcome.busyDepth = window.busyDepth;
  outcome.after = RecordTree(root);
#if defined(__SANITIZE_ADDRESS__)
  outcome.leaked = __lsan_do_recoverable_leak_check() != 0;
#endif
  return outcome;
}

// Runs the case in a child and brings its outcome back.
Outcome RunInChild(const Case& c, const QString& root) {
  const testing::ChildRun run = testing::RunInChild([&] {
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << RunCase(c, root);
    return bytes;
  });
  Outcome outcome;
  if (!run.failed.isEmpty()) {
    outcome.crashed = run.failed;
    return outcome;
  }
  QDataStream in(run.output);
  in >> outcome;
  return outcome;
}

// The test folder given back, whatever modes a case left on it.
void Unlock(const QString& root) {
  std::error_code ignored;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root.toStdString(), ignored)) {
    std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all, std::filesystem::perm_options::add,
                                 ignored);
  }
}

TEST(FaultMatrix, EveryFaultLeavesEarlierOutputWholeAndSaysWhy) {
  QStringList skipped;
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.fault + " at " + c.strikes + (c.command == Command::kPack ? " (pack)" : " (unpack)"));
#if defined(__SANITIZE_ADDRESS__)
    // The sanitizer build checks every virtual call, and the check reads
    // memory through a pipe of its own: with no descriptor free it reports
    // sound objects as broken. The plain build runs these cases.
    if (c.arrange == Arrange::kNoFreeDescriptors) {
      std::printf("[   NOTE   ] not under the sanitizers: %s at %s\n", c.fault.c_str(), c.strikes.c_str());
      continue;
    }
#endif
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString root = dir.path();
    MakeTree(root);
    const Outcome o = RunInChild(c, root);
    Unlock(root);
    ASSERT_TRUE(o.crashed.isEmpty()) << o.crashed.toStdString();
    if (!o.skipped.isEmpty()) {
      skipped << QString::fromStdString(c.fault + " at " + c.strikes) + ": " + o.skipped;
      continue;
    }

    QString expected = QString::fromStdString(c.text);
    expected.replace("{root}", root);
    EXPECT_EQ(o.shown.toStdString(), expected.toStdString());
    if (o.failed) {
      EXPECT_EQ(o.messages, 0) << "a failed command shows no completion message";
    }
    EXPECT_EQ(o.busyDepth, 0) << "the busy cursor is back";
    EXPECT_FALSE(o.leaked) << "the command leaked memory (see the leak report above)";

    std::set<QString> paths;
    for (const QString& path : o.before.keys() + o.after.keys()) paths.insert(path);
    for (const QString& path : paths) {
      const bool named = std::find(c.changed.begin(), c.changed.end(), path.toStdString()) != c.changed.end();
      const auto was = o.before.find(path), is = o.after.find(path);
      const bool same = was != o.before.end() && is != o.after.end() && was.value() == is.value();
      EXPECT_FALSE(path.endsWith(".tmp")) << "temporary file left: " << path.toStdString();
      if (named) {
        EXPECT_FALSE(same) << path.toStdString() << " should have changed";
      } else {
        EXPECT_TRUE(same) << path.toStdString()
                          << (was == o.before.end() ? " appeared"
                              : is == o.after.end() ? " vanished"
                                                    : " changed");
      }
    }
    if (c.command == Command::kPack && o.shown.toStdString() == kPackDone && c.arrange == Arrange::kNothing &&
        !c.changed.empty()) {
      EXPECT_EQ(QFileInfo(root + "/" + QString::fromStdString(c.changed.front())).size(), kPackedSize);
    }
  }
  if (!skipped.isEmpty()) GTEST_SKIP() << "this machine cannot arrange: " << skipped.join("; ").toStdString();
}

}  // namespace
}  // namespace bootpane
