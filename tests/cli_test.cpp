// bootpane-cli, run as the real executable. Every run gets an environment
// with no DISPLAY, no WAYLAND_DISPLAY and no QT_QPA_PLATFORM: a tool that
// needed a window system would not even start here.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <map>
#include <vector>

#include "error.h"
#include "file_io.h"
#include "working_image.h"
#include "commands.h"
#include "container_bytes.h"
#include "fake_window.h"
#include "test_files.h"

namespace bootpane {
namespace {

using namespace bootpane::testing;

const QString kUnpackDone = QString::fromUtf16(kUnpackDoneText);
const QString kPackDone = QString::fromUtf16(kPackDoneText);

struct CliRun {
  int exitCode = -1;
  QStringList lines;  // stdout, each line with its runs of spaces made one
  QString err;
};

QProcessEnvironment Headless() {
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) environment.remove(name);
  return environment;
}

CliRun RunCli(const QStringList& arguments, const QString& workingDirectory) {
  QProcess process;
  process.setProgram(QStringLiteral(BOOTPANE_CLI));
  process.setArguments(arguments);
  process.setProcessEnvironment(Headless());
  process.setWorkingDirectory(workingDirectory);
  process.start();
  process.waitForFinished(-1);
  CliRun run;
  run.err = QString::fromUtf8(process.readAllStandardError());
  if (process.exitStatus() != QProcess::NormalExit) {
    ADD_FAILURE() << "bootpane-cli crashed: " << run.err.toStdString();
    return run;
  }
  run.exitCode = process.exitCode();
  for (const QString& line : QString::fromUtf8(process.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts)) {
    run.lines << line.simplified();
  }
  return run;
}

std::string Show(const QStringList& lines) { return lines.join(u'\n').toStdString(); }

// A picture as the container holds it: width * height words, row-major.
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<std::uint16_t> words;
};

Picture PictureOf(int width, int height, ColorValue (*color)(int, int)) {
  Picture picture{width, height, {}};
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) picture.words.push_back(ColorToRgb565(color(x, y)));
  }
  return picture;
}

// The first `entries` entries of a file as the writer would write it: the
// pictures at their slot indices, absent entries elsewhere.
ContainerBytes Container(const std::map<int, Picture>& pictures, int entries = kSlotCount) {
  ContainerBytes bytes;
  bytes.Header();
  for (int i = 0; i < entries; ++i) {
    const auto found = pictures.find(i);
    if (found == pictures.end()) {
      bytes.Absent(i);
      continue;
    }
    const Picture& p = found->second;
    bytes.Entry(KindOfEntry(i), p.width, p.height, p.width * p.height * 2, 1);
    for (std::uint16_t w : p.words) bytes.Word(w);
  }
  return bytes;
}

void ExpectPicture(const QString& bmp, const Picture& picture, const char* name) {
  WorkingImage image;
  ASSERT_NO_THROW(image.LoadFromFile(bmp)) << name << ": " << bmp.toStdString();
  ASSERT_EQ(image.Width(), picture.width) << name;
  ASSERT_EQ(image.Height(), picture.height) << name;
  for (std::size_t k = 0; k < picture.words.size(); ++k) {
    const int x = int(k) % picture.width, y = int(k) / picture.width;
    ASSERT_EQ(image.Pixel(x, y), Rgb565ToColor(picture.words[k])) << name << ", pixel " << x << "," << y;
  }
}

class CliTest : public ::testing::Test {
 protected:
  QString Path(const QString& name) const { return dir.path() + u'/' + name; }
  void MakeFolder(const QString& name) const { ASSERT_TRUE(QDir(dir.path()).mkpath(name)) << name.toStdString(); }
  CliRun Run(const QStringList& arguments, const QString& workingFolder = {}) const {
    return RunCli(arguments, workingFolder.isEmpty() ? dir.path() : Path(workingFolder));
  }

  // PackCommand in this process, through the scripted window, on these slots.
  QByteArray PackInProcess(const std::array<QString, kSlotCount>& slotFiles, FakeWindow& window) const {
    WorkingImage image;
    SlotSet slotSet(window, image, files);
    slotSet.SlotFiles = slotFiles;
    window.dialogAnswers.push_back(Path("in-process.dll"));
    PackCommand(slotSet);
    QByteArray bytes = ReadBytes(Path("in-process.dll"));
    QFile::remove(Path("in-process.dll"));
    return bytes;
  }

