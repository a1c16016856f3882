// bootpane-cli, run as the real executable. Every run gets an environment
// with no DISPLAY, no WAYLAND_DISPLAY and no QT_QPA_PLATFORM: a tool that
// needed a window system would not even start here.

#include <gtest/gtest.h>
#include <libheif/heif.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <QColorSpace>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageWriter>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QRegularExpression>
#include <QProcess>
#include <QTemporaryDir>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <tuple>
#include <vector>

#include "cli/language.h"
#include "core/container/file_kind.h"
#include "core/error.h"
#include "core/image_limits.h"
#include "core/sheets/container_sheet.h"
#include "core/sheets/dither_preview.h"
#include "qt/paths.h"
#include "qt/picture_image.h"
#include "system/linux/file_io.h"
#include "core/commands/working_image.h"
#include "slots/commands.h"
#include "tests/support/container_bytes.h"
#include "tests/support/fake_window.h"
#include "tests/support/test_files.h"

// Failures show texts, not arrays of 2-byte objects.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }
QT_END_NAMESPACE

namespace bootpane {
namespace {

using namespace bootpane::testing;

struct CliRun {
  int exitCode = -1;
  QStringList lines;  // stdout, each line with its runs of spaces made one
  QByteArray out;     // stdout as it came
  QString err;
};

// Without a locale of the user's own the tool speaks English: the runs get
// C.UTF-8 unless a test asks for another locale.
QProcessEnvironment Headless(const std::map<QString, QString>& locale = {{"LC_ALL", "C.UTF-8"}}) {
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "LANGUAGE", "LANG", "LC_ALL", "LC_MESSAGES",
                           "LC_CTYPE", "LOCPATH"}) {
    environment.remove(name);
  }
  for (const auto& [name, value] : locale) environment.insert(name, value);
  return environment;
}

// How a run's standard streams are connected, where not to pipes.
struct Streams {
  QByteArray input;    // written to stdin, which is then closed
  QString inputFile;   // stdin from this file instead
  QString outputFile;  // stdout into this file (such as /dev/full)
  // The largest file the program may write (`ulimit -f`), with SIGXFSZ at
  // its default, which kills: what the program does about it is its own.
  std::optional<rlim_t> fileSizeLimit;
  // The locale's variables (LANG, LANGUAGE, LOCPATH, ...), in place of C.UTF-8.
  std::map<QString, QString> locale;
};

QStringList LinesOf(const QByteArray& bytes) {
  QStringList lines;
  for (const QString& line : QString::fromUtf8(bytes).split(u'\n', Qt::SkipEmptyParts)) lines << line.simplified();
  return lines;
}

// bootpane-cli, or `program` (a tracer, say) given bootpane-cli's path among
// `arguments`.
CliRun RunCli(const QStringList& arguments, const QString& workingDirectory, const Streams& streams = {},
              const QString& program = QStringLiteral(BOOTPANE_CLI)) {
  QProcess process;
  process.setProgram(program);
  process.setArguments(arguments);
  process.setProcessEnvironment(streams.locale.empty() ? Headless() : Headless(streams.locale));
  process.setWorkingDirectory(workingDirectory);
  if (!streams.inputFile.isEmpty()) process.setStandardInputFile(streams.inputFile);
  if (!streams.outputFile.isEmpty()) process.setStandardOutputFile(streams.outputFile);
  if (streams.fileSizeLimit) {
    const rlimit limit{*streams.fileSizeLimit, *streams.fileSizeLimit};
    process.setChildProcessModifier([limit] {
      ::signal(SIGXFSZ, SIG_DFL);
      ::setrlimit(RLIMIT_FSIZE, &limit);
    });
  }
  process.start();
  if (streams.inputFile.isEmpty()) {
    process.write(streams.input);
    process.closeWriteChannel();
  }
  CliRun run;
  // A guard against a run that waits for ever (a FIFO read), not a time goal.
  if (!process.waitForFinished(120000)) {
    process.kill();
    process.waitForFinished(-1);
    ADD_FAILURE() << "bootpane-cli did not end: " << arguments.join(' ').toStdString();
    return run;
  }
  run.err = QString::fromUtf8(process.readAllStandardError());
  if (process.exitStatus() != QProcess::NormalExit) {
    ADD_FAILURE() << "bootpane-cli crashed: " << run.err.toStdString();
    return run;
  }
  run.exitCode = process.exitCode();
  run.out = process.readAllStandardOutput();
  run.lines = LinesOf(run.out);
  return run;
}

std::string Show(const QStringList& lines) { return lines.join(u'\n').toStdString(); }

// Every file in a folder, hidden ones too, with its bytes.
std::map<QString, QByteArray> FilesIn(const QDir& folder) {
  std::map<QString, QByteArray> files;
  for (const QString& name : folder.entryList(QDir::Files | QDir::Hidden))
    files[name] = ReadBytes(folder.filePath(name));
  return files;
}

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
  ASSERT_NO_THROW(image.LoadFromFile(ToPath(bmp), SystemFiles())) << name << ": " << bmp.toStdString();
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
  CliRun Run(const QStringList& arguments, const QString& workingFolder = {}, const Streams& streams = {}) const {
    return RunCli(arguments, workingFolder.isEmpty() ? dir.path() : Path(workingFolder), streams);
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

  // Unpacks `container` with the real executable and checks one slot's picture.
  void ExpectPictureAfterUnpack(const QString& container, int slot, const Picture& picture) const {
    QDir(Path("check")).removeRecursively();
    MakeFolder("check");
    const CliRun run = Run({"unpack", container, "-C", "check"});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    ExpectPicture(Path("check/%1.bmp").arg(slot), picture, "unpacked");
  }

  QTemporaryDir dir;
  mutable LinuxFileSystem files;
};

// --- info --------------------------------------------------------------------

// Slot 1 a 3 x 2 picture, slot 3 a 1 x 1: entries start at 4, 36, 56, 78,
// 98, 118, 138 and 158, and the file is 178 bytes long.
ContainerBytes GoodFile() { return Container({{0, PictureOf(3, 2, Busy)}, {2, PictureOf(1, 1, LetterF)}}); }

const char* const kTableHead = "slot offset kind width height dataSize present words";

struct InfoCase {
  const char* name;
  std::vector<std::uint8_t> bytes;
  int exitCode;
  std::vector<const char*> lines;  // each must appear in the output as it stands
};

std::vector<InfoCase> InfoCases() {
  // clang-format off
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
      {"slot 3 of another size than the others",
       Container({{0, PictureOf(3, 2, Busy)}, {1, PictureOf(3, 2, Busy)}, {2, PictureOf(1, 1, LetterF)}}).bytes, 0,
       {"odd: slot 3 is 1 x 1, the others 3 x 2", "unpack: reads the file without error"}},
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
       {"1 4 1 2 -1 4 1 2", "unpack: fails at slot 1: a negative size, 2 x -1"}},
      {"the smallest sides there are", ContainerBytes().Header().Entry(1, INT32_MIN, INT32_MIN, 4, 1).Words({1, 2}).bytes, 1,
       {"1 4 1 -2147483648 -2147483648 4 1 2",
        "odd: slot 1: dataSize 4 is not width x height x 2 = 9223372036854775808; 4611686018427387902 pixels left white",
        "unpack: fails at slot 1: a negative size, -2147483648 x -2147483648"}},
      {"the first failure is where the unpack stops",
       ContainerBytes().Header().Entry(1, 0, 1, 2, 1).Word(7).Entry(2, 1, 1, 2, 1).Byte(1).bytes, 1,
       {"odd: the file is cut short at offset 46: a single byte where word 1 of slot 2 should be",
        "unpack: fails at slot 1: Division by zero"}},
  };
  // clang-format on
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
    // Quiet, the status alone says it.
    const CliRun quiet = Run({"info", "-q", "case.dll"});
    EXPECT_EQ(quiet.exitCode, c.exitCode) << c.name;
    EXPECT_EQ(quiet.out, QByteArray()) << c.name;
  }
}

// info --json holds the very facts info prints: info's text rebuilt from the
// document is info's text, and each note's offset is the one it names.
TEST_F(CliTest, InfoJsonHoldsWhatInfoPrints) {
  static const QRegularExpression namedOffset(QStringLiteral("at offset (\\d+)|from offset (\\d+)"));
  for (const InfoCase& c : InfoCases()) {
    WriteBytes(Path("case.dll"), c.bytes);
    const CliRun text = Run({"info", "case.dll"});
    const CliRun json = Run({"info", "--json", "case.dll"});
    EXPECT_EQ(json.exitCode, text.exitCode) << c.name;
    QJsonParseError error;
    const QJsonObject o = QJsonDocument::fromJson(json.out, &error).object();
    ASSERT_EQ(error.error, QJsonParseError::NoError) << c.name << ": " << json.out.toStdString();

    QStringList rebuilt{
        QStringLiteral("%1: %2 bytes").arg(o["file"].toString()).arg(o["size"].toInteger()) +
        (o["entryCount"].isNull() ? QString() : QStringLiteral(", entryCount %1").arg(o["entryCount"].toInt()))};
    const QJsonArray entries = o["entries"].toArray();
    if (!entries.isEmpty()) rebuilt << kTableHead;
    for (const QJsonValue& v : entries) {
      QStringList cells;
      for (const char* field : {"slot", "offset", "kind", "width", "height", "dataSize", "present", "words"}) {
        cells << QString::number(v[QLatin1StringView(field)].toInteger());
      }
      rebuilt << cells.join(u' ');
    }
    const QJsonArray odd = o["odd"].toArray();
    if (odd.isEmpty()) rebuilt << "nothing odd";
    for (const QJsonValue& v : odd) {
      const QString note = v["text"].toString();
      rebuilt << "odd: " + note;
      const QRegularExpressionMatch match = namedOffset.match(note);
      if (match.hasMatch()) {
        EXPECT_EQ(v["offset"].toInteger(), (match.captured(1) + match.captured(2)).toLongLong())
            << c.name << ": " << note.toStdString();
      }
      if (note.startsWith("slot ") && !note.contains("offset")) {  // about an entry's header: at that header
        const int slot = note.mid(5, 1).toInt();
        EXPECT_EQ(v["offset"].toInteger(), entries[slot - 1]["offset"].toInteger())
            << c.name << ": " << note.toStdString();
      }
    }
    const QJsonObject unpack = o["unpack"].toObject();
    if (unpack["succeeds"].toBool()) {
      EXPECT_TRUE(unpack["error"].isNull()) << c.name;
      rebuilt << "unpack: reads the file without error";
    } else {
      rebuilt << "unpack: fails" +
                     (unpack["slot"].isNull() ? QString() : QStringLiteral(" at slot %1").arg(unpack["slot"].toInt())) +
                     ": " + unpack["error"].toString();
    }
    EXPECT_EQ(rebuilt, text.lines) << c.name << "\n" << json.out.toStdString();
  }
}

// Inputs that are no regular file would block or never end; they are refused
// before anything is written.
TEST_F(CliTest, FifosAndDevicesAreRefusedAtOnce) {
  ASSERT_EQ(::mkfifo(QFile::encodeName(Path("fifo.dll")).constData(), 0600), 0);
  const QStringList runs[] = {{"info", "fifo.dll"},
                              {"info", "/dev/zero"},
                              {"unpack", "fifo.dll"},
                              {"unpack", "/dev/zero", "-C", "."},
                              {"pack", "-o", "out.dll", "1=fifo.dll"},
                              {"pack", "-o", "out.dll", "2=/dev/zero"}};
  for (const QStringList& arguments : runs) {
    const CliRun run = Run(arguments);
    EXPECT_EQ(run.exitCode, 1) << arguments.join(' ').toStdString();
    EXPECT_TRUE(run.err.endsWith(": not a regular file\n")) << run.err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(Path("out.dll")));
    EXPECT_FALSE(QFileInfo::exists(Path("fifo")));
  }
}

// --- unpack ------------------------------------------------------------------

const Picture kF = PictureOf(6, 5, LetterF);
const Picture kDot = PictureOf(1, 1, Busy);

struct UnpackCase {
  const char* name;
  std::vector<std::uint8_t> bytes;
  bool withDirectory;  // -C out; without, the container's own folder
  int exitCode;
  std::map<int, Picture> written;  // slot number -> the picture its file must hold
  std::vector<int> removed;        // slot numbers whose old file must be gone
  std::vector<int> kept;           // slot numbers whose old file must be untouched
  std::vector<const char*> lines;  // stdout, in full; %1 is the folder written into
  const char* err;                 // %1 is the folder written into
  bool salvage = false;            // unpack --salvage
};

std::vector<UnpackCase> UnpackCases() {
  const ContainerBytes twoPictures = Container({{0, kF}, {2, kDot}});
  const std::vector<const char*> twoPictureLines = {
      "slot 1: 1.bmp, 6 x 5", "slot 2: empty",    "removed %1/2.bmp",
      "slot 3: 3.bmp, 1 x 1", "slot 4: empty",    "removed %1/4.bmp",
      "slot 5: empty",        "removed %1/5.bmp", "slot 6: empty",
      "removed %1/6.bmp",     "slot 7: empty",    "removed %1/7.bmp",
      "slot 8: empty",        "removed %1/8.bmp", "unpacked StartUpRes.dll into %1/"};
  // clang-format off
  return {
      {"into -C DIR", twoPictures.bytes, true, 0, {{1, kF}, {3, kDot}}, {2, 4, 5, 6, 7, 8}, {}, twoPictureLines, ""},
      {"into the container's own folder", twoPictures.bytes, false, 0, {{1, kF}, {3, kDot}}, {2, 4, 5, 6, 7, 8}, {},
       twoPictureLines, ""},
      {"a file that ends after entry 2", Container({{0, kF}}, 2).bytes, true, 0, {{1, kF}}, {2}, {3, 4, 5, 6, 7, 8},
       {"slot 1: 1.bmp, 6 x 5", "slot 2: empty", "removed %1/2.bmp",
        "slot 3: no entry in the file, left as it was", "slot 4: no entry in the file, left as it was",
        "slot 5: no entry in the file, left as it was", "slot 6: no entry in the file, left as it was",
        "slot 7: no entry in the file, left as it was", "slot 8: no entry in the file, left as it was",
        "unpacked StartUpRes.dll into %1/"},
       ""},
      {"a file cut inside the file header", {8, 0}, true, 1, {}, {}, {1, 2, 3, 4, 5, 6, 7, 8}, {},
       "bootpane-cli: StartUpRes.dll: Read beyond end of file\n"},
      {"a file cut inside entry 3's header: nothing changes", Container({{0, kF}}, 3).Cut(4 + 20 + 60 + 20 + 5).bytes,
       false, 1, {}, {}, {1, 2, 3, 4, 5, 6, 7, 8}, {}, "bootpane-cli: slot 3: StartUpRes.dll: Read beyond end of file\n"},
      {"the same file salvaged", Container({{0, kF}}, 3).Cut(4 + 20 + 60 + 20 + 5).bytes, false, 1,
       {{1, kF}}, {2}, {3, 4, 5, 6, 7, 8},
       {"slot 1: 1.bmp, 6 x 5", "slot 2: empty", "removed %1/2.bmp",
        "slot 3: not reached for the error below, left as it was", "slot 4: not reached for the error below, left as it was",
        "slot 5: not reached for the error below, left as it was", "slot 6: not reached for the error below, left as it was",
        "slot 7: not reached for the error below, left as it was", "slot 8: not reached for the error below, left as it was"},
       "bootpane-cli: slot 3: StartUpRes.dll: Read beyond end of file\n", true},
  };
  // clang-format on
}

