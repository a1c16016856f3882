// Where the window's unpack writes 1.bmp ... 8.bmp: its own folder when the
// user may write there, the user's data folder otherwise. The writability
// answer is given by each case, so the cases hold as root too (where every
// folder is writable); the installed package test checks the real answer.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTemporaryDir>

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