  // Whether the window's unpack reads these bytes without an error.
  bool UnpackSucceeds(const std::vector<std::uint8_t>& bytes) const {
    MakeFolder("in-process");
    WriteBytes(Path("in-process/StartUpRes.dll"), bytes);
    FakeWindow window(Path("in-process/"));
    WorkingImage image;
    SlotSet slotSet(window, image, files);
    window.dialogAnswers.push_back(Path("in-process/StartUpRes.dll"));
    bool succeeded = true;
    try {
      UnpackCommand(slotSet);
    } catch (const Error&) {
      succeeded = false;
    }
    QDir(Path("in-process")).removeRecursively();
    return succeeded;
  }

  QTemporaryDir dir;
  mutable PosixFileSystem files;
};

// --- info --------------------------------------------------------------------

// Slot 1 a 3 x 2 picture, slot 3 a 1 x 1: entries start at 4, 36, 56, 78,
// 98, 118, 138 and 158, and the file is 178 bytes long.
ContainerBytes GoodFile() {
  return Container({{0, PictureOf(3, 2, Busy)}, {2, PictureOf(1, 1, LetterF)}});
}

const char* const kTableHead = "slot offset kind width height dataSize present words";

struct InfoCase {
  const char* name;
  std::vector<std::uint8_t> bytes;
  int exitCode;
  std::vector<const char*> lines;  // each must appear in the output as it stands
};

std::vector<InfoCase> InfoCases() {
  return {
      {"good file", GoodFile().bytes, 0,
       {"case.dll: 178 bytes, entryCount 8", kTableHead, "1 4 1 3 2 12 1 6", "2 36 2 4207476 4202692 0 0 0",
        "3 56 1 1 1 2 1 1", "4 78 2 4207476 4202692 0 0 0", "8 158 2 4207476 4202692 0 0 0", "nothing odd",
        "unpack: reads the file without error"}},
      {"cut inside slot 3's header", GoodFile().Cut(63).bytes, 1,
       {"case.dll: 63 bytes, entryCount 8", "2 36 2 4207476 4202692 0 0 0",
        "odd: the file is cut short at offset 56: the header of slot 3 needs 20 bytes, only 7 bytes left",
        "unpack: fails at slot 3: Read beyond end of file"}},
      {"cut inside a word", GoodFile().Cut(29).bytes, 1,
       {"1 4 1 3 2 12 1 2", "odd: the file is cut short at offset 28: a single byte where word 3 of slot 1 should be",
        "unpack: fails at slot 1: Read beyond end of file"}},
      {"cut on a word boundary", GoodFile().Cut(28).bytes, 0,
       {"1 4 1 3 2 12 1 2", "odd: slot 1: the file ends at offset 28, after 2 of its 6 words",
        "odd: the file holds 1 of 8 entries; the unpack leaves slots 2 to 8 as they were",
        "unpack: reads the file without error"}},
      {"cut inside the file header", {8, 0, 0}, 1,
       {"case.dll: 3 bytes", "odd: the file is cut short: 3 bytes, less than the 4-byte file header",
        "unpack: fails: Read beyond end of file"}},
      {"header only", ContainerBytes().Header().bytes, 0,
       {"odd: the file holds no entries; the unpack leaves slots 1 to 8 as they were"}},
      {"odd fields",
       ContainerBytes()
           .Header(7)
           .Entry(1, 2, 2, 9, 1).Words({1, 2, 3, 4})  // the ninth byte is left to the next header
           .Entry(1, 2, 1, 6, 1).Words({5, 6, 7})
           .Entry(1, kAbsentWidth, kAbsentHeight, 8, 0)
           .Entry(2, 3, 1, 2, 1).Word(8)
           .bytes,
       0,
       {"case.dll: 100 bytes, entryCount 7", "1 4 1 2 2 9 1 4", "2 32 1 2 1 6 1 3", "3 58 1 4207476 4202692 8 0 0",
        "4 78 2 3 1 2 1 1", "odd: entryCount is 7, not 8 (the reader ignores it)",
        "odd: slot 1: dataSize 9 is not width x height x 2 = 8; its odd last byte is left to the next entry header",
        "odd: slot 2: kind is 1, the writer puts 2 here (the reader ignores it)",
        "odd: slot 2: dataSize 6 is not width x height x 2 = 4; 1 word outside the picture",
        "odd: slot 3: no image, yet dataSize is 8 (no pixel data is read)",
        "odd: slot 4: dataSize 2 is not width x height x 2 = 6; 2 pixels left white",
        "odd: the file holds 4 of 8 entries; the unpack leaves slots 5 to 8 as they were",
        "unpack: reads the file without error"}},
      {"bytes after the eighth entry", GoodFile().Int(99).Byte(1).bytes, 0,
       {"case.dll: 183 bytes, entryCount 8", "odd: 5 bytes after the eighth entry, from offset 178, never read",
        "unpack: reads the file without error"}},
      {"seven entries", Container({}, 7).bytes, 0,
       {"odd: the file holds 7 of 8 entries; the unpack leaves slot 8 as it was"}},
      {"width 0 with a word", ContainerBytes().Header().Entry(1, 0, 1, 2, 1).Word(7).bytes, 1,
       {"unpack: fails at slot 1: Division by zero"}},
      {"width 5 height 0 is read", ContainerBytes().Header().Entry(1, 5, 0, 10, 1).Words({1, 2, 3, 4, 5}).bytes, 0,
       {"1 4 1 5 0 10 1 5", "odd: slot 1: dataSize 10 is not width x height x 2 = 0; 5 words outside the picture"}},
      {"larger than the program holds", ContainerBytes().Header().Entry(1, 100000, 100000, 4, 1).Words({1, 2}).bytes, 1,
       {"1 4 1 100000 100000 4 1 2",
        "unpack: fails at slot 1: an image of 100000 x 100000 pixels cannot be held (at most 67108864 pixels)"}},
      {"a negative height", ContainerBytes().Header().Entry(1, 2, -1, 4, 1).Words({1, 2}).bytes, 1,
       {"1 4 1 2 -1 4 1 2", "unpack: fails at slot 1: an image of 2 x -1 pixels cannot be held (at most 67108864 pixels)"}},
      {"the first failure is where the unpack stops",
       ContainerBytes().Header().Entry(1, 0, 1, 2, 1).Word(7).Entry(2, 1, 1, 2, 1).Byte(1).bytes, 1,
       {"odd: the file is cut short at offset 46: a single byte where word 1 of slot 2 should be",
        "unpack: fails at slot 1: Division by zero"}},
  };
}

