// Where the window's unpack writes 1.bmp ... 8.bmp: its own folder when the
// user may write there, the user's data folder otherwise. The writability
// answer is given by each case, so the cases hold as root too (where every
// folder is writable); the installed package test checks the real answer.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTemporaryDir>
#include <filesystem>
#include <iterator>

#include "core/error.h"
#include "qt/paths.h"
#include "tests/support/child_process.h"

#include "ui/qt_window_services.h"

namespace bootpane {
namespace {

struct SlotFolderCase {
  const char* name;
  bool programFolderWritable;
  bool dataFolderExists;
  const char* dataFolderName;  // under the case's temporary folder
  bool expectDataFolder;
};

// clang-format off
constexpr SlotFolderCase kCases[] = {
    {"writable program folder", true, false, "share/Bootpane", false},
    {"writable program folder, data folder there already", true, true, "share/Bootpane", false},
    {"read-only program folder, data folder made with its parents", false, false, "share/Bootpane", true},
    {"read-only program folder, data folder there already", false, true, "share/Bootpane", true},
    {"read-only program folder, data folder named with a separator", false, false, "share/Bootpane/", true},
    {"read-only program folder, data folder with a non-ASCII name", false, false, "数据/Bootpane", true},
};
// clang-format on

TEST(SlotFolderTest, ProgramFolderWhenWritableOtherwiseTheDataFolder) {
  for (const SlotFolderCase& c : kCases) {
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString programFolder = root.filePath(QStringLiteral("bin"));
    const QString dataFolder = root.path() + u'/' + QString::fromUtf8(c.dataFolderName);
    ASSERT_TRUE(QDir().mkpath(programFolder));
    if (c.dataFolderExists) {
      ASSERT_TRUE(QDir().mkpath(dataFolder)) << c.name;
    }

    QStringList asked;
    const auto canWrite = [&](const QString& folder) {
      asked << folder;
      return c.programFolderWritable;
    };
    const QString chosen = SlotFolder(programFolder, dataFolder, canWrite);

    EXPECT_EQ(asked, QStringList{programFolder}) << c.name;
    const QString expected = c.expectDataFolder ? QDir::cleanPath(dataFolder) + u'/' : programFolder + u'/';
    EXPECT_EQ(chosen.toStdString(), expected.toStdString()) << c.name;
    EXPECT_TRUE(QFileInfo(chosen).isDir()) << c.name;
    // The data folder is made only when it is used.
    EXPECT_EQ(QFileInfo::exists(dataFolder), c.dataFolderExists || c.expectDataFolder) << c.name;
  }
}

// A slot path is the folder and the file name, joined without a second
// separator, whichever form the folder came in.
TEST(SlotFolderTest, EndsInExactlyOneSeparator) {
  QTemporaryDir root;
  ASSERT_TRUE(root.isValid());
  const auto writable = [](const QString&) { return true; };
  EXPECT_EQ(SlotFolder(root.path(), {}, writable), root.path() + u'/');
  EXPECT_EQ(SlotFolder(root.path() + u'/', {}, writable), root.path() + u'/');
  EXPECT_EQ(SlotFolder(QStringLiteral("/"), {}, writable), QStringLiteral("/"));
}

// Where the user has no data folder (no home), the slots stay with the
// program, and the unpack's error names that folder: never the root of the
// file system.
TEST(SlotFolderTest, NoDataFolderKeepsTheProgramFolder) {
  const auto readOnly = [](const QString&) { return false; };
  EXPECT_EQ(SlotFolder(QStringLiteral("/usr/bin"), QString(), readOnly), QStringLiteral("/usr/bin/"));
}

// The data folder by the XDG base directory rules, its variables taken as
// the bytes they are.
TEST(SlotFolderTest, DataFolderFollowsTheXdgRules) {
  const struct {
    const char* name;
    QByteArray xdgDataHome, home;
    QString expected;
  } cases[] = {
      {"XDG_DATA_HOME absolute", "/data", "/home/li", QStringLiteral("/data/Bootpane")},
      {"XDG_DATA_HOME relative: ignored", "share", "/home/li", QStringLiteral("/home/li/.local/share/Bootpane")},
      {"XDG_DATA_HOME dot-relative: ignored", "./x", "/home/li", QStringLiteral("/home/li/.local/share/Bootpane")},
      {"XDG_DATA_HOME empty", "", "/home/li", QStringLiteral("/home/li/.local/share/Bootpane")},
      {"no home", "", "", QString()},
      {"XDG_DATA_HOME no UTF-8", "/d\xc6\xf4", "/home/li", FileNameFromBytes("/d\xc6\xf4/Bootpane")},
      {"XDG_DATA_HOME with U+FEFF", "/d\xef\xbb\xbf", "/home/li", FileNameFromBytes("/d\xef\xbb\xbf/Bootpane")},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DataFolder(c.xdgDataHome, c.home, QStringLiteral("Bootpane")).toStdString(), c.expected.toStdString())
        << c.name;
  }
}

// A data folder whose name is no UTF-8 is made under exactly those bytes,
// and its slot files go into it.
TEST(SlotFolderTest, ADataFolderIsMadeUnderItsOwnBytes) {
  QTemporaryDir root;
  ASSERT_TRUE(root.isValid());
  const QByteArray home = QFile::encodeName(root.path()) + "/\xbf\xaa\xbb\xfa";
  const QString folder =
      SlotFolder(root.path(), DataFolder(home, {}, QStringLiteral("Bootpane")), [](const QString&) { return false; });
  const std::filesystem::path made = std::filesystem::path(home.toStdString()) / "Bootpane";
  EXPECT_TRUE(std::filesystem::is_directory(made));
  EXPECT_EQ(ToPath(folder + QStringLiteral("1.bmp")), made / "1.bmp");
  const std::filesystem::path top(QFile::encodeName(root.path()).toStdString());
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(top), std::filesystem::directory_iterator()), 1)
      << "no folder of a mangled name beside it";
  std::filesystem::remove_all(made.parent_path());  // a name QTemporaryDir cannot remove
}

