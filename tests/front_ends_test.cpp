// The window and bootpane-cli side by side on one table of containers: the
// same slot files written, kept and removed, and the same error, for good
// files, cut ones, files of other kinds and hostile sizes. The page is held
// to bootpane-cli on the same kinds of file by web/tests/.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <map>
#include <string>
#include <vector>

#include "core/commands/working_image.h"
#include "qt/paths.h"
#include "slots/commands.h"
#include "system/linux/file_io.h"
#include "system/linux/helper_threads.h"
#include "tests/support/container_bytes.h"
#include "tests/support/fake_window.h"
#include "tests/support/test_files.h"

namespace bootpane {
namespace {

using testing::ContainerBytes;
using testing::FakeWindow;

using Folder = std::map<QString, QByteArray>;

Folder Contents(const QString& folder) {
  Folder contents;
  for (const QString& name : QDir(folder).entryList(QDir::Files)) {
    contents[name] = testing::ReadBytes(folder + u'/' + name);
  }
  return contents;
}

// What a front end did: the folder afterwards, and its error, if any.
struct Outcome {
  Folder folder;
  std::string error;
};

// A folder of slot files of its own, as a user has before an unpack.
QString SlotFolder(const QTemporaryDir& root, const QString& name) {
  const QString folder = root.path() + u'/' + name;
  QDir().mkpath(folder);
  for (int i = 1; i <= kSlotCount; ++i) {
    testing::WriteBmp(folder + u'/' + QString::number(i) + ".bmp", i, 2,
                      [i](int x, int y) { return MakeColor(std::uint8_t(30 * i), std::uint8_t(x), std::uint8_t(y)); });
  }
  return folder;
}

Outcome ThroughTheWindow(const QString& container, const QString& folder) {
  FakeWindow window(folder + u'/');
  WorkingImage image;
  LinuxFileSystem files;
  SystemHelperThreads threads;
  SlotSet slotSet(window, image, files, &threads);
  window.dialogAnswers.push_back(container);
  Outcome outcome;
  try {
    UnpackCommand(slotSet);
  } catch (const std::exception& e) {
    outcome.error = e.what();
  }
  outcome.folder = Contents(folder);
  return outcome;
}

// bootpane-cli's error is its own line around the same text: "slot 3: …"
// and the file's name before it where the text does not name it.
Outcome ThroughTheCommandLine(const QString& container, const QString& folder) {
  QProcess process;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  for (const char* name : {"LANGUAGE", "LANG", "LC_MESSAGES"}) environment.remove(name);
  environment.insert("LC_ALL", "C.UTF-8");
  process.setProcessEnvironment(environment);
  process.start(QStringLiteral(BOOTPANE_CLI), {"unpack", "-q", container, "-C", folder});
  process.closeWriteChannel();
  EXPECT_TRUE(process.waitForFinished(-1));
  Outcome outcome;
  const QString err = QString::fromUtf8(process.readAllStandardError()).trimmed();
  if (process.exitCode() != 0) outcome.error = err.toStdString();
  outcome.folder = Contents(folder);
  return outcome;
}

struct Case {
  const char* name;
  std::vector<std::uint8_t> container;
};

std::vector<std::uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

std::vector<Case> Cases() {
  ContainerBytes good;
  good.Header().Image(0, 3, 2, 0xF800).Absent(1).Image(2, 1, 1, 0x07E0);
  for (int i = 3; i < kSlotCount; ++i) good.Absent(i);
  ContainerBytes endsEarly;
  endsEarly.Header().Image(0, 2, 2).Absent(1);
  ContainerBytes cutInPixels;
  cutInPixels.Header().Image(0, 2, 2).Image(1, 4, 4).Cut(4 + 28 + 20 + 10);
  ContainerBytes tooLarge;
  tooLarge.Header().Image(0, 1, 1).Entry(2, 100000, 100000, 0, 1);
  ContainerBytes negative;
  negative.Header().Entry(1, -4, 2, 0, 1);
  ContainerBytes zeroWidth;
  zeroWidth.Header().Entry(1, 0, 3, 2, 1).Word(9);
  std::vector<std::uint8_t> png = Bytes("\x89PNG\r\n\x1a\n");
  png.resize(400);
  std::vector<std::uint8_t> program = Bytes("MZ\x90");
  program.resize(400);
  return {
      {"slots 1 and 3 of eight entries", good.bytes},
      {"a file that ends after entry 2", endsEarly.bytes},
      {"a file cut inside entry 2's words", cutInPixels.bytes},
      {"an entry too large to hold", tooLarge.bytes},
      {"an entry of negative width", negative.bytes},
      {"a present entry of width 0 with a word", zeroWidth.bytes},
      {"a PNG picture", png},
      {"a Windows program file", program},
      {"a file shorter than its header", {8, 0, 0}},
  };
}

TEST(FrontEnds, TheWindowAndTheCommandLineUnpackAlike) {
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.name);
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString container = root.path() + "/StartUpRes.dll";
    testing::WriteBytes(container, c.container);
    const Folder before = Contents(SlotFolder(root, "window"));
    SlotFolder(root, "cli");

    const Outcome window = ThroughTheWindow(container, root.path() + "/window");
    const Outcome cli = ThroughTheCommandLine(container, root.path() + "/cli");
    EXPECT_TRUE(window.folder == cli.folder);
    EXPECT_EQ(window.error.empty(), cli.error.empty()) << window.error << " / " << cli.error;
    if (!window.error.empty()) {
      EXPECT_TRUE(cli.error.ends_with(window.error)) << cli.error << " does not end in " << window.error;
      EXPECT_TRUE(window.folder == before) << "a failed unpack changed the folder";
    }
  }
}

}  // namespace
}  // namespace bootpane