TEST_F(CliTest, UnpackWritesThePicturesOfTheContainer) {
  const QByteArray oldFile = "an older slot file";
  for (const UnpackCase& c : UnpackCases()) {
    const QString folder = c.withDirectory ? QStringLiteral("out") : QStringLiteral("StartUpRes");
    QDir(Path(folder)).removeRecursively();
    MakeFolder(folder);
    for (int n = 1; n <= kSlotCount; ++n) WriteBytes(Path("%1/%2.bmp").arg(folder).arg(n), oldFile);
    WriteBytes(Path("StartUpRes.dll"), c.bytes);

    QStringList arguments = {"unpack", "StartUpRes.dll"};
    if (c.withDirectory)
      arguments << "-C"
                << "out";
    if (c.salvage) arguments << "--salvage";
    const CliRun run = Run(arguments);
    EXPECT_EQ(run.exitCode, c.exitCode) << c.name;
    EXPECT_EQ(run.err, QString::fromUtf8(c.err).replace("%1", folder)) << c.name;
    QStringList expected;
    for (const char* line : c.lines) expected << QString::fromUtf8(line).replace("%1", folder);
    EXPECT_EQ(run.lines, expected) << c.name << "\n" << Show(run.lines);
    const QString slotFile = Path(folder + "/%1.bmp");
    for (const auto& [slot, picture] : c.written) ExpectPicture(slotFile.arg(slot), picture, c.name);
    for (int slot : c.removed) EXPECT_FALSE(QFile::exists(slotFile.arg(slot))) << c.name << ", " << slot;
    for (int slot : c.kept) EXPECT_EQ(ReadBytes(slotFile.arg(slot)), oldFile) << c.name << ", " << slot;
  }
}

// The system calls that make the unpack durable, as strace sees them: each
// slot file's bytes reach the disk before its name points at them, and the
// folder, whose flush makes the new names last, is flushed once, after the
// last name and before the line that says the unpack is done.
TEST_F(CliTest, UnpackFlushesEachFileThenTheFolderOnceBeforeItSaysDone) {
  if (QProcess::execute("strace", {"-o", "/dev/null", "true"}) != 0) GTEST_SKIP() << "strace cannot trace here";
  WriteBytes(Path("StartUpRes.dll"), Container({{0, kF}, {2, kDot}, {3, kF}}).bytes);
  MakeFolder("out");
  // LeakSanitizer cannot work under a tracer; the other runs look for leaks.
  const QByteArray sanitizerOptions = qgetenv("ASAN_OPTIONS");
  qputenv("ASAN_OPTIONS", sanitizerOptions + (sanitizerOptions.isEmpty() ? "" : ":") + "detect_leaks=0");
  const CliRun run =
      RunCli({"-f", "-s", "4096", "-o", Path("calls.log"), "-e", "trace=fdatasync,fsync,linkat,rename,renameat2,write",
              QStringLiteral(BOOTPANE_CLI), "unpack", "StartUpRes.dll", "-C", "out"},
             dir.path(), {}, QStringLiteral("strace"));
  qputenv("ASAN_OPTIONS", sanitizerOptions);
  ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
  // The calls of the command's own thread, the one that says it is done;
  // threads that write slot files beside it flush them too, which adds to
  // what it does and changes nothing of its order. A call another thread
  // interrupts strace splits into "<unfinished ...>" and "<... resumed>":
  // joined here. strace pads a short process number with spaces.
  const QString log = QString::fromUtf8(ReadBytes(Path("calls.log")));
  static const QRegularExpression threadAndCall(R"re(^(\d+)\s+(.*)$)re");
  static const QRegularExpression resumed(R"re(^<\.\.\. \w+ resumed>(.*)$)re");
  QMap<QString, QString> unfinished;                // by thread
  std::vector<std::pair<QString, QString>> joined;  // thread, call
  QString command;
  for (const QString& line : log.split(u'\n')) {
    const QRegularExpressionMatch m = threadAndCall.match(line);
    if (!m.hasMatch()) continue;
    const QString thread = m.captured(1);
    QString call = m.captured(2);
    if (const QRegularExpressionMatch r = resumed.match(call); r.hasMatch())
      call = unfinished.take(thread) + r.captured(1);
    if (call.endsWith(" <unfinished ...>")) {
      unfinished[thread] = call.chopped(qsizetype(sizeof " <unfinished ...>" - 1));
      continue;
    }
    if (call.startsWith("write(1, ") && call.contains("unpacked StartUpRes.dll into out/")) command = thread;
    joined.emplace_back(thread, call);
  }
  QStringList ownCalls;
  for (const auto& [thread, call] : joined) {
    if (thread == command) ownCalls << call;
  }
  // Each call reduced to what it did: "data" (a file's bytes flushed),
  // "name N.bmp", "folder" (a flush of a folder), "done" (the completion line).
  QStringList calls;
  static const QRegularExpression named(R"re(^(?:linkat|rename|renameat2)\(.*"out/(\d\.bmp)".*= 0$)re");
  for (const QString& call : ownCalls) {
    if (call.startsWith("fdatasync(")) calls << "data";
    if (const QRegularExpressionMatch m = named.match(call); m.hasMatch()) calls << "name " + m.captured(1);
    if (call.startsWith("fsync(")) calls << "folder";
    if (call.startsWith("write(1, ") && call.contains("unpacked StartUpRes.dll into out/")) calls << "done";
  }
  const QStringList expected = {"data", "name 1.bmp", "data", "name 3.bmp", "data", "name 4.bmp", "folder", "done"};
  EXPECT_EQ(calls, expected) << log.toStdString();
}

// A file the unpack cannot read to its end, or one that is plainly something
// else, leaves the folder of the user's slot files byte for byte as it was.
TEST_F(CliTest, AFailedUnpackLeavesTheFolderAsItWas) {
  const ContainerBytes whole = Container({{0, kF}, {2, kDot}, {4, kF}});
  const std::size_t entry[] = {4, 4 + 80, 4 + 100, 4 + 122, 4 + 142, 4 + 222};  // where entries 1 to 6 start
  std::vector<std::pair<std::string, QByteArray>> files = {
      {"a Windows library", QByteArray("MZ\x90\x00\x03\x00\x00\x00\x04\x00\x00\x00\xff\xff", 14)},
      {"a PNG", QByteArray("\x89PNG\r\n\x1a\n\x00\x00\x00\rIHDR", 16)},
      {"a ZIP", QByteArray("PK\x03\x04\x14\x00\x00\x00\x08\x00", 10)},
      {"cut in the file header", QByteArray(2, '\x08')},
  };
  const auto cut = [&](std::size_t size) {
    return QByteArray(reinterpret_cast<const char*>(whole.bytes.data()), qsizetype(size));
  };
  for (int i = 0; i < 6; ++i)
    files.push_back({"cut in entry " + std::to_string(i + 1) + "'s header", cut(entry[i] + 9)});
  for (const int i : {0, 2, 4})
    files.push_back({"a lone byte in picture " + std::to_string(i + 1), cut(entry[i] + 20 + 7)});

  MakeFolder("mine");
  for (int n = 1; n <= kSlotCount; ++n) WriteBmp(Path("mine/%1.bmp").arg(n), n, 2, Busy);
  WriteBytes(Path("mine/notes.txt"), QByteArray("the user's own"));
  const QDir mine(Path("mine"));
  const auto snapshot = [&] { return FilesIn(mine); };
  const std::map<QString, QByteArray> before = snapshot();
  for (const auto& [name, bytes] : files) {
    WriteBytes(Path("StartUpRes.dll"), bytes);
    const CliRun run = Run({"unpack", "StartUpRes.dll", "-C", "mine"});
    EXPECT_EQ(run.exitCode, 1) << name;
    EXPECT_EQ(run.lines, QStringList()) << name << "\n" << Show(run.lines);
    EXPECT_TRUE(snapshot() == before) << name;
  }
}