TEST_F(CliTest, InfoShowsEntriesAndWhatIsOdd) {
  for (const InfoCase& c : InfoCases()) {
    WriteBytes(Path("case.dll"), c.bytes);
    const CliRun run = Run({"info", "case.dll"});
    EXPECT_EQ(run.exitCode, c.exitCode) << c.name << "\n" << Show(run.lines);
    EXPECT_EQ(run.err, "") << c.name;
    for (const char* line : c.lines) {
      EXPECT_TRUE(run.lines.contains(QString::fromUtf8(line))) << c.name << ": no line\n  " << line << "\nin\n"
                                                               << Show(run.lines);
    }
    // The exit status promises what the window's own unpack makes of the file.
    EXPECT_EQ(run.exitCode == 0, UnpackSucceeds(c.bytes)) << c.name;
  }
}

// --- unpack ------------------------------------------------------------------

const Picture kF = PictureOf(6, 5, LetterF);
const Picture kDot = PictureOf(1, 1, Busy);

struct UnpackCase {
  const char* name;
  std::vector<std::uint8_t> bytes;
  bool intoCurrentFolder;            // no -C: the folder the tool runs in
  int exitCode;
  std::map<int, Picture> written;    // slot number -> the picture its file must hold
  std::vector<int> removed;          // slot numbers whose old file must be gone
  std::vector<int> kept;             // slot numbers whose old file must be untouched
  std::vector<const char*> lines;    // stdout, in full
  const char* err;
};

