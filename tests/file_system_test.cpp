// The system's file system as the commands use it: a replacement reaches its
// target only on Commit, with the old file's mode, and leaves nothing behind
// otherwise; refusals carry the program's texts.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "error.h"
#include "file_io.h"
#include "paths.h"
#include "test_files.h"

namespace bootpane {
namespace {

using testing::ReadBytes;
using testing::WriteBytes;

class PosixFileSystemTest : public ::testing::Test {
 protected:
  QString File(const QString& name) const { return dir.filePath(name); }
  QStringList Names() const { return QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot); }
  void Replace(const QString& name, const QByteArray& bytes, bool commit) {
    const std::unique_ptr<ReplacementFile> file = files.CreateReplacement(ToPath(File(name)));
    file->Write(reinterpret_cast<const std::uint8_t*>(bytes.constData()), std::size_t(bytes.size()));
    if (commit) file->Commit();
  }

  QTemporaryDir dir;
  PosixFileSystem files;
};

TEST_F(PosixFileSystemTest, AReplacementReachesItsTargetOnlyOnCommitWithTheOldMode) {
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

TEST_F(PosixFileSystemTest, FilesFoldersAndMissingNames) {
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

}  // namespace
}  // namespace bootpane