// A user's own 2.bmp beside the container is none of the unpack's business:
// without -C it writes into a folder of the container's name, made for it.
TEST_F(CliTest, UnpackWithoutAFolderLeavesTheCurrentFolderAlone) {
  const QByteArray usersOwn = "the user's own picture";
  // A name of dots before the suffix would name this folder or its parent.
  const std::map<QString, QString> folders = {{"StartUpRes.dll", "StartUpRes"},
                                              {"backup", "backup.unpacked"},
                                              {"-", "StartUpRes"},
                                              {"..dll", "..dll.unpacked"},
                                              {"...dll", "...dll.unpacked"}};
  for (const auto& [name, expectedFolder] : folders) {
    const QByteArray nameBytes = name.toUtf8();
    const char* container = nameBytes.constData();
    QDir(Path(expectedFolder)).removeRecursively();
    WriteBytes(Path("2.bmp"), usersOwn);
    WriteBytes(Path("1.bmp"), usersOwn);
    const ContainerBytes bytes = Container({{0, kF}});
    Streams streams;
    if (QString::fromUtf8(container) == "-") {
      streams.input = QByteArray(reinterpret_cast<const char*>(bytes.bytes.data()), qsizetype(bytes.bytes.size()));
    } else {
      WriteBytes(Path(container), bytes.bytes);
    }

    const CliRun run = Run({"unpack", container}, {}, streams);
    ASSERT_EQ(run.exitCode, 0) << container << ": " << run.err.toStdString();
    EXPECT_EQ(ReadBytes(Path("2.bmp")), usersOwn) << container;
    EXPECT_EQ(ReadBytes(Path("1.bmp")), usersOwn) << container;
    ExpectPicture(Path(expectedFolder + "/1.bmp"), kF, container);
    EXPECT_TRUE(run.lines.contains("slot 1: 1.bmp, 6 x 5")) << container << "\n" << Show(run.lines);
    // Nothing was there to remove, so nothing is said to be removed.
    EXPECT_FALSE(run.out.contains("removed")) << container << "\n" << Show(run.lines);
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

  // clang-format off
  const PackCase cases[] = {
      {"from a folder", {"pics"}, "", {"pics/1.bmp", "", "", "pics/4.bmp", "", "pics/6.bmp", "", ""}},
      {"from the current folder", {}, "pics", {"pics/1.bmp", "", "", "pics/4.bmp", "", "pics/6.bmp", "", ""}},
      {"from N=FILE", {"7=pics/1.bmp", "2=" + rgb16}, "", {"", rgb16Name.constData(), "", "", "", "", "pics/1.bmp", ""}},
      {"from a folder with a trailing slash", {"pics/"}, "", {"pics/1.bmp", "", "", "pics/4.bmp", "", "pics/6.bmp", "", ""}},
      {"slot 8 from N=FILE", {"8=pics/6.bmp", "1=pics/4.bmp"}, "", {"pics/4.bmp", "", "", "", "", "", "", "pics/6.bmp"}},
  };
  // clang-format on
  for (const PackCase& c : cases) {
    const CliRun run =
        Run(QStringList{"pack", "-o", Path("cli.dll")} + c.arguments, QString::fromUtf8(c.workingFolder));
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

    QStringList expectedLines;  // one per slot, what the window's labels say
    for (int i = 0; i < kSlotCount; ++i) {
      QString label = window.labels[std::size_t(i)];
      label = label == MissingSlotLabel(i) ? QStringLiteral("empty")
                                           : label.replace(" -> W:", ", ").replace(" x H:", " x ");
      expectedLines << QStringLiteral("slot %1: ").arg(i + 1) + label;
    }
    expectedLines << "wrote " + Path("cli.dll");
    EXPECT_EQ(run.lines, expectedLines) << c.name;
    ASSERT_EQ(window.messages, QStringList{QString::fromUtf16(kPackDoneText)}) << c.name;
  }
}

// The last slot is entry 8 of the file, not dropped and not moved up.
TEST_F(CliTest, PackPutsSlotEightIntoEntryEight) {
  WriteBmp(Path("night.bmp"), 3, 2, Busy);
  ASSERT_EQ(Run({"pack", "-o", "eight.dll", "8=night.bmp"}).exitCode, 0);
  const CliRun info = Run({"info", "--json", "eight.dll"});
  const QJsonArray entries = QJsonDocument::fromJson(info.out).object()["entries"].toArray();
  ASSERT_EQ(entries.size(), kSlotCount) << info.out.toStdString();
  for (int i = 0; i < kSlotCount - 1; ++i) EXPECT_EQ(entries[i]["present"].toInt(), 0) << "entry " << i + 1;
  EXPECT_EQ(entries[7]["present"].toInt(), 1);
  EXPECT_EQ(entries[7]["width"].toInt(), 3);
  EXPECT_EQ(entries[7]["height"].toInt(), 2);
  ExpectPictureAfterUnpack("eight.dll", 8, PictureOf(3, 2, Busy));
}

// Every spelling of an option means the same, wherever it stands, and after
// -- a name may start with '-'.
TEST_F(CliTest, ArgumentFormsMeanTheSame) {
  MakeFolder("pics");
  MakeFolder("-pics");
  MakeFolder("=pics");
  WriteBmp(Path("pics/1.bmp"), 6, 5, LetterF);
  WriteBmp(Path("-pics/1.bmp"), 6, 5, LetterF);
  WriteBmp(Path("=pics/1.bmp"), 6, 5, LetterF);
  WriteBytes(Path("-x.dll"), Container({{0, kF}}).bytes);
  ASSERT_EQ(Run({"pack", "-o", "reference.dll", "1=pics/1.bmp"}).exitCode, 0);
  const QByteArray reference = ReadBytes(Path("reference.dll"));
  ASSERT_GT(reference.size(), 164);

  // clang-format off
  const QStringList packs[] = {
      {"pack", "-oout.dll", "1=pics/1.bmp"},           {"pack", "--output", "out.dll", "1=pics/1.bmp"},
      {"pack", "--output=out.dll", "1=pics/1.bmp"},     {"pack", "1=pics/1.bmp", "-o", "out.dll"},
      {"pack", "-o", "out.dll", "--", "-pics"},         {"pack", "-q", "-o", "out.dll", "pics"},
      {"pack", "--quiet", "--output=out.dll", "pics"}, {"pack", "-o", "out.dll", "=pics"},  // no slot number: a folder
  };
  // clang-format on
  for (const QStringList& arguments : packs) {
    QFile::remove(Path("out.dll"));
    const CliRun run = Run(arguments);
    ASSERT_EQ(run.exitCode, 0) << arguments.join(' ').toStdString() << ": " << run.err.toStdString();
    EXPECT_EQ(ReadBytes(Path("out.dll")), reference) << arguments.join(' ').toStdString();
    const bool quiet = arguments.contains("-q") || arguments.contains("--quiet");
    // Quiet prints nothing but errors.
    EXPECT_EQ(run.lines.size(), quiet ? 0 : kSlotCount + 1) << Show(run.lines);
    if (!quiet) {
      EXPECT_EQ(run.lines.value(kSlotCount), "wrote out.dll") << arguments.join(' ').toStdString();
    }
  }

  // clang-format off
  const QStringList unpacks[] = {
      {"unpack", "-C", "d1", "--", "-x.dll"},      {"unpack", "--directory=d2", "--", "-x.dll"},
      {"unpack", "--directory", "d3", "--", "-x.dll"}, {"unpack", "-Cd4", "--", "-x.dll"},
      {"unpack", "-q", "-C", "d5", "--", "-x.dll"},
  };
  // clang-format on
  for (int i = 0; i < int(std::size(unpacks)); ++i) {
    const QString folder = QStringLiteral("d%1").arg(i + 1);
    MakeFolder(folder);
    WriteBytes(Path(folder + "/2.bmp"), QByteArray("old"));
    const CliRun run = Run(unpacks[i]);
    ASSERT_EQ(run.exitCode, 0) << unpacks[i].join(' ').toStdString() << ": " << run.err.toStdString();
    ExpectPicture(Path(folder + "/1.bmp"), kF, "unpacked");
    const bool quiet = unpacks[i].contains("-q");
    EXPECT_EQ(run.lines.contains("removed " + folder + "/2.bmp"), !quiet) << Show(run.lines);
    EXPECT_FALSE(QFile::exists(Path(folder + "/2.bmp")));
    EXPECT_EQ(run.lines.contains("slot 1: 1.bmp, 6 x 5"), !unpacks[i].contains("-q")) << Show(run.lines);
  }

  const CliRun info = Run({"info", "--", "-x.dll"});
  EXPECT_EQ(info.exitCode, 0) << info.err.toStdString();
  EXPECT_EQ(info.lines.value(0), "-x.dll: 224 bytes, entryCount 8") << Show(info.lines);
}

// "-" is standard input for info and unpack, standard output for pack and
// convert; what goes through a stream is what goes into a file.
TEST_F(CliTest, DashIsStandardInputAndOutput) {
  WriteBmp(Path("one.bmp"), 6, 5, LetterF);
  WriteBmp(Path("two.bmp"), 3, 2, Busy);
  const ContainerBytes good = GoodFile();
  WriteBytes(Path("good.dll"), good.bytes);

  Streams fromGood;
  fromGood.inputFile = Path("good.dll");
  const CliRun fromFile = Run({"info", "good.dll"});
  const CliRun fromStdin = Run({"info", "-"}, {}, fromGood);
  EXPECT_EQ(fromStdin.exitCode, 0);
  EXPECT_EQ(fromStdin.lines.value(0), "-: 178 bytes, entryCount 8");
  EXPECT_EQ(fromStdin.lines.mid(1), fromFile.lines.mid(1));

  MakeFolder("out");
  const CliRun unpack = Run({"unpack", "-", "-C", "out"}, {}, fromGood);
  EXPECT_EQ(unpack.exitCode, 0) << unpack.err.toStdString();
  ExpectPicture(Path("out/1.bmp"), PictureOf(3, 2, Busy), "from stdin");
  ExpectPicture(Path("out/3.bmp"), PictureOf(1, 1, LetterF), "from stdin");

  ASSERT_EQ(Run({"pack", "-o", "file.dll", "1=one.bmp", "8=two.bmp"}).exitCode, 0);
  const CliRun pack = Run({"pack", "-o", "-", "1=one.bmp", "8=two.bmp"});
  EXPECT_EQ(pack.exitCode, 0) << pack.err.toStdString();
  EXPECT_EQ(pack.out, ReadBytes(Path("file.dll")));
  EXPECT_TRUE(pack.err.contains("slot 8: two.bmp, 3 x 2\n")) << pack.err.toStdString();  // the lines go to stderr
  EXPECT_TRUE(pack.err.endsWith("wrote standard output\n")) << pack.err.toStdString();

  // Only a bare "-" is a stream: "d/-" is the file "-" in d, as "./-" is here.
  MakeFolder("d");
  const CliRun intoFile = Run({"pack", "-o", "d/-", "1=one.bmp", "8=two.bmp"});
  EXPECT_EQ(intoFile.exitCode, 0) << intoFile.err.toStdString();
  EXPECT_EQ(ReadBytes(Path("d/-")), ReadBytes(Path("file.dll")));
  EXPECT_TRUE(intoFile.out.endsWith("wrote d/-\n")) << "the lines, not the container, on stdout";
  const CliRun namedDash = Run({"info", "d/-"}, {}, fromGood);
  EXPECT_EQ(namedDash.lines.value(0),
            QStringLiteral("d/-: %1 bytes, entryCount 8").arg(ReadBytes(Path("file.dll")).size()));

  ASSERT_EQ(Run({"convert", "one.bmp", "-o", "file.bmp", "--size", "4x3"}).exitCode, 0);
  const CliRun convert = Run({"convert", "one.bmp", "-o", "-", "--size", "4x3", "-q"});
  EXPECT_EQ(convert.exitCode, 0) << convert.err.toStdString();
  EXPECT_EQ(convert.out, ReadBytes(Path("file.bmp")));
  EXPECT_EQ(convert.err, "");
}

// A run through the shell, for what QProcess cannot arrange: a closed
// standard output, a pipe from a program that never ends.
CliRun RunShell(const QString& script, const QString& workingDirectory) {
  QProcess shell;
  shell.setWorkingDirectory(workingDirectory);
  shell.setProcessEnvironment(Headless());
  shell.start(QStringLiteral("/bin/sh"),
              {QStringLiteral("-c"), script, QStringLiteral("sh"), QStringLiteral(BOOTPANE_CLI)});
  CliRun run;
  if (!shell.waitForFinished(120000)) {  // a guard against a run that never ends, not a time goal
    shell.kill();
    shell.waitForFinished(-1);
    ADD_FAILURE() << "did not end: " << script.toStdString();
    return run;
  }
  run.exitCode = shell.exitCode();
  run.out = shell.readAllStandardOutput();
  run.err = QString::fromUtf8(shell.readAllStandardError());
  return run;
}

// Output that cannot be written is a failure, as coreutils have it: a
// closed standard output is noticed, for the lines and for a file sent there.
TEST_F(CliTest, AClosedStandardOutputIsAFailure) {
  WriteBytes(Path("good.dll"), GoodFile().bytes);
  WriteBmp(Path("one.bmp"), 6, 5, LetterF);
  const struct {
    const char* script;
    const char* err;
  } cases[] = {
      {"\"$1\" info good.dll >&-", "bootpane-cli: -: cannot write standard output (Bad file descriptor)\n"},
      {"\"$1\" pack -o - 1=one.bmp >&-", "bootpane-cli: -: standard output is closed\n"},
      {"\"$1\" convert one.bmp --size 4x3 -o - >&-", "bootpane-cli: -: standard output is closed\n"},
  };
  for (const auto& c : cases) {
    const CliRun run = RunShell(QString::fromUtf8(c.script), dir.path());
    EXPECT_EQ(run.exitCode, 1) << c.script;
    EXPECT_EQ(run.err.toStdString(), c.err) << c.script;
  }
}

// A stream that never ends is read as far as the largest container goes,
// and no further: `info -` stops and says how much it read. The commands
// that keep standard input in a file, to read it through before they write
// (unpack -, pack N=-, convert -), keep no more than that either, rather
// than fill the disk, and write nothing.
TEST_F(CliTest, AStreamThatNeverEndsStops) {
  const std::string stopped =
      "stopped after 1073741989 bytes: no container holds more than 1073741988 (eight pictures at the size limit)\n";
  Streams zeros;
  zeros.inputFile = QStringLiteral("/dev/zero");
  const CliRun fromZeros = Run({"info", "-"}, {}, zeros);
  EXPECT_EQ(fromZeros.exitCode, 1);
  EXPECT_EQ(fromZeros.err.toStdString(), "bootpane-cli: -: " + stopped);
  const CliRun fromYes = RunShell(QStringLiteral("yes | \"$1\" info -"), dir.path());
  EXPECT_EQ(fromYes.exitCode, 1);
  EXPECT_EQ(fromYes.err.toStdString(), "bootpane-cli: -: " + stopped);

  const std::string kept =
      "stopped after 1073741989 bytes: standard input is kept no further than 1073741988 bytes, the most a container "
      "holds (eight pictures at the size limit)\n";
  const struct {
    const char* command;
    const char* err;
  } keeping[] = {
      {"unpack - -C out", "bootpane-cli: -: "},
      {"pack -o out/StartUpRes.dll 1=-", "bootpane-cli: slot 1: -: "},
      {"convert - --size 4x4 -o out/1.bmp", "bootpane-cli: -: "},
  };
  MakeFolder("out");
  for (const auto& c : keeping) {
    const QString script = QStringLiteral("yes | TMPDIR=\"$PWD\" \"$1\" ") + QString::fromUtf8(c.command);
    const CliRun run = RunShell(script, dir.path());
    EXPECT_EQ(run.exitCode, 1) << c.command;
    EXPECT_EQ(run.err.toStdString(), c.err + kept) << c.command;
    EXPECT_TRUE(FilesIn(QDir(dir.path())).empty()) << c.command << ": the kept stream was left behind";
    EXPECT_TRUE(FilesIn(QDir(Path("out"))).empty()) << c.command << ": wrote a file";
  }
}

// An I/O error names its file and adds the system's own reason to the text
// the window shows.
TEST_F(CliTest, IoErrorsNameTheFileAndTheSystemsReason) {
  WriteBmp(Path("one.bmp"), 6, 5, LetterF);
  Streams full;
  full.outputFile = QStringLiteral("/dev/full");
  const CliRun pack = Run({"pack", "-o", "-", "1=one.bmp"}, {}, full);
  EXPECT_EQ(pack.exitCode, 1);
  EXPECT_TRUE(pack.err.endsWith("bootpane-cli: -: I/O error 112 (No space left on device)\n"))
      << pack.err.toStdString();
  EXPECT_FALSE(pack.err.contains("wrote"));
  const CliRun convert = Run({"convert", "one.bmp", "-o", "-", "--size", "4x3"}, {}, full);
  EXPECT_EQ(convert.exitCode, 1);
  EXPECT_EQ(convert.err, "bootpane-cli: -: I/O error 112 (No space left on device)\n");
}

// Past `ulimit -f` the system sends SIGXFSZ, which would kill the program
// without a word and leave its temporary; the program takes it as a full
// disk instead, and the earlier file stays whole.
TEST_F(CliTest, AFileSizeLimitIsDiskFullNotADeath) {
  WriteBmp(Path("big.bmp"), 64, 64, Busy);  // 8 KiB of words, 12 KiB of slot file
  WriteBytes(Path("StartUpRes.dll"), QByteArray("the old file"));
  Streams limited;
  limited.fileSizeLimit = 4096;
  const CliRun pack = Run({"pack", "-o", "StartUpRes.dll", "1=big.bmp"}, {}, limited);
  EXPECT_EQ(pack.exitCode, 1);
  EXPECT_TRUE(pack.err.endsWith("bootpane-cli: StartUpRes.dll: Disk full (File too large)\n"))
      << pack.err.toStdString();
  EXPECT_EQ(ReadBytes(Path("StartUpRes.dll")), QByteArray("the old file"));

  ASSERT_EQ(Run({"pack", "-o", "whole.dll", "1=big.bmp"}).exitCode, 0);
  MakeFolder("out");
  const CliRun unpack = Run({"unpack", "whole.dll", "-C", "out"}, {}, limited);
  EXPECT_EQ(unpack.exitCode, 1);
  EXPECT_TRUE(unpack.err.contains("Disk full")) << unpack.err.toStdString();
  EXPECT_EQ(QDir(Path("out")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList())
      << "neither a cut-off 1.bmp nor a temporary";
  QStringList names = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
  names.sort();
  EXPECT_EQ(names, (QStringList{"StartUpRes.dll", "big.bmp", "whole.dll"}));
}

// --- convert -----------------------------------------------------------------

// 40 x 20: the left quarter green, the next red, the right half blue, so that
// each fit shows: cover crops the green away, contain adds bars, stretch keeps all.
ColorValue Quarters(int x, int) { return x < 10 ? kGreen : x < 20 ? kRed : kBlue; }

ColorValue Device(ColorValue c) { return Rgb565ToColor(ColorToRgb565(c)); }

struct ConvertCase {
  const char* name;
  QStringList options;
  int width, height;
  std::vector<std::tuple<int, int, ColorValue>> pixels;  // x, y and the colour there
};

TEST_F(CliTest, ConvertSizesAndFitsThePicture) {
  ASSERT_TRUE(MakeImage(40, 20, Quarters).save(Path("photo.png")));
  WriteBytes(Path("device.dll"), Container({{0, PictureOf(3, 2, Busy)}, {1, PictureOf(12, 7, Busy)}}).bytes);
  // clang-format off
  const ConvertCase cases[] = {
      {"cover", {"--size", "8x8"}, 8, 8, {{0, 4, kRed}, {7, 4, kBlue}, {0, 0, kRed}}},
      {"contain", {"--size=8x8", "--fit=contain", "--background=white"}, 8, 8,
       {{4, 0, kWhiteColor}, {4, 7, kWhiteColor}, {0, 3, kGreen}, {7, 3, kBlue}}},
      {"contain on black", {"--size=8x8", "--fit", "contain"}, 8, 8, {{4, 0, 0}, {0, 3, kGreen}}},
      {"stretch", {"--size", "8x8", "--fit", "stretch"}, 8, 8, {{0, 0, kGreen}, {3, 7, kRed}, {7, 7, kBlue}}},
      {"like a container's slot 1", {"--like", "device.dll"}, 3, 2, {}},
      {"like a container's slot 2", {"--like=device.dll:2", "--dither", "diffusion"}, 12, 7, {{11, 3, kBlue}}},
  };
  // clang-format on
  for (const ConvertCase& c : cases) {
    QFile::remove(Path("out.bmp"));
    const CliRun run = Run(QStringList{"convert", "photo.png", "-o", "out.bmp"} + c.options);
    ASSERT_EQ(run.exitCode, 0) << c.name << ": " << run.err.toStdString();
    EXPECT_EQ(run.lines, QStringList{QStringLiteral("photo.png -> out.bmp, %1 x %2").arg(c.width).arg(c.height)})
        << c.name;
    WorkingImage image;
    ASSERT_NO_THROW(image.LoadFromFile(ToPath(Path("out.bmp")), SystemFiles())) << c.name;
    ASSERT_EQ(image.Width(), c.width) << c.name;
    ASSERT_EQ(image.Height(), c.height) << c.name;
    for (const auto& [x, y, colour] : c.pixels) {
      EXPECT_EQ(image.Pixel(x, y), Device(colour)) << c.name << ", pixel " << x << "," << y;
    }
    for (int y = 0; y < image.Height(); ++y) {
      for (int x = 0; x < image.Width(); ++x) {
        ASSERT_EQ(image.Pixel(x, y), Device(image.Pixel(x, y))) << c.name << ": no device colour at " << x << "," << y;
      }
    }
  }
}

// Each channel within `tolerance` of the other colour's: a JPEG's colours move a little.
bool Near(ColorValue a, ColorValue b, int tolerance = 48) {
  for (int shift : {0, 8, 16}) {
    if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > tolerance) return false;
  }
  return true;
}

// A JPEG that says "turn me 90 degrees" comes out upright, and a PNG's
// transparent part shows the background, through the real executable.
TEST_F(CliTest, ConvertTurnsUprightAndFillsTransparency) {
  QImage sideways(32, 16, QImage::Format_RGB32);  // on its side: the left half is the top
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 32; ++x) sideways.setPixel(x, y, x < 16 ? qRgb(255, 0, 0) : qRgb(0, 0, 255));
  }
  QImageWriter writer(Path("sideways.jpg"), "jpeg");
  writer.setTransformation(QImageIOHandler::TransformationRotate90);
  writer.setQuality(95);
  ASSERT_TRUE(writer.write(sideways)) << writer.errorString().toStdString();
  QImage halfClear(8, 8, QImage::Format_ARGB32);
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) halfClear.setPixel(x, y, x < 4 ? qRgba(0, 0, 0, 0) : qRgba(255, 0, 0, 255));
  }
  ASSERT_TRUE(halfClear.save(Path("clear.png")));

  const CliRun upright = Run({"convert", "sideways.jpg", "-o", "upright.bmp", "--size", "16x32", "--fit", "stretch"});
  ASSERT_EQ(upright.exitCode, 0) << upright.err.toStdString();
  WorkingImage image;
  image.LoadFromFile(ToPath(Path("upright.bmp")), SystemFiles());
  ASSERT_EQ(image.Width(), 16);
  ASSERT_EQ(image.Height(), 32);
  EXPECT_TRUE(Near(image.Pixel(8, 4), kRed)) << std::hex << image.Pixel(8, 4);
  EXPECT_TRUE(Near(image.Pixel(8, 27), kBlue)) << std::hex << image.Pixel(8, 27);

  const CliRun clear = Run({"convert", "clear.png", "-o", "clear.bmp", "--size=8x8", "--background", "#ffffff"});
  ASSERT_EQ(clear.exitCode, 0) << clear.err.toStdString();
  image.LoadFromFile(ToPath(Path("clear.bmp")), SystemFiles());
  EXPECT_EQ(image.Pixel(1, 4), Device(kWhiteColor));
  EXPECT_EQ(image.Pixel(6, 4), Device(kRed));
}