std::vector<UnpackCase> UnpackCases() {
  const ContainerBytes twoPictures = Container({{0, kF}, {2, kDot}});
  const std::vector<const char*> twoPictureLines = {
      "slot 1: 1.bmp -> W:6 x H:5", "slot 2: 2:不存在", "slot 3: 3.bmp -> W:1 x H:1", "slot 4: 4:不存在",
      "slot 5: 5:不存在",           "slot 6: 6:不存在", "slot 7: 7:不存在",           "slot 8: 8:不存在",
      "StartUpRes.dll文件分解完成"};
  return {
      {"into -C DIR", twoPictures.bytes, false, 0, {{1, kF}, {3, kDot}}, {2, 4, 5, 6, 7, 8}, {}, twoPictureLines, ""},
      {"into the current folder", twoPictures.bytes, true, 0, {{1, kF}, {3, kDot}}, {2, 4, 5, 6, 7, 8}, {},
       twoPictureLines, ""},
      {"a file that ends after entry 2", Container({{0, kF}}, 2).bytes, false, 0, {{1, kF}}, {2}, {3, 4, 5, 6, 7, 8},
       {"slot 1: 1.bmp -> W:6 x H:5", "slot 2: 2:不存在", "slot 3: no entry in the file, left as it was",
        "slot 4: no entry in the file, left as it was", "slot 5: no entry in the file, left as it was",
        "slot 6: no entry in the file, left as it was", "slot 7: no entry in the file, left as it was",
        "slot 8: no entry in the file, left as it was", "StartUpRes.dll文件分解完成"},
       ""},
      {"a file cut inside entry 3's header", Container({{0, kF}}, 3).Cut(4 + 20 + 60 + 20 + 5).bytes, false, 1,
       {{1, kF}}, {2}, {3, 4, 5, 6, 7, 8}, {"slot 1: 1.bmp -> W:6 x H:5", "slot 2: 2:不存在"},
       "bootpane-cli: Read beyond end of file\n"},
  };
}

TEST_F(CliTest, UnpackWritesThePicturesOfTheContainer) {
  const QByteArray oldFile = "an older slot file";
  for (const UnpackCase& c : UnpackCases()) {
    QDir(Path("out")).removeRecursively();
    MakeFolder("out");
    for (int n = 1; n <= kSlotCount; ++n) WriteBytes(Path("out/%1.bmp").arg(n), oldFile);
    WriteBytes(Path("StartUpRes.dll"), c.bytes);

    const CliRun run = c.intoCurrentFolder ? Run({"unpack", Path("StartUpRes.dll")}, "out")
                                           : Run({"unpack", "StartUpRes.dll", "-C", "out"});
    EXPECT_EQ(run.exitCode, c.exitCode) << c.name;
    EXPECT_EQ(run.err, QString::fromUtf8(c.err)) << c.name;
    QStringList expected;
    for (const char* line : c.lines) expected << QString::fromUtf8(line);
    EXPECT_EQ(run.lines, expected) << c.name << "\n" << Show(run.lines);
    for (const auto& [slot, picture] : c.written) ExpectPicture(Path("out/%1.bmp").arg(slot), picture, c.name);
    for (int slot : c.removed) EXPECT_FALSE(QFile::exists(Path("out/%1.bmp").arg(slot))) << c.name << ", " << slot;
    for (int slot : c.kept) EXPECT_EQ(ReadBytes(Path("out/%1.bmp").arg(slot)), oldFile) << c.name << ", " << slot;
  }
}

// --- pack --------------------------------------------------------------------

const QString kCorpus = QStringLiteral(BOOTPANE_CORPUS_DIR);

struct PackCase {
  const char* name;
  QStringList arguments;  // after "pack -o OUT"
  const char* workingFolder;
  std::array<const char*, kSlotCount> slotFiles;  // the same slots for the in-process pack, under the temporary folder
};