// A data folder that cannot be made is said with the system's reason, not
// as a 1.bmp that is not there. As nobody, in a child, under a folder of root's.
TEST(SlotFolderTest, AFolderThatCannotBeMadeSaysWhy) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to become another user";
  QTemporaryDir root;
  ASSERT_TRUE(root.isValid());
  ASSERT_TRUE(QDir(root.path()).mkdir("locked"));
  ASSERT_EQ(::chmod(QFile::encodeName(root.path()).constData(), 0755), 0);
  ASSERT_EQ(::chmod(QFile::encodeName(root.filePath("locked")).constData(), 0555), 0);
  const QString data = root.filePath("locked/Bootpane");
  const testing::ChildRun run = testing::RunInChild([&] {
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) return QByteArray("could not become nobody");
    try {
      (void)SlotFolder(root.path(), data, [](const QString&) { return false; });
      return QByteArray("made");
    } catch (const Error& e) {
      return QByteArray(e.what());
    }
  });
  EXPECT_EQ(run.failed.toStdString(), "");
  EXPECT_EQ(run.output.toStdString(), "Cannot create folder \"" + data.toStdString() + "\". Permission denied");
}

// The installed layout is recognised by its desktop entry beside bin/, so a
// copy run from a build or an unpacked archive keeps its folder.
TEST(SlotFolderTest, InstalledCopyIsKnownByItsDesktopEntry) {
  QTemporaryDir prefix;
  ASSERT_TRUE(prefix.isValid());
  const QString bin = prefix.filePath(QStringLiteral("bin"));
  ASSERT_TRUE(QDir().mkpath(bin));
  ASSERT_TRUE(QDir().mkpath(prefix.filePath(QStringLiteral("share/applications"))));
  EXPECT_FALSE(IsInstalledCopy(bin));
  QFile entry(prefix.filePath(QStringLiteral("share/applications/bootpane.desktop")));
  ASSERT_TRUE(entry.open(QIODevice::WriteOnly));
  entry.close();
  EXPECT_TRUE(IsInstalledCopy(bin));
  EXPECT_FALSE(IsInstalledCopy(prefix.path()));
}

}  // namespace
}  // namespace bootpane