// A damaged picture ends the command with one line in the program's words,
// the decoder's reason in brackets, and no output; what a decoder says of a
// picture it read whole (bytes skipped before a marker, a text chunk
// whose CRC is wrong) never shows, not even as one of Qt's log lines.
TEST_F(CliTest, ConvertNamesADamagedPictureAndKeepsHarmlessWarningsQuiet) {
  const QImage picture = MakeImage(40, 20, Quarters);
  ASSERT_TRUE(picture.save(Path("whole.jpg"), "JPEG", 95));
  ASSERT_TRUE(picture.save(Path("whole.png"), "PNG"));
  const QByteArray jpeg = ReadBytes(Path("whole.jpg")), png = ReadBytes(Path("whole.png"));
  const qsizetype scan = jpeg.indexOf("\xFF\xDA"), end = jpeg.lastIndexOf("\xFF\xD9");
  ASSERT_GT(scan, 0);
  ASSERT_GT(end, scan);
  // After the header chunk: a text chunk "A" = "abc" whose CRC (0) is wrong.
  const QByteArray badText("\0\0\0\x05tEXtA\0abc\0\0\0\0", 17);
  struct Case {
    const char* name;
    QByteArray bytes;
    const char* error;  // the whole of standard error
  };
  // clang-format off
  const Case cases[] = {
      {"a JPEG cut short", jpeg.left((scan + end) / 2),
       "bootpane-cli: photo: the picture is damaged (premature end of data segment)\n"},
      {"a PNG cut short", png.left(png.size() - 20), "bootpane-cli: photo: the picture is damaged (premature end of data)\n"},
      {"a JPEG with bytes before its scan", jpeg.left(scan) + QByteArray("\1\2\3") + jpeg.mid(scan), ""},
      {"a PNG with a damaged text chunk", png.left(33) + badText + png.mid(33), ""},
  };
  // clang-format on
  for (const Case& c : cases) {
    QFile::remove(Path("out.bmp"));
    WriteBytes(Path("photo"), c.bytes);
    const CliRun run = Run({"convert", "photo", "-o", "out.bmp", "--size", "8x8", "-q"});
    EXPECT_EQ(run.err, QString::fromUtf8(c.error)) << c.name;
    EXPECT_EQ(run.exitCode, *c.error ? 1 : 0) << c.name;
    EXPECT_EQ(QFile::exists(Path("out.bmp")), !*c.error) << c.name;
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

  const CliRun pack =
      Run({"pack", "-o", folder + "/新的.dll", "1=" + folder + "/输出/1.bmp", "6=" + folder + "/输出/夜间.bmp"});
  ASSERT_EQ(pack.exitCode, 0) << pack.err.toStdString();
  EXPECT_TRUE(pack.lines.contains(QStringLiteral("slot 6: 夜间.bmp, 1 x 1"))) << Show(pack.lines);
  const QByteArray packed = ReadBytes(Path(folder + "/新的.dll"));
  EXPECT_EQ(packed, QByteArray(reinterpret_cast<const char*>(original.bytes.data()), qsizetype(original.bytes.size())));
}

// File names are bytes: a slot file named in GBK (as Windows archives carry
// them) is found, and the output is written under exactly the bytes given,
// not under a name with the undecodable bytes replaced.
TEST_F(CliTest, NamesThatAreNotUtf8ArePassedAsTheyAre) {
  WriteBmp(Path("good.bmp"), 6, 5, LetterF);
  QProcess shell;
  shell.setWorkingDirectory(dir.path());
  shell.setProcessEnvironment(Headless());
  // 开机.bmp and a folder 开机 in GBK, and "o" followed by two bytes that
  // are no UTF-8: a slot file, an output, a folder packed and unpacked
  // into, and a picture converted into it.
  shell.start(
      QStringLiteral("/bin/sh"),
      {QStringLiteral("-c"),
       QStringLiteral("set -e; gbk=$(printf '\\277\\252\\273\\372.bmp'); out=$(printf 'o\\306\\364.dll');"
                      " folder=$(printf '\\277\\252\\273\\372'); mkdir \"$folder\";"
                      " cp good.bmp \"$gbk\"; \"$1\" pack -o \"$out\" 1=\"$gbk\"; \"$1\" pack -o plain.dll "
                      "1=good.bmp; \"$1\" unpack -q plain.dll -C \"$folder\"; \"$1\" pack -q -o folder.dll \"$folder\";"
                      " \"$1\" convert -q \"$gbk\" --size 6x5 -o \"$folder/2.bmp\""),
       QStringLiteral("sh"), QStringLiteral(BOOTPANE_CLI)});
  ASSERT_TRUE(shell.waitForFinished(120000));
  ASSERT_EQ(shell.exitCode(), 0) << shell.readAllStandardError().toStdString();
  const std::filesystem::path written = std::filesystem::path(dir.path().toStdString()) / "o\xc6\xf4.dll";
  ASSERT_TRUE(std::filesystem::exists(written));
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(dir.path().toStdString()) / "o\uFFFD\uFFFD.dll"));
  std::ifstream in(written, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(QByteArray::fromStdString(bytes), ReadBytes(Path("plain.dll")));
  EXPECT_EQ(ReadBytes(Path("folder.dll")), ReadBytes(Path("plain.dll")));  // the folder's 1.bmp, unpacked and packed
  EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(dir.path().toStdString()) / "\xbf\xaa\xbb\xfa/2.bmp"));
}

// Several pictures go into one folder, each under its own name; one picture
// goes where -o says, in the format its suffix says; anything else is refused
// before a file is read.
TEST_F(CliTest, ConvertWritesEachPictureInTheFormatOfItsSuffix) {
  ASSERT_TRUE(MakeImage(40, 20, Quarters).save(Path("a.png")));
  ASSERT_TRUE(MakeImage(6, 5, LetterF).save(Path("b.jpg"), "jpeg", 95));
  WriteBmp(Path("c.bmp"), 3, 2, Busy);
  MakeFolder("out");
  const CliRun several = Run({"convert", "a.png", "b.jpg", "c.bmp", "--size", "8x4", "-o", "out/"});
  ASSERT_EQ(several.exitCode, 0) << several.err.toStdString();
  EXPECT_EQ(several.lines,
            (QStringList{"a.png -> out/a.bmp, 8 x 4", "b.jpg -> out/b.bmp, 8 x 4", "c.bmp -> out/c.bmp, 8 x 4"}));
  // Each is what a convert of that picture alone writes.
  for (const QString picture : {"a.png", "b.jpg", "c.bmp"}) {
    ASSERT_EQ(Run({"convert", picture, "--size", "8x4", "-o", "one.bmp"}).exitCode, 0);
    EXPECT_EQ(ReadBytes(Path("out/" + picture.left(1) + ".bmp")), ReadBytes(Path("one.bmp"))) << picture.toStdString();
  }

  // .png holds the very colours of the .bmp, as a PNG.
  ASSERT_EQ(Run({"convert", "a.png", "--size", "8x4", "-o", "same.bmp"}).exitCode, 0);
  const CliRun png = Run({"convert", "a.png", "--size", "8x4", "-o", "same.PNG"});
  ASSERT_EQ(png.exitCode, 0) << png.err.toStdString();
  EXPECT_TRUE(ReadBytes(Path("same.PNG")).startsWith("\x89PNG\r\n\x1a\n"));
  WorkingImage bmp;
  bmp.LoadFromFile(ToPath(Path("same.bmp")), SystemFiles());
  const QImage shared(Path("same.PNG"), "png");
  ASSERT_EQ(shared.size(), QSize(8, 4));
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 8; ++x)
      EXPECT_EQ(shared.pixel(x, y) & 0xFFFFFF, ImageOf(bmp.picture()).pixel(x, y) & 0xFFFFFF) << x << "," << y;
  }

  struct Refusal {
    QStringList arguments;
    const char* error;
    const char* mustNotExist;
  };
  // clang-format off
  const Refusal refusals[] = {
      {{"a.png", "-o", "a.gif"}, "bootpane-cli: a.gif: the output must end in .bmp or .png", "a.gif"},
      {{"a.png", "-o", "picture"}, "bootpane-cli: picture: the output must end in .bmp or .png", "picture"},
      {{"a.png", "b.jpg", "-o", "two.bmp"}, "bootpane-cli: several pictures go into a folder: -o DIR/", "two.bmp"},
      {{"a.png", "out/a.bmp", "-o", "out/"}, "bootpane-cli: out/a.bmp: two pictures would both be written there", ""},
      {{"-", "-o", "out/"}, "bootpane-cli: standard input (-) needs -o FILE, not a folder", ""},
  };
  // clang-format on
  for (const Refusal& r : refusals) {
    const CliRun run = Run(QStringList{"convert", "--size", "8x4"} + r.arguments);
    EXPECT_EQ(run.exitCode, 2) << r.error;
    EXPECT_EQ(run.err, QString::fromUtf8(r.error) + "\nTry 'bootpane-cli convert --help'.\n");
    if (*r.mustNotExist) {
      EXPECT_FALSE(QFileInfo::exists(Path(r.mustNotExist))) << r.error;
    }
  }

  // One picture that fails leaves the others made, and the status says it.
  WriteBytes(Path("bad.png"), QByteArray(20, 'x'));
  const CliRun partly = Run({"convert", "a.png", "bad.png", "c.bmp", "--size", "8x4", "-o", "partly/"});
  EXPECT_EQ(partly.exitCode, 1);
  MakeFolder("partly");
  const CliRun again = Run({"convert", "a.png", "bad.png", "c.bmp", "--size", "8x4", "-o", "partly/"});
  EXPECT_EQ(again.exitCode, 1);
  EXPECT_EQ(again.err, "bootpane-cli: bad.png: Unsupported image format\n");
  EXPECT_TRUE(QFile::exists(Path("partly/a.bmp")));
  EXPECT_TRUE(QFile::exists(Path("partly/c.bmp")));
  EXPECT_FALSE(QFile::exists(Path("partly/bad.bmp")));
}