TEST_F(CliTest, PackWritesWhatTheWindowsPackWrites) {
  MakeFolder("pics");
  WriteBmp(Path("pics/1.bmp"), 6, 5, LetterF);
  WriteBmp(Path("pics/6.bmp"), 3, 2, Busy);
  ASSERT_TRUE(QFile::copy(kCorpus + "/g/pal8.bmp", Path("pics/4.bmp")));  // a palette file: taken as its colours
  const QString rgb16 = kCorpus + "/g/rgb16-565.bmp";
  const QByteArray rgb16Name = rgb16.toUtf8();

  const PackCase cases[] = {
      {"from a folder", {"pics"}, "", {"pics/1.bmp", "", "", "pics/4.bmp", "", "pics/6.bmp", "", ""}},
      {"from the current folder", {}, "pics", {"pics/1.bmp", "", "", "pics/4.bmp", "", "pics/6.bmp", "", ""}},
      {"from N=FILE", {"7=pics/1.bmp", "2=" + rgb16}, "", {"", rgb16Name.constData(), "", "", "", "", "pics/1.bmp", ""}},
      {"from a folder with a trailing slash", {"pics/"}, "", {"pics/1.bmp", "", "", "pics/4.bmp", "", "pics/6.bmp", "", ""}},
  };
  for (const PackCase& c : cases) {
    const CliRun run = Run(QStringList{"pack", "-o", Path("cli.dll")} + c.arguments, QString::fromUtf8(c.workingFolder));
    ASSERT_EQ(run.exitCode, 0) << c.name << ": " << run.err.toStdString();
    EXPECT_EQ(run.err, "") << c.name;

    std::array<QString, kSlotCount> slotFiles;
    for (int i = 0; i < kSlotCount; ++i) {
      const QString file = QString::fromUtf8(c.slotFiles[std::size_t(i)]);
      slotFiles[std::size_t(i)] = file.isEmpty() || file.startsWith(u'/') ? file : Path(file);
    }
    FakeWindow window(Path(""));
    const QByteArray expected = PackInProcess(slotFiles, window);
    ASSERT_GT(expected.size(), 164) << c.name;  // pictures were packed, not just empty slots
    EXPECT_EQ(ReadBytes(Path("cli.dll")), expected) << c.name;

    QStringList expectedLines;  // one per slot, as the window's labels read
    for (int i = 0; i < kSlotCount; ++i) expectedLines << QStringLiteral("slot %1: ").arg(i + 1) + window.labels[std::size_t(i)];
    expectedLines << window.messages;
    EXPECT_EQ(run.lines, expectedLines) << c.name;
    ASSERT_EQ(window.messages, QStringList{kPackDone}) << c.name;
  }
}

// An unpacked file packs back to the same bytes, through names that are not ASCII.
TEST_F(CliTest, NonAsciiPathsRoundTrip) {
  const QString folder = QStringLiteral("开机 图片");
  MakeFolder(folder + "/输出");
  const ContainerBytes original = Container({{0, kF}, {5, kDot}});
  WriteBytes(Path(folder + "/启动画面.dll"), original.bytes);

  const CliRun info = Run({"info", folder + "/启动画面.dll"});
  EXPECT_EQ(info.exitCode, 0) << info.err.toStdString();
  EXPECT_TRUE(info.lines.contains(folder + "/启动画面.dll: 226 bytes, entryCount 8")) << Show(info.lines);

  const CliRun unpack = Run({"unpack", folder + "/启动画面.dll", "-C", folder + "/输出"});
  ASSERT_EQ(unpack.exitCode, 0) << unpack.err.toStdString();
  ExpectPicture(Path(folder + "/输出/1.bmp"), kF, "unpacked");
  ASSERT_TRUE(QFile::rename(Path(folder + "/输出/6.bmp"), Path(folder + "/输出/夜间.bmp")));

  const CliRun pack = Run({"pack", "-o", folder + "/新的.dll", "1=" + folder + "/输出/1.bmp",
                           "6=" + folder + "/输出/夜间.bmp"});
  ASSERT_EQ(pack.exitCode, 0) << pack.err.toStdString();
  EXPECT_TRUE(pack.lines.contains(QStringLiteral("slot 6: 夜间.bmp -> W:1 x H:1"))) << Show(pack.lines);
  const QByteArray packed = ReadBytes(Path(folder + "/新的.dll"));
  EXPECT_EQ(packed, QByteArray(reinterpret_cast<const char*>(original.bytes.data()), qsizetype(original.bytes.size())));
}

// --- what goes wrong -----------------------------------------------------------

struct FailureCase {
  const char* name;
  QStringList arguments;
  int exitCode;
  const char* firstErrorLine;
  const char* mustNotExist;  // an output that must not have been made, or ""
};