// A picture on standard input is read as a file is.
TEST_F(CliTest, ConvertReadsStandardInput) {
  ASSERT_TRUE(MakeImage(40, 20, Quarters).save(Path("a.png")));
  ASSERT_EQ(Run({"convert", "a.png", "--size", "8x4", "-o", "file.bmp"}).exitCode, 0);
  Streams input;
  input.inputFile = Path("a.png");
  const CliRun run = Run({"convert", "-", "--size", "8x4", "-o", "stdin.bmp"}, {}, input);
  ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
  EXPECT_EQ(run.lines, QStringList{"standard input -> stdin.bmp, 8 x 4"});
  EXPECT_EQ(ReadBytes(Path("stdin.bmp")), ReadBytes(Path("file.bmp")));
  const CliRun through = Run({"convert", "-", "--size", "8x4", "-o", "-"}, {}, input);
  EXPECT_EQ(through.out, ReadBytes(Path("file.bmp")));
}

// A sideways picture as a phone stores it: the pixels as the sensor read
// them and a box that says how to turn them (irot) or mirror them (imir).
// Made through libheif's own encoder: Debian's heif-enc turns the pixels
// themselves and writes no such box.
void WriteHeif(const QString& path, heif_compression_format format, heif_orientation orientation,
               const QByteArray& iccProfile = {}) {
  heif_context* context = heif_context_alloc();
  heif_image* image = nullptr;
  ASSERT_EQ(heif_image_create(32, 16, heif_colorspace_RGB, heif_chroma_interleaved_RGB, &image).code, heif_error_Ok);
  ASSERT_EQ(heif_image_add_plane(image, heif_channel_interleaved, 32, 16, 8).code, heif_error_Ok);
  int stride = 0;
  uint8_t* plane = heif_image_get_plane(image, heif_channel_interleaved, &stride);
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 32; ++x) {
      uint8_t* p = plane + y * stride + x * 3;
      p[0] = x < 16 ? 255 : 0;  // the left half red, the right half blue
      p[1] = 0;
      p[2] = x < 16 ? 0 : 255;
    }
  }
  if (!iccProfile.isEmpty()) {
    ASSERT_EQ(
        heif_image_set_raw_color_profile(image, "prof", iccProfile.constData(), std::size_t(iccProfile.size())).code,
        heif_error_Ok);
  }
  heif_encoder* encoder = nullptr;
  ASSERT_EQ(heif_context_get_encoder_for_format(context, format, &encoder).code, heif_error_Ok)
      << "no encoder: install libheif1's encoders (x265, aom)";
  heif_encoder_set_lossy_quality(encoder, 95);
  heif_encoding_options* options = heif_encoding_options_alloc();
  options->image_orientation = orientation;
  ASSERT_EQ(heif_context_encode_image(context, image, encoder, options, nullptr).code, heif_error_Ok);
  ASSERT_EQ(heif_context_write_to_file(context, path.toUtf8().constData()).code, heif_error_Ok);
  heif_encoding_options_free(options);
  heif_encoder_release(encoder);
  heif_image_release(image);
  heif_context_free(context);
}

TEST_F(CliTest, ConvertReadsHeicAndAvifUpright) {
  WriteHeif(Path("turned.heic"), heif_compression_HEVC, heif_orientation_rotate_90_cw);
  WriteHeif(Path("mirrored.avif"), heif_compression_AV1, heif_orientation_flip_horizontally);
  ASSERT_TRUE(ReadBytes(Path("turned.heic")).contains("irot"));
  ASSERT_TRUE(ReadBytes(Path("mirrored.avif")).contains("imir"));
  struct HeifCase {
    const char* file;
    const char* size;
    std::vector<std::tuple<int, int, ColorValue>> pixels;
  };
  const HeifCase cases[] = {
      // Turned a quarter clockwise: the left half comes to the top.
      {"turned.heic", "16x32", {{8, 4, kRed}, {8, 27, kBlue}}},
      // Mirrored: the right half comes to the left.
      {"mirrored.avif", "32x16", {{4, 8, kBlue}, {27, 8, kRed}}},
  };
  for (const HeifCase& c : cases) {
    const CliRun run = Run({"convert", c.file, "--size", c.size, "--fit", "stretch", "-o", "out.bmp"});
    ASSERT_EQ(run.exitCode, 0) << c.file << ": " << run.err.toStdString();
    WorkingImage image;
    image.LoadFromFile(ToPath(Path("out.bmp")), SystemFiles());
    for (const auto& [x, y, colour] : c.pixels) {
      EXPECT_TRUE(Near(image.Pixel(x, y), colour))
          << c.file << " at " << x << "," << y << ": " << std::hex << image.Pixel(x, y);
    }
  }
  // Colours mean what the file's profile says: in a space whose red and
  // green primaries are swapped, the stored left half is sRGB's green.
  const QColorSpace swapped(QPointF(0.3127, 0.3290), QPointF(0.30, 0.60), QPointF(0.64, 0.33), QPointF(0.15, 0.06),
                            QColorSpace::TransferFunction::SRgb);
  WriteHeif(Path("profiled.heic"), heif_compression_HEVC, heif_orientation_normal, swapped.iccProfile());
  const CliRun profiled = Run({"convert", "profiled.heic", "--size", "32x16", "--fit", "stretch", "-o", "out.bmp"});
  ASSERT_EQ(profiled.exitCode, 0) << profiled.err.toStdString();
  WorkingImage inSrgb;
  inSrgb.LoadFromFile(ToPath(Path("out.bmp")), SystemFiles());
  EXPECT_TRUE(Near(inSrgb.Pixel(4, 8), kGreen)) << std::hex << inSrgb.Pixel(4, 8);

  // A picture that declares more pixels than the program holds is refused
  // for its size before anything is decoded: here every ispe box of the
  // file says 9000 x 9000, and its coded picture is still 32 x 16.
  QByteArray huge = ReadBytes(Path("turned.heic"));
  for (qsizetype at = huge.indexOf("ispe"); at >= 0; at = huge.indexOf("ispe", at + 4)) {
    for (int side = 0; side < 2; ++side) {
      for (int k = 0; k < 4; ++k) huge[at + 8 + side * 4 + k] = char((9000 >> (24 - 8 * k)) & 0xFF);
    }
  }
  WriteBytes(Path("huge.heic"), huge);
  const CliRun refused = Run({"convert", "huge.heic", "--size", "8x8", "-o", "huge.bmp"});
  EXPECT_EQ(refused.exitCode, 1);
  EXPECT_EQ(refused.err, QStringLiteral("bootpane-cli: huge.heic: %1\n")
                             .arg(QString::fromStdString(ImageSizeClause(9000, 9000).value_or(""))));
  // A file that says HEIC and holds nothing more is refused with libheif's reason.
  WriteBytes(Path("cut.heic"), ReadBytes(Path("turned.heic")).left(40));
  const CliRun cut = Run({"convert", "cut.heic", "--size", "8x8", "-o", "cut.bmp"});
  EXPECT_EQ(cut.exitCode, 1);
  EXPECT_TRUE(cut.err.startsWith("bootpane-cli: cut.heic: ")) << cut.err.toStdString();
  EXPECT_FALSE(QFile::exists(Path("cut.bmp")));
}

// --dry-run says what the unpack would do and leaves every byte as it was.
TEST_F(CliTest, UnpackDryRunChangesNothing) {
  MakeFolder("mine");
  for (int n : {1, 2, 5}) WriteBmp(Path("mine/%1.bmp").arg(n), n, 2, Busy);
  WriteBytes(Path("StartUpRes.dll"), Container({{0, kF}, {2, kDot}}).bytes);
  const QDir mine(Path("mine"));
  const auto snapshot = [&] { return FilesIn(mine); };
  const std::map<QString, QByteArray> before = snapshot();
  for (const char* spelling : {"-n", "--dry-run"}) {
    const CliRun run = Run({"unpack", spelling, "StartUpRes.dll", "-C", "mine"});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(run.lines, (QStringList{"would write mine/1.bmp, 6 x 5", "would remove mine/2.bmp",
                                      "would write mine/3.bmp, 1 x 1", "slot 4: empty", "would remove mine/5.bmp",
                                      "slot 6: empty", "slot 7: empty", "slot 8: empty"}))
        << Show(run.lines);
    EXPECT_TRUE(snapshot() == before) << spelling;
  }
  // Without -C: the folder it would make is named, and not made.
  const CliRun own = Run({"unpack", "-n", "StartUpRes.dll"});
  EXPECT_EQ(own.lines.value(0), "would make the folder StartUpRes/") << Show(own.lines);
  EXPECT_FALSE(QFileInfo::exists(Path("StartUpRes")));
  // A file the unpack would fail on fails the dry run the same way.
  WriteBytes(Path("cut.dll"), Container({{0, kF}}, 3).Cut(4 + 20 + 60 + 20 + 5).bytes);
  const CliRun cut = Run({"unpack", "-n", "cut.dll", "-C", "mine"});
  EXPECT_EQ(cut.exitCode, 1);
  EXPECT_EQ(cut.err, "bootpane-cli: slot 3: cut.dll: Read beyond end of file\n");
  EXPECT_TRUE(snapshot() == before);
}

// --no-clobber refuses an output that exists, and leaves it as it was.
TEST_F(CliTest, NoClobberKeepsAnExistingOutput) {
  WriteBmp(Path("one.bmp"), 6, 5, LetterF);
  WriteBytes(Path("old.dll"), QByteArray("the user's own"));
  WriteBytes(Path("old.bmp"), QByteArray("the user's own"));
  const QStringList refused[] = {
      {"pack", "--no-clobber", "-o", "old.dll", "1=one.bmp"},
      {"convert", "one.bmp", "--size", "4x4", "--no-clobber", "-o", "old.bmp"},
  };
  for (const QStringList& arguments : refused) {
    const CliRun run = Run(arguments);
    EXPECT_EQ(run.exitCode, 1) << arguments.join(' ').toStdString();
    EXPECT_EQ(run.err, QStringLiteral("bootpane-cli: %1: exists, not replaced (--no-clobber)\n")
                           .arg(arguments[arguments.size() - (arguments[0] == "pack" ? 2 : 1)]));
  }
  EXPECT_EQ(ReadBytes(Path("old.dll")), QByteArray("the user's own"));
  EXPECT_EQ(ReadBytes(Path("old.bmp")), QByteArray("the user's own"));
  EXPECT_EQ(Run({"pack", "--no-clobber", "-o", "new.dll", "1=one.bmp"}).exitCode, 0);
  EXPECT_EQ(Run({"convert", "one.bmp", "--size", "4x4", "--no-clobber", "-o", "new.png"}).exitCode, 0);
  EXPECT_EQ(Run({"pack", "-o", "old.dll", "1=one.bmp"}).exitCode, 0);  // without it, replaced as ever
  EXPECT_NE(ReadBytes(Path("old.dll")), QByteArray("the user's own"));
}

// An output that is one of the command's inputs, however it is spelt, is
// refused before anything is written; so is standard input named twice, and
// a --like container that is plainly another kind of file is told as such.
TEST_F(CliTest, NothingIsWrittenOverWhatTheCommandReads) {
  WriteBmp(Path("photo.bmp"), 6, 5, LetterF);
  WriteBmp(Path("other.bmp"), 4, 4, LetterF);
  ASSERT_EQ(Run({"pack", "-o", "S.dll", "1=photo.bmp"}).exitCode, 0);
  ASSERT_TRUE(QFile::copy(Path("S.dll"), Path("box.bmp")));  // a container of any name
  std::vector<std::uint8_t> program = {'M', 'Z', 0x90, 0, 3, 0, 0, 0};
  program.resize(400);
  WriteBytes(Path("pe.dll"), program);
  const QByteArray photo = ReadBytes(Path("photo.bmp")), container = ReadBytes(Path("S.dll"));
  struct Case {
    QStringList arguments;
    int exitCode;
    const char* err;  // the first line of stderr
  };
  const Case cases[] = {
      {{"convert", "photo.bmp", "other.bmp", "--size", "4x4", "-o", "./"},
       1,
       "bootpane-cli: photo.bmp and ./photo.bmp are the same file"},
      {{"convert", "other.bmp", "--size", "4x4", "-o", "x.bmp", "--preview", "./other.bmp"},
       1,
       "bootpane-cli: other.bmp and ./other.bmp are the same file"},
      {{"convert", "other.bmp", "--like", "box.bmp", "-o", "box.bmp"},
       1,
       "bootpane-cli: box.bmp and box.bmp are the same file"},
      {{"sheet", "S.dll", "-o", "./S.dll"}, 1, "bootpane-cli: S.dll and ./S.dll are the same file"},
      {{"testcard", "--like", "box.bmp", "-o", "box.bmp"}, 1, "bootpane-cli: box.bmp and box.bmp are the same file"},
      {{"pack", "-o", "o.dll", "1=-", "2=-"}, 2, "bootpane-cli: standard input (-) can be read once"},
      {{"convert", "-", "--like", "-:2", "-o", "x.bmp"}, 2, "bootpane-cli: standard input (-) can be read once"},
      {{"convert", "other.bmp", "--like", "pe.dll", "-o", "x.bmp"},
       1,
       "bootpane-cli: pe.dll: not a picture container: it is a Windows program file"},
      {{"testcard", "--like", "pe.dll", "-o", "x.bmp"},
       1,
       "bootpane-cli: pe.dll: not a picture container: it is a Windows program file"},
  };
  for (const Case& c : cases) {
    const CliRun run = Run(c.arguments);
    EXPECT_EQ(run.exitCode, c.exitCode) << c.arguments.join(' ').toStdString();
    EXPECT_EQ(run.err.split(u'\n').front().toStdString(), c.err) << c.arguments.join(' ').toStdString();
  }
  EXPECT_EQ(ReadBytes(Path("photo.bmp")), photo);
  EXPECT_EQ(ReadBytes(Path("S.dll")), container);
  EXPECT_EQ(ReadBytes(Path("box.bmp")), container);
  EXPECT_FALSE(QFileInfo::exists(Path("x.bmp")));
  EXPECT_FALSE(QFileInfo::exists(Path("o.dll")));
}

// testcard and sheet write the format their output's suffix names, as
// convert does, and refuse a suffix they cannot write before they write.
TEST_F(CliTest, TheSuffixSaysTheFormatOfATestCardAndASheet) {
  ASSERT_EQ(Run({"testcard", "--size", "16x12", "-o", "card.bmp"}).exitCode, 0);
  ASSERT_EQ(Run({"testcard", "--size", "16x12", "-o", "card.png"}).exitCode, 0);
  EXPECT_TRUE(ReadBytes(Path("card.png")).startsWith("\x89PNG"));
  const QImage bmp(Path("card.bmp"), "bmp"), png(Path("card.png"), "png");
  ASSERT_FALSE(png.isNull());
  EXPECT_EQ(png.convertToFormat(QImage::Format_RGB32), bmp.convertToFormat(QImage::Format_RGB32));
  ASSERT_EQ(Run({"pack", "-o", "S.dll", "1=card.bmp"}).exitCode, 0);
  const std::pair<QStringList, const char*> refused[] = {
      {{"testcard", "--size", "16x12", "-o", "card.gif"},
       "bootpane-cli: card.gif: the output must end in .bmp or .png"},
      {{"sheet", "S.dll", "-o", "sheet.gif"}, "bootpane-cli: sheet.gif: no picture of this suffix can be written"},
  };
  for (const auto& [arguments, err] : refused) {
    const CliRun run = Run(arguments);
    EXPECT_EQ(run.exitCode, 2) << arguments.join(' ').toStdString();
    EXPECT_EQ(run.err.split(u'\n').front().toStdString(), err);
  }
  EXPECT_FALSE(QFileInfo::exists(Path("card.gif")));
  EXPECT_FALSE(QFileInfo::exists(Path("sheet.gif")));
}

// --- language ------------------------------------------------------------------

// zh_CN.UTF-8, zh_CN.GBK and C.UTF-8, made once by localedef into a folder
// of the tests' own (LOCPATH), so that no locale need be installed and no
// root is needed.
const QString& TestLocales() {
  static QTemporaryDir folder;
  static const QString path = [] {
    const std::pair<const char*, const char*> locales[] = {{"zh_CN", "UTF-8"}, {"zh_CN", "GBK"}, {"C", "UTF-8"}};
    for (const auto& [name, charmap] : locales) {
      QProcess localedef;
      localedef.start(QStringLiteral("localedef"),
                      {"-i", name, "-f", charmap, folder.path() + QStringLiteral("/%1.%2").arg(name, charmap)});
      if (!localedef.waitForFinished(120000) || localedef.exitCode() != 0) return QString();
    }
    return folder.path();
  }();
  return path;
}

std::map<QString, QString> Locale(std::map<QString, QString> variables) {
  variables["LOCPATH"] = TestLocales();
  return variables;
}

struct LanguageCase {
  const char* name;
  std::map<QString, QString> locale;
  QStringList arguments;
  std::vector<const char*> lines;  // the lines of stdout that must be there
  const char* err;                 // stderr in full
};

// The tool speaks English or Chinese as gettext would choose, every line in
// one language: its own texts, the design's texts and the system's reason.
TEST_F(CliTest, SpeaksTheLanguageOfTheLocale) {
  ASSERT_FALSE(TestLocales().isEmpty()) << "localedef could not make the test locales";
  ASSERT_TRUE(QFile::exists("/usr/share/locale/zh_CN/LC_MESSAGES/libc.mo"))
      << "the C library's Chinese messages are missing: install libc-l10n";
  WriteBmp(Path("one.bmp"), 6, 5, LetterF);
  WriteBytes(Path("two.dll"), Container({{0, kF}}).bytes);
  WriteBytes(Path("picture.png"), QByteArray("\x89PNG\r\n\x1a\n and the rest", 22));
  // A BMP header that claims 100000 x 100000 pixels, and an entry that does.
  WriteBytes(Path("huge.bmp"),
             QByteArray::fromHex("424d36000000000000003600000028000000a0860100a08601000100180000000000"
                                 "00000000130b0000130b00000000000000000000"));
  WriteBytes(Path("huge.dll"), ContainerBytes().Header().Entry(1, 100000, 100000, 4, 1).Words({1, 2}).bytes);
  WriteBytes(Path("odd.dll"), Container({{0, kF}, {1, kDot}, {2, kF}}).bytes);
  MakeFolder("out");
  const std::map<QString, QString> chinese = {{"LANG", "zh_CN.UTF-8"}};
  const QStringList pack = {"pack", "-o", "z.dll", "1=one.bmp"};
  const QStringList missing = {"info", "missing.dll"};
  // clang-format off
  const LanguageCase cases[] = {
      {"English", {{"LANG", "C.UTF-8"}}, pack, {"slot 1: one.bmp, 6 x 5", "slot 2: empty", "wrote z.dll"}, ""},
      {"Chinese", chinese, pack, {"1:one.bmp，6 x 5", "2:不存在", "z.dll文件合成完成"}, ""},
      {"Chinese, the design's own line for StartUpRes.dll", chinese, {"pack", "-o", "StartUpRes.dll", "1=one.bmp"},
       {"StartUpRes.dll文件合成完成"}, ""},
      {"Chinese unpack", chinese, {"unpack", "two.dll", "-C", "out"},
       {"1:1.bmp，6 x 5", "2:不存在", "two.dll文件分解完成"}, ""},
      {"Chinese by LC_MESSAGES", {{"LANG", "C.UTF-8"}, {"LC_MESSAGES", "zh_CN.UTF-8"}}, pack, {"z.dll文件合成完成"}, ""},
      {"LANGUAGE first", {{"LANG", "zh_CN.UTF-8"}, {"LANGUAGE", "en:zh_CN"}}, pack, {"wrote z.dll"}, ""},
      {"LANGUAGE is not read under C", {{"LANG", "C"}, {"LANGUAGE", "zh_CN"}}, pack, {"wrote z.dll"}, ""},
      {"LC_ALL over LANG", {{"LANG", "zh_CN.UTF-8"}, {"LC_ALL", "C.UTF-8"}}, pack, {"wrote z.dll"}, ""},
      {"English reason", {{"LANG", "C.UTF-8"}}, missing, {},
       "bootpane-cli: missing.dll: File not found (No such file or directory)\n"},
      {"the reason in English where the line is English", {{"LANG", "zh_CN.UTF-8"}, {"LANGUAGE", "en:zh_CN"}}, missing, {},
       "bootpane-cli: missing.dll: File not found (No such file or directory)\n"},
      {"Chinese reason", chinese, missing, {}, "bootpane-cli: missing.dll：文件不存在（没有那个文件或目录）\n"},
      // The process's own memory has nothing at address 0: a read of it fails with EIO.
      {"Chinese reason of convert for a code told by its number", chinese,
       {"convert", "/proc/self/mem", "--size", "4x4", "-o", "x.bmp"}, {},
       "bootpane-cli: /proc/self/mem：I/O 错误 1117（输入/输出错误）\n"},
      {"Chinese usage error", chinese, {"repack"}, {}, "bootpane-cli: 没有命令 'repack'\n请运行 'bootpane-cli --help' 查看用法。\n"},
      {"Chinese help", chinese, {"info", "--help"}, {"用法：bootpane-cli info [--json] FILE", "-q, --quiet 只显示错误。"}, ""},
      {"Chinese notes", chinese, {"info", "two.dll"}, {"two.dll：224 字节，entryCount 8", "没有异常", "分解：能无误地读完文件"}, ""},
      {"Chinese refusal of the unpack", chinese, {"unpack", "picture.png", "-C", "out"}, {},
       "bootpane-cli: picture.png：不是开机图片文件：它是 PNG 图片\n"},
      {"Chinese refusal of the sheet", chinese, {"sheet", "picture.png", "-o", "sheet.png"}, {},
       "bootpane-cli: picture.png：不是开机图片文件：它是 PNG 图片\n"},
      {"Chinese notes of a file that is no container", chinese, {"info", "picture.png"},
       {"异常：这个文件不是开机图片文件：它是 PNG 图片", "分解：失败：不是开机图片文件：它是 PNG 图片"}, ""},
      // A refusal is worded from its data, with no English inside the line.
      {"Chinese refusal of a slot file too large", chinese, {"pack", "-o", "z.dll", "1=huge.bmp"}, {},
       "bootpane-cli: huge.bmp：槽位 1：无法容纳 100000 x 100000 像素的图像（至多 67108864 像素）\n"},
      {"Chinese refusal of an entry too large", chinese, {"unpack", "huge.dll", "-C", "out"}, {},
       "bootpane-cli: huge.dll：槽位 1：无法容纳 100000 x 100000 像素的图像（至多 67108864 像素）\n"},
      {"Chinese notes of an entry too large", chinese, {"info", "huge.dll"},
       {"分解：在槽位 1 失败：无法容纳 100000 x 100000 像素的图像（至多 67108864 像素）"}, ""},
      {"Chinese note of a slot of another size", chinese, {"info", "odd.dll"}, {"异常：槽位 2 为 1 x 1，其他槽位为 6 x 5"}, ""},
  };
  // clang-format on
  for (const LanguageCase& c : cases) {
    Streams streams;
    streams.locale = Locale(c.locale);
    const CliRun run = Run(c.arguments, {}, streams);
    EXPECT_EQ(run.err, QString::fromUtf8(c.err)) << c.name;
    for (const char* line : c.lines)
      EXPECT_TRUE(run.lines.contains(QString::fromUtf8(line))) << c.name << "\n" << Show(run.lines);
  }
}

// An error is worded from what it carries, never read out of its text.
TEST(ErrorLine, IsWordedFromThePartsAndCodesTheErrorCarries) {
  const auto named = [](FileFailure failure, const char* file, const char* detail, int code, int systemError) {
    return std::make_exception_ptr(NamedFileError({failure, file, detail}, code, systemError));
  };
  const std::pair<std::exception_ptr, const char*> cases[] = {
      {named(FileFailure::kCannotOpen, "\"/home/li/1.bmp\"", "Permission denied", kIoAccessDenied, EACCES),
       "Cannot open file \"/home/li/1.bmp\". Permission denied"},
      {named(FileFailure::kCannotCreate, "\"/mnt/StartUpRes.dll\"", "Disk full", kIoDiskFull, 0),
       "Cannot create file \"/mnt/StartUpRes.dll\". Disk full"},
      {named(FileFailure::kNotAContainer, "StartUpRes.dll", "a PNG picture", 0, 0),
       "StartUpRes.dll: not a picture container: it is a PNG picture"},
      {std::make_exception_ptr(ForeignFileError("a ZIP archive")), "not a picture container: it is a ZIP archive"},
      {std::make_exception_ptr(IoError(kIoFullDiskSystem, ENOSPC)), "I/O error 112"},
      {std::make_exception_ptr(IoError(kIoReadBeyondEnd)), "Read beyond end of file"},
      {std::make_exception_ptr(Error(texts::kBitmapNotValid)), "Bitmap image is not valid"},
  };
  for (const auto& [error, line] : cases) {
    try {
      std::rethrow_exception(error);
    } catch (const std::exception& e) {
      EXPECT_EQ(QString::fromStdString(cli::ErrorLine(e)), QString::fromUtf8(line));
    }
  }
}

// Under a GBK locale the Chinese is GBK bytes, the system's reason too, and a
// file name stays the bytes it is.
TEST_F(CliTest, WritesTheTerminalsEncoding) {
  ASSERT_FALSE(TestLocales().isEmpty()) << "localedef could not make the test locales";
  WriteBmp(Path("one.bmp"), 6, 5, LetterF);
  Streams gbk;
  gbk.locale = Locale({{"LANG", "zh_CN.GBK"}});
  // 开机.dll in GBK, through the shell: QProcess would pass the name as UTF-8.
  QProcess shell;
  shell.setProcessEnvironment(Headless(gbk.locale));
  shell.setWorkingDirectory(dir.path());
  shell.start(QStringLiteral("/bin/sh"),
              {"-c", "exec \"$1\" pack -o \"$(printf '\\277\\252\\273\\372.dll')\" 1=one.bmp", "sh",
               QStringLiteral(BOOTPANE_CLI)});
  ASSERT_TRUE(shell.waitForFinished(120000));
  ASSERT_EQ(shell.exitCode(), 0) << shell.readAllStandardError().toStdString();
  const QList<QByteArray> lines = shell.readAllStandardOutput().split('\n');
  EXPECT_EQ(lines.value(1), QByteArray("2:\xb2\xbb\xb4\xe6\xd4\xda"));  // 2:不存在
  EXPECT_EQ(lines.value(8), QByteArray("\xbf\xaa\xbb\xfa.dll\xce\xc4\xbc\xfe\xba\xcf\xb3\xc9\xcd\xea\xb3\xc9"));
  // A name in UTF-8 is written as its UTF-8 bytes, not made GBK: as ls shows it.
  const CliRun utf8 = Run({"pack", "-o", "启动.dll", "1=one.bmp"}, {}, gbk);
  ASSERT_EQ(utf8.exitCode, 0) << utf8.err.toStdString();
  EXPECT_EQ(utf8.out.split('\n').value(8),
            QByteArray("启动.dll") + "\xce\xc4\xbc\xfe\xba\xcf\xb3\xc9\xcd\xea\xb3\xc9");  // 文件合成完成
  QProcess process;
  process.setProcessEnvironment(Headless(gbk.locale));
  process.setWorkingDirectory(dir.path());
  process.start(QStringLiteral(BOOTPANE_CLI), {"info", "missing.dll"});
  ASSERT_TRUE(process.waitForFinished(120000));
  EXPECT_EQ(
      process.readAllStandardError(),
      QByteArray(
          "bootpane-cli: missing.dll\xa3\xba\xce\xc4\xbc\xfe\xb2\xbb\xb4\xe6\xd4\xda\xa3\xa8\xc3\xbb\xd3\xd0\xc4\xc7"
          "\xb8\xf6\xce\xc4\xbc\xfe\xbb\xf2\xc4\xbf\xc2\xbc\xa3\xa9\n"));  // ：文件不存在（没有那个文件或目录）
}