TEST_F(CliTest, BadArgumentsAndMissingFilesAreReported) {
  MakeFolder("pics");
  MakeFolder("folder.dll");
  WriteBmp(Path("pics/1.bmp"), 2, 2, Busy);
  WriteBytes(Path("pics/3.bmp"), QByteArray(20, 'x'));  // exists, but is no BMP
  WriteBytes(Path("good.dll"), GoodFile().bytes);

  const FailureCase cases[] = {
      {"no arguments", {}, 2, "bootpane-cli: no command given", ""},
      {"unknown command", {"repack", "x"}, 2, "bootpane-cli: unknown command 'repack'", ""},
      {"info without a file", {"info"}, 2, "bootpane-cli: info takes one FILE", ""},
      {"info with two files", {"info", "a", "b"}, 2, "bootpane-cli: info takes one FILE", ""},
      {"an option of another command", {"info", "good.dll", "-C", "pics"}, 2,
       "bootpane-cli: unknown option '-C' for info", ""},
      {"-C without a folder", {"unpack", "good.dll", "-C"}, 2, "bootpane-cli: -C needs a value", ""},
      {"-C twice", {"unpack", "good.dll", "-C", "a", "-C", "b"}, 2, "bootpane-cli: -C given twice", ""},
      {"pack without -o", {"pack", "pics"}, 2, "bootpane-cli: pack needs -o OUT", ""},
      {"slot 9", {"pack", "-o", "out.dll", "9=pics/1.bmp"}, 2, "bootpane-cli: 9=pics/1.bmp: slots are 1 to 8", "out.dll"},
      {"slot 0", {"pack", "-o", "out.dll", "0=pics/1.bmp"}, 2, "bootpane-cli: 0=pics/1.bmp: slots are 1 to 8", "out.dll"},
      {"a slot twice", {"pack", "-o", "out.dll", "1=pics/1.bmp", "1=pics/1.bmp"}, 2, "bootpane-cli: slot 1 given twice",
       "out.dll"},
      {"a folder and slots", {"pack", "-o", "out.dll", "pics", "2=pics/1.bmp"}, 2,
       "bootpane-cli: pack takes a folder or N=FILE, not both", "out.dll"},
      {"info on a missing file", {"info", "missing.dll"}, 1, "bootpane-cli: missing.dll: File not found", ""},
      {"unpack of a missing file", {"unpack", "missing.dll"}, 1, "bootpane-cli: missing.dll: File not found", "1.bmp"},
      {"unpack of a folder", {"unpack", "folder.dll"}, 1, "bootpane-cli: folder.dll: File access denied", "1.bmp"},
      {"unpack into a missing folder", {"unpack", "good.dll", "-C", "nowhere"}, 1,
       "bootpane-cli: nowhere: no such folder", "nowhere"},
      {"pack of a missing slot file", {"pack", "-o", "out.dll", "2=pics/2.bmp"}, 1,
       "bootpane-cli: pics/2.bmp: File not found", "out.dll"},
      {"pack of a missing folder", {"pack", "-o", "out.dll", "nowhere"}, 1, "bootpane-cli: nowhere: no such folder",
       "out.dll"},
      {"pack of a file that is no BMP", {"pack", "-o", "out.dll", "pics"}, 1, "bootpane-cli: Bitmap image is not valid",
       "out.dll"},
      {"pack into a missing folder", {"pack", "-o", "nowhere/out.dll", "1=pics/1.bmp"}, 1,
       "bootpane-cli: File not found", ""},
  };
  for (const FailureCase& c : cases) {
    const CliRun run = Run(c.arguments);
    EXPECT_EQ(run.exitCode, c.exitCode) << c.name;
    EXPECT_EQ(run.err.section(u'\n', 0, 0), QString::fromUtf8(c.firstErrorLine)) << c.name;
    if (c.exitCode == 2) {
      EXPECT_TRUE(run.err.contains("\nusage: bootpane-cli info FILE\n")) << c.name << ": " << run.err.toStdString();
      EXPECT_EQ(run.lines, QStringList()) << c.name;
    }
    EXPECT_FALSE(run.lines.contains(kUnpackDone) || run.lines.contains(kPackDone)) << c.name;
    if (*c.mustNotExist) {
      EXPECT_FALSE(QFileInfo::exists(Path(c.mustNotExist))) << c.name;
    }
  }
}

TEST_F(CliTest, HelpGoesToStdout) {
  for (const QStringList& arguments : {QStringList{"--help"}, QStringList{"pack", "-h"}}) {
    const CliRun run = Run(arguments);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_TRUE(run.lines.contains("usage: bootpane-cli info FILE")) << Show(run.lines);
    EXPECT_TRUE(run.lines.contains("bootpane-cli pack -o OUT [DIR | N=FILE ...]")) << Show(run.lines);
  }
}

}  // namespace
}  // namespace bootpane

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);  // QProcess wants an application object
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