// A name is its bytes, every code point kept: U+FEFF, which Qt's decoders
// drop as a byte-order mark, names another file than the name without it.
TEST_F(CliTest, ANameKeepsEveryCodePoint) {
  const QString withMark = QString::fromUtf8("a\xef\xbb\xbf.bmp");
  WriteBmp(Path("a.bmp"), 3, 2, Busy);
  const QByteArray withoutMark = ReadBytes(Path("a.bmp"));
  WriteBmp(Path("in.bmp"), 6, 5, LetterF);
  const CliRun convert = Run({"convert", "in.bmp", "--size", "6x5", "--fit", "stretch", "-o", withMark});
  ASSERT_EQ(convert.exitCode, 0) << convert.err.toStdString();
  EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(dir.path().toStdString()) / "a\xef\xbb\xbf.bmp"));
  EXPECT_EQ(ReadBytes(Path("a.bmp")), withoutMark) << "the file without the mark, untouched";
  const CliRun pack = Run({"pack", "-o", "out.dll", "1=" + withMark});
  ASSERT_EQ(pack.exitCode, 0) << pack.err.toStdString();
  EXPECT_TRUE(pack.lines.contains("slot 1: " + withMark + ", 6 x 5")) << Show(pack.lines);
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
  MakeFolder("empty");
  WriteBytes(Path("coffee.png"), QByteArray("\x89PNG\r\n\x1a\n\x00\x00\x00\rIHDR", 16));
  WriteBytes(Path("library.dll"), QByteArray("MZ\x90\x00\x03\x00\x00\x00", 8));
  WriteBmp(Path("pics/1.bmp"), 2, 2, Busy);
  WriteBytes(Path("pics/3.bmp"), QByteArray(20, 'x'));  // exists, but is no BMP
  WriteBytes(Path("good.dll"), GoodFile().bytes);
  WriteBytes(Path("negative.dll"), ContainerBytes().Header().Entry(1, 2, -1, 4, 1).Words({1, 2}).bytes);

  // clang-format off
  const FailureCase cases[] = {
      {"no arguments", {}, 2, "bootpane-cli: no command given", ""},
      {"unknown command", {"repack", "x"}, 2, "bootpane-cli: unknown command 'repack'", ""},
      {"info without a file", {"info"}, 2, "bootpane-cli: info takes one FILE", ""},
      {"info with two files", {"info", "a", "b"}, 2, "bootpane-cli: info takes one FILE, not also 'b'", ""},
      {"an unknown long option", {"pack", "-o", "out.dll", "--frobnicate", "pics"}, 2,
       "bootpane-cli: unknown option '--frobnicate' for pack", "out.dll"},
      {"-o twice", {"pack", "-o", "a.dll", "--output=b.dll", "pics"}, 2, "bootpane-cli: -o given twice", "a.dll"},
      {"an empty --output", {"pack", "--output=", "pics"}, 2, "bootpane-cli: -o needs a value", ""},
      {"help of no command", {"help", "repack"}, 2, "bootpane-cli: help: unknown command 'repack'", ""},
      {"convert without a size", {"convert", "pics/1.bmp", "-o", "c.bmp"}, 2,
       "bootpane-cli: convert needs one of --size WxH and --like CONTAINER[:SLOT]", "c.bmp"},
      {"convert with a bad fit", {"convert", "pics/1.bmp", "-o", "c.bmp", "--size=4x4", "--fit=fill"}, 2,
       "bootpane-cli: fit \"fill\": expected cover, contain or stretch", "c.bmp"},
      {"convert to a row too wide", {"convert", "pics/1.bmp", "-o", "c.bmp", "--size", "67108864x1"}, 2,
       "bootpane-cli: size 67108864 x 1: an image of 67108864 x 1 pixels cannot be held (at most 67108863 pixels in a row)",
       "c.bmp"},
      {"convert with error diffusion to a row too wide",
       {"convert", "pics/1.bmp", "-o", "c.bmp", "--size", "67108863x1", "--dither", "diffusion"}, 2,
       "bootpane-cli: size 67108863 x 1: error diffusion takes at most 1048576 pixels in a row", "c.bmp"},
      {"convert like a file that holds no slot 2", {"convert", "pics/1.bmp", "-o", "c.bmp", "--like", "good.dll:2"}, 1,
       "bootpane-cli: good.dll: slot 2: the entry holds no picture", "c.bmp"},
      {"convert like slot 9", {"convert", "pics/1.bmp", "-o", "c.bmp", "--like", "good.dll:9"}, 2,
       "bootpane-cli: slot 9: slots are numbered 1 to 8", "c.bmp"},
      {"convert of a file that is no picture", {"convert", "pics/3.bmp", "-o", "c.bmp", "--size", "4x4"}, 1,
       "bootpane-cli: pics/3.bmp: Unsupported image format", "c.bmp"},
      {"an option of another command", {"info", "good.dll", "-C", "pics"}, 2,
       "bootpane-cli: unknown option '-C' for info", ""},
      {"-C without a folder", {"unpack", "good.dll", "-C"}, 2, "bootpane-cli: missing value after '-C'", ""},
      {"-C twice", {"unpack", "good.dll", "-C", "a", "-C", "b"}, 2, "bootpane-cli: -C given twice", ""},
      {"pack without -o", {"pack", "pics"}, 2, "bootpane-cli: pack needs -o OUT", ""},
      {"slot 9", {"pack", "-o", "out.dll", "9=pics/1.bmp"}, 2, "bootpane-cli: 9=pics/1.bmp: slots are 1 to 8", "out.dll"},
      {"slot 0", {"pack", "-o", "out.dll", "0=pics/1.bmp"}, 2, "bootpane-cli: 0=pics/1.bmp: slots are 1 to 8", "out.dll"},
      {"a slot twice", {"pack", "-o", "out.dll", "1=pics/1.bmp", "1=pics/1.bmp"}, 2, "bootpane-cli: slot 1 given twice",
       "out.dll"},
      {"a slot without a file", {"pack", "-o", "out.dll", "3="}, 2, "bootpane-cli: 3=: no file given", "out.dll"},
      {"convert with --size and --like", {"convert", "pics/1.bmp", "-o", "c.bmp", "--size", "4x4", "--like", "good.dll"},
       2, "bootpane-cli: convert needs one of --size WxH and --like CONTAINER[:SLOT]", "c.bmp"},
      {"unpack of a negative size", {"unpack", "negative.dll", "-C", "pics"}, 1,
       "bootpane-cli: negative.dll: Slot 1: a negative size, 2 x -1", ""},
      {"a folder and slots", {"pack", "-o", "out.dll", "pics", "2=pics/1.bmp"}, 2,
       "bootpane-cli: pack takes a folder or N=FILE, not both ('pics')", "out.dll"},
      {"info on a missing file", {"info", "missing.dll"}, 1, "bootpane-cli: missing.dll: File not found (No such file or directory)", ""},
      {"unpack of a missing file", {"unpack", "missing.dll"}, 1, "bootpane-cli: missing.dll: File not found (No such file or directory)", "1.bmp"},
      {"unpack of a folder", {"unpack", "folder.dll"}, 1, "bootpane-cli: folder.dll: File access denied (Is a directory)", "1.bmp"},
      {"unpack into a missing folder", {"unpack", "good.dll", "-C", "nowhere"}, 1,
       "bootpane-cli: nowhere: no such folder", "nowhere"},
      {"pack of a missing slot file", {"pack", "-o", "out.dll", "2=pics/2.bmp"}, 1,
       "bootpane-cli: pics/2.bmp: File not found (No such file or directory)", "out.dll"},
      {"pack of a missing folder", {"pack", "-o", "out.dll", "nowhere"}, 1, "bootpane-cli: nowhere: no such folder",
       "out.dll"},
      {"pack of a folder without slot files", {"pack", "-o", "out.dll", "empty"}, 1,
       "bootpane-cli: empty: holds none of the slot files 1.bmp to 8.bmp", "out.dll"},
      {"unpack of a picture, its folder made and taken away", {"unpack", "coffee.png"}, 1,
       "bootpane-cli: coffee.png: not a picture container: it is a PNG picture", "coffee"},
      {"unpack of a Windows library", {"unpack", "library.dll"}, 1,
       "bootpane-cli: library.dll: not a picture container: it is a Windows program file", "library"},
      {"pack of a file that is no BMP", {"pack", "-o", "out.dll", "pics"}, 1,
       "bootpane-cli: slot 3: pics/3.bmp: Bitmap image is not valid", "out.dll"},
      {"pack of a slot given as a file that is no BMP", {"pack", "-o", "out.dll", "1=pics/1.bmp", "6=pics/3.bmp"}, 1,
       "bootpane-cli: slot 6: pics/3.bmp: Bitmap image is not valid", "out.dll"},
      {"unpack into a folder where no file can be made", {"unpack", "good.dll", "-C", "/proc"}, 1,
       "bootpane-cli: slot 1: Cannot create file \"/proc/1.bmp\". No such file or directory", ""},
      {"pack into a missing folder", {"pack", "-o", "nowhere/out.dll", "1=pics/1.bmp"}, 1,
       "bootpane-cli: nowhere/out.dll: File not found (No such file or directory)", ""},
  };
  // clang-format on
  for (const FailureCase& c : cases) {
    const CliRun run = Run(c.arguments);
    const QStringList commands = {"info", "unpack", "pack", "convert"};
    const QString helpOf = commands.contains(c.arguments.value(0)) ? c.arguments[0] + " " : QString();
    EXPECT_EQ(run.exitCode, c.exitCode) << c.name;
    EXPECT_EQ(run.err.section(u'\n', 0, 0), QString::fromUtf8(c.firstErrorLine)) << c.name;
    // No text goes without what it is about.
    EXPECT_TRUE(run.err.startsWith("bootpane-cli: ")) << c.name;
    if (c.exitCode == 2) {
      // One line, then where to read more.
      EXPECT_EQ(run.err.count(u'\n'), 2) << c.name << ": " << run.err.toStdString();
      EXPECT_TRUE(run.err.endsWith(QStringLiteral("\nTry 'bootpane-cli %1--help'.\n").arg(helpOf)))
          << c.name << ": " << run.err.toStdString();
      EXPECT_EQ(run.lines, QStringList()) << c.name;
    }
    EXPECT_FALSE(run.out.contains("wrote") || run.out.contains("unpacked")) << c.name;
    if (*c.mustNotExist) {
      EXPECT_FALSE(QFileInfo::exists(Path(c.mustNotExist))) << c.name;
    }
  }
}

// The general help lists every command; a command's help, asked either way,
// is the same text and lists its options.
TEST_F(CliTest, HelpGoesToStdout) {
  struct HelpCase {
    QStringList arguments;
    const char* line;
  };
  // clang-format off
  const HelpCase cases[] = {
      {{"--help"}, "usage: bootpane-cli info [--json] FILE"},
      {{"-h"}, "bootpane-cli pack -o OUT [DIR | N=FILE ...]"},
      {{"help"}, "bootpane-cli help [COMMAND] | --help | --version"},
      {{"pack", "-h"}, "usage: bootpane-cli pack -o OUT [DIR | N=FILE ...]"},
      {{"help", "unpack"}, "-C, --directory DIR The folder to write the slot files into."},
      {{"convert", "--help"}, "--dither DITHER none (default: plain truncation), ordered or diffusion."},
  };
  // clang-format on
  for (const HelpCase& c : cases) {
    const CliRun run = Run(c.arguments);
    EXPECT_EQ(run.exitCode, 0) << c.arguments.join(' ').toStdString();
    EXPECT_EQ(run.err, "");
    EXPECT_TRUE(run.lines.contains(QString::fromUtf8(c.line))) << Show(run.lines);
  }
  EXPECT_EQ(Run({"help", "pack"}).out, Run({"pack", "--help"}).out);
  EXPECT_EQ(Run({"--version"}).out, "bootpane-cli " BOOTPANE_VERSION "\n");
}

// --- pictures to look at before flashing ----------------------------------------

// The card packed as a slot: its words at known places. The first pixel is
// the frame's corner under the mark, (1, 1) the mark, its mirror images the
// black inside the frame; a red bar pixel is the bytes 00 F8.
TEST_F(CliTest, TestcardPacksToExactWords) {
  struct Place {
    int x, y;
    std::uint16_t word;
  };
  const struct {
    int width, height;
  } sizes[] = {{1, 1}, {2, 2}, {3, 5}, {16, 9}, {17, 13}, {64, 48}, {320, 240}, {800, 480}, {1024, 600}, {1280, 720}};
  for (const auto& size : sizes) {
    const int w = size.width, h = size.height;
    const QString name = QStringLiteral("%1x%2").arg(w).arg(h);
    QFile::remove(Path("card.bmp"));
    const CliRun card = Run({"testcard", "--size", name, "-o", "card.bmp"});
    ASSERT_EQ(card.exitCode, 0) << card.err.toStdString();
    EXPECT_EQ(card.lines, QStringList{QStringLiteral("wrote card.bmp, %1 x %2").arg(w).arg(h)});
    const QByteArray bmp = ReadBytes(Path("card.bmp"));
    ASSERT_GE(bmp.size(), 54);
    EXPECT_EQ(std::uint8_t(bmp[28]), 24) << "the 24-bit BMP convert writes";
    ASSERT_EQ(Run({"pack", "-o", "card.dll", "1=card.bmp"}).exitCode, 0);
    const QByteArray dll = ReadBytes(Path("card.dll"));
    ASSERT_EQ(dll.size(), 4 + 8 * 20 + w * h * 2) << name.toStdString();
    const auto bytesAt = [&](int x, int y) {
      const qsizetype offset = 4 + 20 + 2 * (qsizetype(y) * w + x);
      return std::pair{std::uint8_t(dll[offset]), std::uint8_t(dll[offset + 1])};
    };
    std::vector<Place> places{{0, 0, 0xFFFF}, {w - 1, h - 1, 0xFFFF}};
    if (w >= 17 && h >= 13) places.insert(places.end(), {{1, 1, 0xFFFF}, {w - 2, 1, 0}, {1, h - 2, 0}});
    // The red bar: the sixth eighth of the width, in the upper half.
    if (w >= 64) places.push_back({2 + 11 * (w - 4) / 16, 2 + (h - 4) / 4, 0xF800});
    for (const Place& p : places) {
      const auto [low, high] = bytesAt(p.x, p.y);
      EXPECT_EQ(low, std::uint8_t(p.word)) << name.toStdString() << " at " << p.x << "," << p.y;
      EXPECT_EQ(high, std::uint8_t(p.word >> 8)) << name.toStdString() << " at " << p.x << "," << p.y;
    }
  }
}

TEST_F(CliTest, TestcardTakesItsSizeAndSlotFromAContainer) {
  WriteBytes(Path("device.dll"), Container({{0, PictureOf(3, 2, Busy)}, {1, PictureOf(40, 30, Busy)}}).bytes);
  const CliRun like = Run({"testcard", "--like", "device.dll:2", "-o", "like.bmp"});
  ASSERT_EQ(like.exitCode, 0) << like.err.toStdString();
  EXPECT_EQ(like.lines, QStringList{"wrote like.bmp, 40 x 30"});
  const CliRun two = Run({"testcard", "--size", "40x30", "--slot", "2", "-o", "two.bmp"});
  ASSERT_EQ(two.exitCode, 0) << two.err.toStdString();
  EXPECT_EQ(ReadBytes(Path("like.bmp")), ReadBytes(Path("two.bmp")));
  ASSERT_EQ(Run({"testcard", "--size", "40x30", "-o", "one.bmp"}).exitCode, 0);
  EXPECT_NE(ReadBytes(Path("one.bmp")), ReadBytes(Path("two.bmp"))) << "the slot number is drawn";

  for (const auto& [arguments, error] : std::vector<std::pair<QStringList, const char*>>{
           {{"testcard", "-o", "x.bmp"}, "bootpane-cli: testcard needs one of --size WxH and --like CONTAINER[:SLOT]"},
           {{"testcard", "--size", "4x4"}, "bootpane-cli: testcard needs -o OUT.bmp"},
           {{"testcard", "--size", "4x4", "--slot", "9", "-o", "x.bmp"},
            "bootpane-cli: slot \"9\": slots are numbered 1 to 8"},
           {{"testcard", "--size", "0x4", "-o", "x.bmp"}, "bootpane-cli: size 0 x 4: each side must be at least 1"},
       }) {
    const CliRun run = Run(arguments);
    EXPECT_EQ(run.exitCode, 2) << error;
    EXPECT_EQ(run.err.section(u'\n', 0, 0), QString::fromUtf8(error));
    EXPECT_FALSE(QFileInfo::exists(Path("x.bmp")));
  }
}

// The sheet as a PNG is the core's drawing of the container, whether
// written to a file or to standard output; a slot's colours, the absent
// mark and the odd one's mark are where the layout puts them.
TEST_F(CliTest, SheetDrawsTheContainer) {
  const ColorValue red = MakeColor(0xF8, 0, 0), blue = MakeColor(0, 0, 0xF8);
  const auto half = [](int, int y) { return y < 6 ? MakeColor(0xF8, 0, 0) : MakeColor(0, 0, 0xF8); };
  std::map<int, Picture> pictures;
  for (int i : {0, 1, 3, 4, 5, 7}) pictures[i] = PictureOf(20, 12, half);
  pictures[5] = PictureOf(10, 6, half);  // another size
  const ContainerBytes bytes = Container(pictures);
  WriteBytes(Path("sheet.dll"), bytes.bytes);
  const CliRun run = Run({"sheet", "sheet.dll", "-o", "sheet.png"});
  ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
  const QImage png(Path("sheet.png"), "PNG");
  ASSERT_FALSE(png.isNull());
  const SheetLayout layout = LayOutSheet();
  EXPECT_EQ(run.lines,
            QStringList{QStringLiteral("wrote sheet.png, %1 x %2").arg(layout.size.width).arg(layout.size.height)});
  ASSERT_EQ(png.size(), QSize(layout.size.width, layout.size.height));

  MemorySource source(bytes.bytes);
  BufferedReader in(source);
  const bootpane::Picture drawn = DrawSheet(ReadSheetContents(in, HeapPictureMemory()), HeapPictureMemory());
  const QImage rgb = png.convertToFormat(QImage::Format_RGB32);
  for (int y = 0; y < drawn.height(); ++y) {
    ASSERT_EQ(std::memcmp(rgb.constScanLine(y), drawn.Row(y), std::size_t(drawn.width()) * 4), 0) << "row " << y;
  }
  const auto at = [&](int slot, int dx, int dy) {
    const Rect box = layout.thumbnails[std::size_t(slot)];
    return ColorValue(ColorFromRgb32(rgb.pixel(box.x + dx, box.y + dy)));
  };
  EXPECT_EQ(at(0, 100, 20), red);
  EXPECT_EQ(at(0, 100, 100), blue);
  EXPECT_EQ(QColor(rgb.pixel(layout.cells[5].x + 1, layout.cells[5].y + 1)).rgb(), QColor::fromRgb(kSheetMark).rgb())
      << "slot 6 is marked";
  EXPECT_NE(QColor(rgb.pixel(layout.cells[4].x + 1, layout.cells[4].y + 1)).rgb(), QColor::fromRgb(kSheetMark).rgb());
  EXPECT_EQ(rgb.pixel(layout.thumbnails[2].x + 12, layout.thumbnails[2].y + 12 * 120 / 200), kSheetAbsentCross);

  ASSERT_TRUE(png.save(Path("picture.png")));
  const CliRun picture = Run({"sheet", "picture.png", "-o", "wrong.png"});
  EXPECT_EQ(picture.exitCode, 1);
  EXPECT_EQ(picture.err, "bootpane-cli: picture.png: not a picture container: it is a PNG picture\n");
  EXPECT_FALSE(QFileInfo::exists(Path("wrong.png")));

  const CliRun piped = Run({"sheet", "sheet.dll", "-o", "-"});
  ASSERT_EQ(piped.exitCode, 0) << piped.err.toStdString();
  EXPECT_EQ(piped.out, ReadBytes(Path("sheet.png")));
  EXPECT_EQ(piped.err,
            QStringLiteral("wrote standard output, %1 x %2\n").arg(layout.size.width).arg(layout.size.height));
}

// pack names the slot of another size on standard error and packs it all
// the same.
TEST_F(CliTest, PackTellsOfASlotOfAnotherSize) {
  WriteBmp(Path("a.bmp"), 8, 6, Busy);
  WriteBmp(Path("b.bmp"), 4, 6, Busy);
  const CliRun run = Run({"pack", "-o", "out.dll", "1=a.bmp", "2=a.bmp", "3=b.bmp", "4=a.bmp"});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.err, "bootpane-cli: slot 3 is 4 x 6, the others 8 x 6\n");
  EXPECT_TRUE(run.lines.contains("wrote out.dll"));
}

// convert --preview writes the four columns and prints each dither's figure,
// the one the picture carries.
TEST_F(CliTest, ConvertPreviewShowsEachDither) {
  QImage gradient(160, 90, QImage::Format_RGB32);
  for (int y = 0; y < 90; ++y) {
    for (int x = 0; x < 160; ++x) gradient.setPixel(x, y, qRgb(30 + x / 4, 60 + x / 5, 90 + y / 6));
  }
  ASSERT_TRUE(gradient.save(Path("gradient.png")));
  const CliRun run = Run({"convert", "gradient.png", "--size", "160x90", "-o", "out.bmp", "--preview", "preview.png"});
  ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
  static const QRegularExpression figure(
      QStringLiteral("^dither (none|ordered|diffusion): blurred error (\\d+\\.\\d\\d)$"));
  std::map<QString, double> figures;
  for (const QString& line : run.lines) {
    const QRegularExpressionMatch match = figure.match(line);
    if (match.hasMatch()) figures[match.captured(1)] = match.captured(2).toDouble();
  }
  ASSERT_EQ(figures.size(), 3u) << Show(run.lines);
  EXPECT_GT(figures["none"], figures["ordered"]);
  EXPECT_GT(figures["none"], figures["diffusion"]);
  EXPECT_TRUE(run.lines.contains("gradient.png -> out.bmp, 160 x 90"));

  const QImage preview(Path("preview.png"), "PNG");
  ASSERT_FALSE(preview.isNull());
  const DitherPreviewLayout layout = LayOutDitherPreview({160, 90}, {100, 75});
  EXPECT_EQ(preview.size(), QSize(layout.size.width, layout.size.height));
  // The "none" column holds what convert wrote with plain truncation.
  WorkingImage bmp;
  ASSERT_NO_THROW(bmp.LoadFromFile(ToPath(Path("out.bmp")), SystemFiles()));
  const Rect none = layout.panels[1];
  for (const auto& [x, y] : {std::pair{0, 0}, std::pair{80, 45}, std::pair{159, 89}}) {
    EXPECT_EQ(ColorFromRgb32(preview.pixel(none.x + x, none.y + y)), bmp.Pixel(x, y)) << x << "," << y;
  }

  const CliRun dash = Run({"convert", "gradient.png", "--size", "160x90", "-o", "o.bmp", "--preview", "-"});
  EXPECT_EQ(dash.exitCode, 2);
  EXPECT_EQ(dash.err.section(u'\n', 0, 0), "bootpane-cli: --preview writes a file, not standard output");
}

// What the dynamic loader reports it looks for and starts in one run
// (LD_DEBUG=libs: "find library=NAME" and "calling init: PATH"), at the
// program's start and at a dlopen alike; the report goes to files of its
// own, so the program's output stays apart.
QStringList LibrariesLoaded(const QStringList& arguments, const QString& workingDirectory,
                            const QString& reportFolder) {
  QDir(reportFolder).removeRecursively();
  QDir().mkpath(reportFolder);
  QProcess process;
  QProcessEnvironment environment = Headless();
  environment.insert("LD_DEBUG", "libs");
  environment.insert("LD_DEBUG_OUTPUT", reportFolder + "/loader");
  process.setProcessEnvironment(environment);
  process.setWorkingDirectory(workingDirectory);
  process.start(QStringLiteral(BOOTPANE_CLI), arguments);
  process.closeWriteChannel();
  EXPECT_TRUE(process.waitForFinished(120000)) << arguments.join(' ').toStdString();
  QStringList libraries;
  static const QRegularExpression loaded(QStringLiteral("(?:find library=|calling init: )(\\S+)"));
  for (const QString& name : QDir(reportFolder).entryList(QDir::Files)) {
    QFile report(reportFolder + u'/' + name);
    EXPECT_TRUE(report.open(QIODevice::ReadOnly));
    for (const QString& line : QString::fromUtf8(report.readAll()).split(u'\n')) {
      const QRegularExpressionMatch match = loaded.match(line);
      if (match.hasMatch()) libraries << match.captured(1);
    }
  }
  return libraries;
}

// The commands that need no picture of Qt's start without Qt: no Qt library
// (nor libheif) is loaded for them, where a picture Qt reads loads it.
TEST_F(CliTest, LoadsQtOnlyForPicturesOfQts) {
  WriteBmp(Path("one.bmp"), 6, 5, LetterF);
  WriteBytes(Path("two.dll"), Container({{0, kF}}).bytes);
  ASSERT_TRUE(QImage(4, 4, QImage::Format_RGB32).save(Path("photo.png")));
  MakeFolder("out");
  struct LoadCase {
    QStringList arguments;
    bool qt;  // whether the command reads or writes a picture through Qt
  };
  const LoadCase cases[] = {
      {{"info", "two.dll"}, false},
      {{"info", "--json", "two.dll"}, false},
      {{"unpack", "two.dll", "-C", "out"}, false},
      {{"unpack", "--dry-run", "two.dll"}, false},
      {{"pack", "-o", "packed.dll", "1=one.bmp"}, false},
      {{"sheet", "two.dll", "-o", "sheet.png"}, false},
      {{"testcard", "--size", "16x12", "-o", "card.bmp"}, false},
      {{"--help"}, false},
      {{"--version"}, false},
      {{"pack", "--frobnicate"}, false},
      {{"convert", "photo.png", "--size", "4x4", "-o", "photo.bmp"}, true},
      {{"sheet", "two.dll", "-o", "sheet.jpg"}, true},
  };
  for (const LoadCase& c : cases) {
    const QStringList libraries = LibrariesLoaded(c.arguments, dir.path(), Path("loader"));
    const std::string name = c.arguments.join(' ').toStdString();
    // The report is there: the C library is loaded by every run.
    ASSERT_FALSE(libraries.filter(QRegularExpression("/libc\\.so")).isEmpty()) << name << ": no loader report";
    const QStringList qt = libraries.filter(QRegularExpression("libQt6|libheif"));
    if (c.qt) {
      EXPECT_FALSE(qt.filter("libQt6Gui").isEmpty()) << name << ": " << libraries.join(' ').toStdString();
    } else {
      EXPECT_EQ(qt, QStringList()) << name;
    }
  }
}

// A copy of the program without its module beside it runs every command
// but those that need one, and says so of those in one line.
TEST_F(CliTest, WithoutItsModuleOnlyPicturesOfQtsAreRefused) {
  MakeFolder("bin");
  const QString copy = Path("bin/bootpane-cli");
  ASSERT_TRUE(QFile::copy(QStringLiteral(BOOTPANE_CLI), copy));
  WriteBytes(Path("two.dll"), Container({{0, kF}}).bytes);
  ASSERT_TRUE(QImage(4, 4, QImage::Format_RGB32).save(Path("photo.png")));
  const auto run = [&](const QStringList& arguments) { return RunCli(arguments, dir.path(), {}, copy); };

  const CliRun info = run({"info", "two.dll"});
  EXPECT_EQ(info.exitCode, 0) << info.err.toStdString();
  const CliRun sheet = run({"sheet", "two.dll", "-o", "sheet.png"});
  EXPECT_EQ(sheet.exitCode, 0) << sheet.err.toStdString();

  for (const QStringList& arguments : {QStringList{"convert", "photo.png", "--size", "4x4", "-o", "photo.bmp"},
                                       QStringList{"sheet", "two.dll", "-o", "sheet.jpg"}}) {
    const CliRun refused = run(arguments);
    EXPECT_EQ(refused.exitCode, 1) << arguments.join(' ').toStdString();
    EXPECT_TRUE(refused.err.startsWith("bootpane-cli: cannot load the picture module " + dir.path() + "/bin/"))
        << refused.err.toStdString();
    EXPECT_TRUE(refused.err.contains("bootpane-convert.so: ")) << refused.err.toStdString();
    EXPECT_EQ(refused.err.count(u'\n'), 1) << refused.err.toStdString();
  }
  EXPECT_FALSE(QFileInfo::exists(Path("photo.bmp")));
  EXPECT_FALSE(QFileInfo::exists(Path("sheet.jpg")));
}

}  // namespace
}  // namespace bootpane

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);  // QProcess wants an application object
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
