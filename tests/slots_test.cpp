#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdlib>
#include <map>
#include <mutex>
#include <thread>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "core/bmp/bmp_format.h"
#include "core/bmp/bmp_writer.h"
#include "core/commands/pack.h"
#include "core/commands/unpack.h"
#include "core/container/container_reader.h"
#include "core/error.h"
#include "system/linux/file_io.h"
#include "system/linux/helper_threads.h"
#include "qt/paths.h"
#include "slots/commands.h"
#include "tests/support/container_bytes.h"
#include "tests/support/fake_window.h"
#include "tests/support/faulty_file_system.h"
#include "tests/support/test_files.h"

namespace bootpane {
namespace {

using namespace bootpane::testing;

// A program directory of its own, a scripted window, the slots and the
// working image, as the window holds them.
class SlotsTest : public ::testing::Test {
 protected:
  QString Dir() const { return dir.path() + u'/'; }
  QString File(const QString& name) const { return Dir() + name; }
  QString Slot(int number) const { return File(QString::number(number) + ".bmp"); }

  std::string Run(CommandReport (*command)(SlotSet&)) {
    try {
      command(slotSet);
    } catch (const Error& e) {
      return e.what();
    }
    return "";
  }
  std::string Unpack(const QString& container) {
    window.dialogAnswers.push_back(container);
    return Run(UnpackCommand);
  }
  std::string Pack(const QString& output) {
    window.dialogAnswers.push_back(output);
    return Run(PackCommand);
  }
  std::string Unpack(const ContainerBytes& bytes) {
    WriteBytes(File("in/StartUpRes.dll"), bytes.bytes);
    return Unpack(File("in/StartUpRes.dll"));
  }
  std::string Salvage(const ContainerBytes& bytes) {
    WriteBytes(File("in/StartUpRes.dll"), bytes.bytes);
    return SalvageOf(File("in/StartUpRes.dll"));
  }
  // The unpack of a damaged file that keeps what it could read: no window
  // asks for it, so it runs the core's command over the fixture's slots.
  std::string SalvageOf(const QString& container) {
    UnpackProgress quietly;
    const UnpackRequest request{ToPath(container), [this] { return ToPath(Dir()); }, true};
    try {
      bootpane::Unpack(request, slotSet.tools(), quietly);
    } catch (const Error& e) {
      return e.what();
    }
    return "";
  }
  void SetUp() override { ASSERT_TRUE(QDir(dir.path()).mkdir("in")); }

  QTemporaryDir dir;
  FakeWindow window{Dir()};
  WorkingImage image;
  LinuxFileSystem files;
  SystemHelperThreads threads;
  SlotSet slotSet{window, image, files, &threads};
};

// --- ShowSlot ---------------------------------------------------------------

TEST_F(SlotsTest, ShowSlotDescribesWhatItLoaded) {
  WriteBmp(File("dot.bmp"), 1, 1, Busy);
  WriteBytes(File("zero.bmp"), QByteArray());
  slotSet.SlotFiles[2] = File("dot.bmp");
  slotSet.SlotFiles[4] = File("zero.bmp");

  EXPECT_TRUE(slotSet.ShowSlot(2));
  EXPECT_EQ(window.labels[2], "dot.bmp -> W:1 x H:1");
  EXPECT_EQ(window.caption, "图片 - " + File("dot.bmp"));
  EXPECT_EQ(image.Pixel(0, 0), Busy(0, 0));

  EXPECT_TRUE(slotSet.ShowSlot(4));
  EXPECT_EQ(window.labels[4], "zero.bmp -> W:0 x H:0");
  EXPECT_EQ(window.caption, "图片 - " + File("zero.bmp"));
  EXPECT_EQ(window.labels[2], "dot.bmp -> W:1 x H:1");  // other labels keep their text
  EXPECT_GE(window.pumps, 2);                           // the view repaints after each load
}

TEST_F(SlotsTest, ShowSlotMarksMissingFilesAndKeepsThePicture) {
  WriteBmp(File("a.bmp"), 3, 2, Busy);
  slotSet.SlotFiles[1] = File("a.bmp");
  ASSERT_TRUE(slotSet.ShowSlot(1));
  ASSERT_TRUE(QFile::remove(File("a.bmp")));
  ASSERT_TRUE(QDir(dir.path()).mkdir("folder.bmp"));
  slotSet.SlotFiles[3] = File("folder.bmp");  // a folder is not a file

  EXPECT_FALSE(slotSet.ShowSlot(1));
  EXPECT_FALSE(slotSet.ShowSlot(3));
  EXPECT_FALSE(slotSet.ShowSlot(0));  // never set
  EXPECT_EQ(window.labels[0], "1:不存在");
  EXPECT_EQ(window.labels[1], "2:不存在");
  EXPECT_EQ(window.labels[3], "4:不存在");
  EXPECT_EQ(window.caption, "图片 - " + File("a.bmp"));
  EXPECT_EQ(QSize(image.Width(), image.Height()), QSize(3, 2));
  EXPECT_EQ(slotSet.SlotFiles[1], File("a.bmp"));
}

TEST_F(SlotsTest, ShowSlotOutsideTheSlotsDoesNothing) {
  for (int index : {8, -1, 1000}) {
    EXPECT_FALSE(slotSet.ShowSlot(index)) << index;
  }
  EXPECT_TRUE(window.labelLog.isEmpty());
  EXPECT_TRUE(window.caption.isEmpty());
}

TEST_F(SlotsTest, ShowSlotFailureChangesNeitherLabelNorCaption) {
  WriteBmp(File("good.bmp"), 2, 2, Busy);
  WriteBytes(File("short.bmp"), QByteArray(5, 'x'));
  WriteBytes(File("text.bmp"), QByteArray("this is not a picture at all"));
  slotSet.SlotFiles[0] = File("good.bmp");
  ASSERT_TRUE(slotSet.ShowSlot(0));
  // A valid BMP whose header then claims 10000 x 10000 pixels: refused for
  // its size, with the slot named.
  QByteArray huge = ReadBytes(File("good.bmp"));
  for (const std::size_t field : {bmp::kWidth, bmp::kHeight}) {
    EncodeFixed32(reinterpret_cast<std::uint8_t*>(huge.data()) + field, 10000);
  }
  WriteBytes(File("huge.bmp"), huge);
  // clang-format off
  const struct { const char* name; const char* error; } cases[] = {
      {"short.bmp", "Stream read error"},
      {"text.bmp", "Bitmap image is not valid"},
      {"huge.bmp", "Slot 6: an image of 10000 x 10000 pixels cannot be held (at most 67108864 pixels)"}};
  // clang-format on
  for (const auto& c : cases) {
    slotSet.SlotFiles[5] = File(c.name);
    try {
      slotSet.ShowSlot(5);
      ADD_FAILURE() << c.name << " loaded";
    } catch (const Error& e) {
      EXPECT_EQ(std::string(e.what()), c.error) << c.name;
    }
    EXPECT_EQ(window.labels[5], "6") << c.name;
    EXPECT_EQ(window.caption, "图片 - " + File("good.bmp")) << c.name;
    EXPECT_EQ(slotSet.SlotFiles[5], File(c.name)) << c.name;
  }
}

TEST_F(SlotsTest, ShowSlotOfADeviceOrFifoFailsAtOnceAndIsNotMissing) {
  ASSERT_EQ(::mkfifo(QFile::encodeName(File("fifo.bmp")).constData(), 0666), 0);
  for (const QString& path : {File("fifo.bmp"), QStringLiteral("/dev/zero"), QStringLiteral("/dev/null")}) {
    slotSet.SlotFiles[2] = path;
    try {
      slotSet.ShowSlot(2);  // a FIFO with no writer must not wait
      ADD_FAILURE() << path.toStdString() << " loaded";
    } catch (const Error& e) {
      EXPECT_EQ(std::string(e.what()), "Cannot open file \"" + path.toStdString() + "\". Operation not permitted");
    }
    EXPECT_EQ(window.labels[2], "3") << "neither loaded nor missing: " << path.toStdString();
  }
}

// --- Unpack -----------------------------------------------------------------

// Slots 1 and 4 hold a 2 x 2 and a 3 x 1 image, as the pack writes them.
ContainerBytes SlotsOneAndFour() {
  ContainerBytes b;
  b.Header().Entry(1, 2, 2, 8, 1).Words({0xF800, 0x07E0, 0x001F, 0xFFFF});
  b.Absent(1).Absent(2).Entry(2, 3, 1, 6, 1).Words({0x0821, 0x1234, 0xABCD});
  for (int i = 4; i < kSlotCount; ++i) b.Absent(i);
  return b;
}

TEST_F(SlotsTest, UnpackWritesImagesAndDeletesEmptySlots) {
  for (int n = 1; n <= 8; ++n) WriteBytes(Slot(n), QByteArray("old"));
  ASSERT_EQ(Unpack(SlotsOneAndFour()), "");

  WorkingImage one, four;
  one.LoadFromFile(ToPath(Slot(1)), SystemFiles());
  four.LoadFromFile(ToPath(Slot(4)), SystemFiles());
  EXPECT_EQ(one.Pixel(0, 0), Rgb565ToColor(0xF800));
  EXPECT_EQ(one.Pixel(1, 0), Rgb565ToColor(0x07E0));
  EXPECT_EQ(one.Pixel(0, 1), Rgb565ToColor(0x001F));
  EXPECT_EQ(one.Pixel(1, 1), Rgb565ToColor(0xFFFF));
  EXPECT_EQ(four.Pixel(2, 0), Rgb565ToColor(0xABCD));
  for (int n : {2, 3, 5, 6, 7, 8}) EXPECT_FALSE(QFileInfo::exists(Slot(n))) << n;

  const std::array<QString, kSlotCount> files = {Slot(1), "", "", Slot(4), "", "", "", ""};
  EXPECT_EQ(slotSet.SlotFiles, files);
  // clang-format off
  const std::array<QString, kSlotCount> labels = {"1.bmp -> W:2 x H:2", "2:不存在", "3:不存在",
                                                  "4.bmp -> W:3 x H:1", "5:不存在", "6:不存在",
                                                  "7:不存在", "8:不存在"};
  // clang-format on
  EXPECT_EQ(window.labels, labels);
  EXPECT_EQ(window.caption, "图片 - " + Slot(4));
  EXPECT_EQ(QSize(image.Width(), image.Height()), QSize(3, 1));  // the view ends on 4.bmp
  EXPECT_EQ(window.messages, QStringList{"StartUpRes.dll文件分解完成"});
  EXPECT_EQ(window.cursorBusyAtMessage, std::vector<bool>{true});
  EXPECT_EQ(window.busyDepth, 0);
  EXPECT_GE(window.pumps, 8);
  EXPECT_FALSE(slotSet.busy());

  ASSERT_EQ(window.dialogs.size(), 1u);
  const FileDialogRequest& dialog = window.dialogs[0];
  EXPECT_EQ(dialog.filterName, "开机文件(*.DLL)");
  EXPECT_EQ(dialog.filterPattern, "StartUpRes.dll");
  EXPECT_EQ(dialog.initialName, "StartUpRes.dll");
  EXPECT_EQ(dialog.options, DialogOption::PathMustExist | DialogOption::FileMustExist);
}

TEST_F(SlotsTest, UnpackOfAFileThatEndsEarlyStopsQuietly) {
  // Header only: slot 1's path is set, nothing else happens.
  WriteBytes(Slot(1), QByteArray("old one"));
  ASSERT_EQ(Unpack(ContainerBytes().Header()), "");
  EXPECT_EQ(slotSet.SlotFiles[0], Slot(1));
  EXPECT_EQ(ReadBytes(Slot(1)), "old one");
  EXPECT_TRUE(window.labelLog.isEmpty());
  EXPECT_EQ(window.messages.size(), 1);

  // Ends after entry 2: slot 4 gets its path without a refresh, an old 4.bmp
  // stays, slots 5 to 8 keep what they held.
  WriteBytes(Slot(4), QByteArray("old four"));
  slotSet.SlotFiles[5] = File("elsewhere.bmp");
  ContainerBytes three;
  three.Header().Image(0, 1, 1).Absent(1).Image(2, 2, 1);
  ASSERT_EQ(Unpack(three), "");
  EXPECT_EQ(slotSet.SlotFiles[3], Slot(4));
  EXPECT_EQ(ReadBytes(Slot(4)), "old four");
  EXPECT_EQ(window.labels[3], "4");
  EXPECT_EQ(slotSet.SlotFiles[5], File("elsewhere.bmp"));
  EXPECT_EQ(window.labels[2], "3.bmp -> W:2 x H:1");
  EXPECT_EQ(window.messages.size(), 2);
}

// The files a command commits and the folder flushes it asks for, in order,
// each event with the number of messages the window had shown by then.
class CommitLog final : public FileSystem {
 public:
  CommitLog(FileSystem& real, const FakeWindow& window) : real_(real), window_(window) {}

  bool Exists(const std::filesystem::path& path) override { return real_.Exists(path); }
  std::unique_ptr<ByteSource> OpenForReading(const std::filesystem::path& path) override {
    return real_.OpenForReading(path);
  }
  std::unique_ptr<RandomAccessFile> OpenForRandomAccess(const std::filesystem::path& path) override {
    return real_.OpenForRandomAccess(path);
  }
  std::unique_ptr<ReplacementFile> CreateReplacement(const std::filesystem::path& target) override {
    return std::make_unique<Logged>(real_.CreateReplacement(target), target.filename().string(), *this);
  }
  bool Delete(const std::filesystem::path& path) override { return real_.Delete(path); }
  void DeferFolderFlushes() override {
    Note("defer");
    real_.DeferFolderFlushes();
  }
  void FlushFolders() override {
    Note("flush");
    real_.FlushFolders();
  }

  std::vector<std::string> events;

 private:
  class Logged final : public ReplacementFile {
   public:
    Logged(std::unique_ptr<ReplacementFile> file, std::string name, CommitLog& log)
        : file_(std::move(file)), name_(std::move(name)), log_(log) {}
    void Write(const std::uint8_t* src, std::size_t size) override { file_->Write(src, size); }
    void Commit() override {
      file_->Commit();
      log_.Note("commit " + name_);
    }

   private:
    std::unique_ptr<ReplacementFile> file_;
    std::string name_;
    CommitLog& log_;
  };

  void Note(const std::string& what) {
    events.push_back(what + " (" + std::to_string(window_.messages.size()) + " shown)");
  }

  FileSystem& real_;
  const FakeWindow& window_;
};

// The slot files' folder is flushed once, after the last of them is in
// place and before the unpack says it is done: a power cut before then may
// lose new names, after it none.
TEST_F(SlotsTest, UnpackFlushesTheFolderOnceAfterTheLastSlotFile) {
  CommitLog log(files, window);
  SlotSet logged{window, image, log};
  WriteBytes(File("in/StartUpRes.dll"), SlotsOneAndFour().bytes);
  window.dialogAnswers.push_back(File("in/StartUpRes.dll"));
  UnpackCommand(logged);
  const std::vector<std::string> expected = {"defer (0 shown)", "commit 1.bmp (0 shown)", "commit 4.bmp (0 shown)",
                                             "flush (0 shown)"};
  EXPECT_EQ(log.events, expected);
  EXPECT_EQ(window.messages, QStringList{"StartUpRes.dll文件分解完成"});
}

// A file the unpack cannot read to its end changes nothing: not a slot file,
// not a slot's path, not a label, and no folder is asked for.
TEST_F(SlotsTest, UnpackOfAFileItCannotReadThroughChangesNothing) {
  ContainerBytes cutInHeader;
  cutInHeader.Header().Image(0, 1, 1).Image(1, 2, 2).Absent(2).Image(3, 1, 2).Int(1).Int(2);
  ContainerBytes loneByte;
  loneByte.Header().Image(0, 1, 1).Absent(1).Entry(1, 4, 4, 32, 1).Words({0x001F, 0x07E0}).Byte(0x12);
  ContainerBytes tooLarge;
  tooLarge.Header().Image(0, 1, 1).Absent(1).Absent(2).Entry(2, 100000, 100000, 8, 1);
  ContainerBytes widthZero;
  widthZero.Header().Absent(0).Entry(2, 0, 3, 4, 1).Words({1, 2});
  const struct {
    const char* name;
    const ContainerBytes& bytes;
    const char* error;
  } cases[] = {
      {"cut inside slot 5's header", cutInHeader, "Read beyond end of file"},
      {"a lone byte among slot 3's words", loneByte, "Read beyond end of file"},
      {"slot 4 too large", tooLarge,
       "Slot 4: an image of 100000 x 100000 pixels cannot be held (at most 67108864 pixels)"},
      {"slot 2 of width 0 with words", widthZero, "Division by zero"},
  };
  for (int n = 1; n <= kSlotCount; ++n) WriteBmp(Slot(n), n, 1, Busy);
  const std::array<QByteArray, kSlotCount> before = [&] {
    std::array<QByteArray, kSlotCount> files;
    for (int n = 1; n <= kSlotCount; ++n) files[std::size_t(n - 1)] = ReadBytes(Slot(n));
    return files;
  }();
  for (const auto& c : cases) {
    window.labelLog.clear();
    EXPECT_EQ(Unpack(c.bytes), c.error) << c.name;
    for (int n = 1; n <= kSlotCount; ++n)
      EXPECT_EQ(ReadBytes(Slot(n)), before[std::size_t(n - 1)]) << c.name << ", " << n;
    for (const QString& file : slotSet.SlotFiles) EXPECT_TRUE(file.isEmpty()) << c.name;
    EXPECT_TRUE(window.labelLog.isEmpty()) << c.name;
    EXPECT_TRUE(window.messages.isEmpty()) << c.name;
    EXPECT_EQ(window.busyDepth, 0) << c.name;
  }
}

// Every wrong file through the window's unpack: one that is plainly
// something else, or a container cut in each of its headers and inside
// each of its pictures. The folder of the user's files stays byte for byte
// as it was, and nothing new appears in it.
TEST_F(SlotsTest, AWrongFileLeavesTheUsersFolderByteIdentical) {
  ContainerBytes whole;
  whole.Header();
  std::vector<std::size_t> entryStarts;
  for (int i = 0; i < kSlotCount; ++i) {
    entryStarts.push_back(whole.bytes.size());
    whole.Image(i, 2, 1 + i % 2);
  }
  const auto bytesOf = [](const char* text, qsizetype size) { return std::vector<std::uint8_t>(text, text + size); };
  std::vector<std::pair<std::string, std::vector<std::uint8_t>>> wrong = {
      {"a Windows program", bytesOf("MZ\x90\x00\x03\x00\x00\x00\x04\x00\x00\x00\xff\xff", 14)},
      {"a PNG", bytesOf("\x89PNG\r\n\x1a\n\x00\x00\x00\rIHDR", 16)},
      {"a ZIP", bytesOf("PK\x03\x04\x14\x00\x00\x00\x08\x00", 10)},
      {"cut in the file header", ContainerBytes(whole).Cut(3).bytes},
  };
  for (int i = 0; i < kSlotCount; ++i) {
    const std::string slot = std::to_string(i + 1);
    wrong.push_back({"cut in slot " + slot + "'s header", ContainerBytes(whole).Cut(entryStarts[i] + 9).bytes});
    wrong.push_back(
        {"a lone byte in slot " + slot + "'s picture", ContainerBytes(whole).Cut(entryStarts[i] + 23).bytes});
  }
  for (int n = 1; n <= kSlotCount; ++n) WriteBmp(Slot(n), n, 2, Busy);
  WriteBytes(File("notes.txt"), QByteArray("the user's own"));
  const auto folder = [&] {
    std::map<QString, QByteArray> files;
    for (const QString& name : QDir(dir.path()).entryList(QDir::Files | QDir::Hidden))
      files[name] = ReadBytes(File(name));
    return files;
  };
  const std::map<QString, QByteArray> before = folder();
  for (const auto& [name, bytes] : wrong) {
    WriteBytes(File("in/StartUpRes.dll"), bytes);
    EXPECT_NE(Unpack(File("in/StartUpRes.dll")), "") << name;
    EXPECT_TRUE(folder() == before) << name;
    EXPECT_TRUE(window.messages.isEmpty()) << name;
  }
}

// The salvage writes what it reads before the error, as it comes.
TEST_F(SlotsTest, SalvageCutInsideAHeaderFailsAfterWhatItDid) {
  ContainerBytes b;
  b.Header().Image(0, 1, 1).Image(1, 2, 2).Absent(2).Image(3, 1, 2).Int(1).Int(2);
  WriteBytes(Slot(3), QByteArray("three"));
  WriteBytes(Slot(5), QByteArray("five"));
  ASSERT_EQ(Salvage(b), "Read beyond end of file");
  for (const int n : {1, 2, 4}) EXPECT_TRUE(QFileInfo::exists(Slot(n))) << n;
  EXPECT_FALSE(QFileInfo::exists(Slot(3)));
  EXPECT_EQ(ReadBytes(Slot(5)), "five");
}

TEST_F(SlotsTest, UnpackEntryEdgeCases) {
  struct Case {
    const char* name;
    ContainerBytes entry;  // written as entry 5, after five absent ones
    std::string error;
    QString label;   // label 6 afterwards
    QSize fileSize;  // of 6.bmp as loaded back
  };
  // clang-format off
  const Case cases[] = {
      {"width 5, height 0, dataSize 10", ContainerBytes().Entry(2, 5, 0, 10, 1).Words({1, 2, 3, 4, 5}), "",
       "6.bmp -> W:0 x H:0", {0, 0}},
      {"dataSize beyond the picture", ContainerBytes().Entry(2, 1, 2, 12, 1).Words({1, 2, 3, 4, 5, 6}), "",
       "6.bmp -> W:1 x H:2", {1, 2}},
      {"a long thin picture", ContainerBytes().Image(5, 1, 100000), "", "6.bmp -> W:1 x H:100000",
       {1, 100000}},
      {"width 0 with a word", ContainerBytes().Entry(2, 0, 3, 2, 1).Word(9), "Division by zero", "6", {}},
      {"width 0 with no words", ContainerBytes().Entry(2, 0, 3, 0, 1), "", "6.bmp -> W:0 x H:0", {0, 0}},
      {"100000 x 100000 with a few bytes", ContainerBytes().Entry(2, 100000, 100000, 8, 1).Words({1, 2}),
       "Slot 6: an image of 100000 x 100000 pixels cannot be held (at most 67108864 pixels)", "6", {}},
      {"a negative side", ContainerBytes().Entry(2, -4, 4, 8, 1),
       "Slot 6: a negative size, -4 x 4", "6", {}},
  };
  // clang-format on
  for (const Case& c : cases) {
    ContainerBytes b;
    b.Header();
    for (int i = 0; i < 5; ++i) b.Absent(i);
    b.bytes.insert(b.bytes.end(), c.entry.bytes.begin(), c.entry.bytes.end());
    window.labels[5] = "6";
    QFile::remove(Slot(6));
    EXPECT_EQ(Unpack(b), c.error) << c.name;
    EXPECT_EQ(window.labels[5], c.label) << c.name;
    EXPECT_EQ(window.busyDepth, 0) << c.name;
    if (c.error.empty()) {
      WorkingImage loaded;
      loaded.LoadFromFile(ToPath(Slot(6)), SystemFiles());
      EXPECT_EQ(QSize(loaded.Width(), loaded.Height()), c.fileSize) << c.name;
    } else {
      EXPECT_FALSE(QFileInfo::exists(Slot(6))) << c.name;
    }
  }
}

TEST_F(SlotsTest, UnpackFillsUncoveredPixelsWhiteNotWithTheLastPicture) {
  // Show a busy 4 x 4 picture first; the entry of the same size covers only
  // its first row, and its file ends inside the pixels.
  WriteBmp(File("busy.bmp"), 4, 4, Busy);
  slotSet.SlotFiles[0] = File("busy.bmp");
  ASSERT_TRUE(slotSet.ShowSlot(0));
  ContainerBytes b;
  b.Header().Entry(1, 4, 4, 32, 1).Words({0x001F, 0x001F, 0x001F, 0x001F, 0x001F});
  ASSERT_EQ(Unpack(b), "");
  WorkingImage loaded;
  loaded.LoadFromFile(ToPath(Slot(1)), SystemFiles());
  EXPECT_EQ(loaded.Pixel(3, 0), Rgb565ToColor(0x001F));
  EXPECT_EQ(loaded.Pixel(0, 1), Rgb565ToColor(0x001F));
  for (int y = 1; y < 4; ++y) {
    for (int x = (y == 1 ? 1 : 0); x < 4; ++x) EXPECT_EQ(loaded.Pixel(x, y), kWhiteColor) << x << "," << y;
  }
}

TEST_F(SlotsTest, SalvageThatFailsInsideThePixelsLeavesTheRestOfThePictureWhite) {
  WriteBmp(File("busy.bmp"), 4, 4, Busy);
  slotSet.SlotFiles[0] = File("busy.bmp");
  ASSERT_TRUE(slotSet.ShowSlot(0));
  ContainerBytes b;
  b.Header().Entry(1, 4, 4, 32, 1).Words({0x001F, 0x07E0, 0xF800}).Byte(0x12);  // a lone byte for word 3
  ASSERT_EQ(Salvage(b), "Read beyond end of file");
  EXPECT_EQ(image.Pixel(0, 0), Rgb565ToColor(0x001F));
  EXPECT_EQ(image.Pixel(2, 0), Rgb565ToColor(0xF800));
  for (int k = 3; k < 16; ++k) EXPECT_EQ(image.Pixel(k % 4, k / 4), kWhiteColor) << "pixel " << k;
}

TEST_F(SlotsTest, UnpackWritesSlotFilesAt24BitsWhateverWasShownBefore) {
  slotSet.SlotFiles[0] = QStringLiteral(BOOTPANE_CORPUS_DIR "/g/pal4.bmp");
  ASSERT_TRUE(slotSet.ShowSlot(0));
  ContainerBytes b;
  b.Header().Entry(1, 3, 1, 6, 1).Words({0xF81F, 0x07FF, 0x8410});
  ASSERT_EQ(Unpack(b), "");
  const QByteArray bytes = ReadBytes(Slot(1));
  ASSERT_GT(bytes.size(), 30);
  EXPECT_EQ(bytes[28], 24);
  WorkingImage loaded;
  loaded.LoadFromFile(ToPath(Slot(1)), SystemFiles());
  EXPECT_EQ(ColorToRgb565(loaded.Pixel(0, 0)), 0xF81F);
  EXPECT_EQ(ColorToRgb565(loaded.Pixel(1, 0)), 0x07FF);
  EXPECT_EQ(ColorToRgb565(loaded.Pixel(2, 0)), 0x8410);
}

TEST_F(SlotsTest, UnpackThatIsCancelledOrFindsNothingChangesNothing) {
  for (const QString& answer : {QString(), File("in/missing.dll")}) {
    window.dialogAnswers.push_back(answer);
    EXPECT_EQ(Run(UnpackCommand), "");
  }
  EXPECT_EQ(window.cursorChanges, 0);
  EXPECT_TRUE(window.labelLog.isEmpty());
  EXPECT_TRUE(window.messages.isEmpty());
  for (const QString& file : slotSet.SlotFiles) EXPECT_TRUE(file.isEmpty());
}

TEST_F(SlotsTest, UnpackOfAFolderFailsBeforeAnythingChanges) {
  ASSERT_TRUE(QDir(dir.path()).mkdir("StartUpRes.dll"));
  // A folder does not count as an existing file, so the dialog's answer is dropped.
  EXPECT_EQ(Unpack(File("StartUpRes.dll")), "");
  EXPECT_EQ(window.cursorChanges, 0);
  EXPECT_TRUE(slotSet.SlotFiles[0].isEmpty());
}

// A file that is plainly something else is named for what it is, before a
// slot file is written or removed.
TEST_F(SlotsTest, UnpackOfAFileThatIsPlainlySomethingElseNamesItAndChangesNothing) {
  const struct {
    const char* name;
    QByteArray bytes;
    const char* kind;
  } files[] = {
      {"a Windows library", QByteArray("MZ\x90\x00\x03\x00\x00\x00\x04\x00", 10), "a Windows program file"},
      {"a PNG", QByteArray("\x89PNG\r\n\x1a\n\x00\x00\x00\rIHDR", 16), "a PNG picture"},
      {"a ZIP", QByteArray("PK\x03\x04\x14\x00\x00\x00", 8), "a ZIP archive"},
  };
  for (int i = 0; i < kSlotCount; ++i) WriteBmp(Slot(i + 1), 1, 1, LetterF);
  for (const auto& f : files) {
    WriteBytes(File("in/StartUpRes.dll"), f.bytes);
    EXPECT_EQ(Unpack(File("in/StartUpRes.dll")),
              std::string("StartUpRes.dll: not a picture container: it is ") + f.kind)
        << f.name;
    for (int i = 0; i < kSlotCount; ++i) EXPECT_TRUE(QFileInfo::exists(Slot(i + 1))) << f.name << ", slot " << i + 1;
    EXPECT_TRUE(window.messages.isEmpty()) << f.name;
  }
}

TEST_F(SlotsTest, UnpackIntoANonAsciiProgramDirectory) {
  ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("导航 工具")));
  FakeWindow other(File(QStringLiteral("导航 工具/")));
  SlotSet otherSlots(other, image, files);
  WriteBytes(File(QStringLiteral("in/启动.dll")), SlotsOneAndFour().bytes);
  other.dialogAnswers.push_back(File(QStringLiteral("in/启动.dll")));
  UnpackCommand(otherSlots);
  EXPECT_EQ(other.labels[0], "1.bmp -> W:2 x H:2");
  EXPECT_TRUE(QFileInfo::exists(File(QStringLiteral("导航 工具/4.bmp"))));
}

TEST_F(SlotsTest, NothingElseRunsWhileACommandIsBusy) {
  WriteBytes(File("in/StartUpRes.dll"), SlotsOneAndFour().bytes);
  int nestedRuns = 0;
  window.onPump = [&] {
    if (!slotSet.busy()) return;
    ++nestedRuns;
    EXPECT_TRUE(UnpackCommand(slotSet).output.empty());
    EXPECT_TRUE(PackCommand(slotSet).output.empty());
  };
  window.dialogAnswers = {File("in/StartUpRes.dll"), File("never.dll"), File("never.dll")};
  ASSERT_EQ(Run(UnpackCommand), "");
  EXPECT_GT(nestedRuns, 0);
  EXPECT_EQ(window.dialogs.size(), 1u);  // the nested commands asked nothing
  EXPECT_EQ(window.messages.size(), 1);
  EXPECT_FALSE(QFileInfo::exists(File("never.dll")));
}

// --- Pack -------------------------------------------------------------------

std::vector<EntryHeader> Headers(const QByteArray& bytes, std::vector<std::vector<std::uint16_t>>* words = nullptr) {
  MemorySource source({reinterpret_cast<const std::uint8_t*>(bytes.data()), std::size_t(bytes.size())});
  BufferedReader in(source);
  ContainerReader reader(in);
  reader.ReadFileHeader();
  std::vector<EntryHeader> headers;
  while (auto header = reader.NextEntry()) {
    headers.push_back(*header);
    std::vector<std::uint16_t> entryWords;
    std::uint16_t chunk[256];
    while (std::size_t n = reader.ReadWords(chunk, 256)) entryWords.insert(entryWords.end(), chunk, chunk + n);
    if (words) words->push_back(entryWords);
  }
  return headers;
}

TEST_F(SlotsTest, PackOfEightEmptySlotsIsTheSmallestFile) {
  ASSERT_EQ(Pack(File("StartUpRes.dll")), "");
  ContainerBytes expected;
  expected.Header();
  for (int i = 0; i < kSlotCount; ++i) expected.Absent(i);
  const QByteArray bytes = ReadBytes(File("StartUpRes.dll"));
  EXPECT_EQ(bytes.size(), 164);
  EXPECT_EQ(bytes, QByteArray(reinterpret_cast<const char*>(expected.bytes.data()), 164));
  for (int i = 0; i < kSlotCount; ++i) EXPECT_EQ(window.labels[i], QString::number(i + 1) + ":不存在");
  EXPECT_EQ(window.messages, QStringList{"StartUpRes.dll文件合成完成"});
  EXPECT_EQ(window.cursorBusyAtMessage, std::vector<bool>{true});
  EXPECT_EQ(window.busyDepth, 0);
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"StartUpRes.dll"});
}

TEST_F(SlotsTest, PackWritesTheSlotsThatHaveFiles) {
  WriteBmp(File("a.bmp"), 2, 2, [](int x, int y) { return std::array{kRed, kGreen, kBlue, kWhiteColor}[y * 2 + x]; });
  WriteBmp(File("b.bmp"), 3, 1, Busy);
  slotSet.SlotFiles[0] = File("a.bmp");
  slotSet.SlotFiles[3] = File("b.bmp");
  slotSet.SlotFiles[5] = File("gone.bmp");
  ASSERT_EQ(Pack(File("StartUpRes.dll")), "");

  const QByteArray bytes = ReadBytes(File("StartUpRes.dll"));
  ASSERT_EQ(bytes.size(), 178);
  EXPECT_EQ(bytes.mid(24, 8), QByteArray("\x00\xF8\xE0\x07\x1F\x00\xFF\xFF", 8));
  const std::vector<EntryHeader> headers = Headers(bytes);
  ASSERT_EQ(headers.size(), 8u);
  EXPECT_EQ(headers[0], (EntryHeader{1, 2, 2, 8, 1}));
  EXPECT_EQ(headers[3], (EntryHeader{2, 3, 1, 6, 1}));
  for (int i : {1, 2, 4, 5, 6, 7}) EXPECT_EQ(headers[std::size_t(i)], AbsentEntry(i)) << i;
  EXPECT_EQ(window.labels[3], "b.bmp -> W:3 x H:1");
  EXPECT_EQ(window.labels[5], "6:不存在");
  EXPECT_EQ(window.caption, "图片 - " + File("b.bmp"));  // the last slot whose file exists
}

// Heap memory that counts the pictures it holds, from any thread.
class CountingMemory final : public PictureMemory {
 public:
  void* Allocate(std::size_t bytes) override {
    const std::lock_guard lock(guard_);
    ++taken;
    most = std::max(most, ++held_);
    if (std::this_thread::get_id() == maker) ++takenByMaker;
    return std::malloc(bytes);
  }
  void Free(void* memory, std::size_t) override {
    const std::lock_guard lock(guard_);
    --held_;
    std::free(memory);
  }
  int taken = 0;         // pictures made
  int most = 0;          // the most held at once
  int takenByMaker = 0;  // of those, made on the thread that made this
  const std::thread::id maker = std::this_thread::get_id();

 private:
  std::mutex guard_;
  int held_ = 0;
};

// The pack makes the second slot's picture on its own thread while the
// first is read on the read-ahead's, and still holds no more than two
// pictures: in a fresh working image it makes two and reads every later
// slot into them; with a picture of another size shown, it makes none ahead.
TEST_F(SlotsTest, PackHoldsTwoPicturesWhateverItMakesAhead) {
  for (int i = 0; i < 4; ++i) {
    WriteBmp(File(QString::number(i) + ".bmp"), 4, 3, Busy);
    slotSet.SlotFiles[std::size_t(2 * i)] = File(QString::number(i) + ".bmp");
  }
  WriteBmp(File("other.bmp"), 5, 5, Busy);
  for (const bool shownBefore : {false, true}) {
    SCOPED_TRACE(shownBefore ? "a 5 x 5 picture shown before" : "a fresh working image");
    CountingMemory memory;
    WorkingImage own(memory);
    FakeWindow ownWindow(Dir());
    SlotSet ownSlots(ownWindow, own, files, &threads);
    ownSlots.SlotFiles = slotSet.SlotFiles;
    if (shownBefore) own.LoadFromFile(ToPath(File("other.bmp")), files);
    ownWindow.dialogAnswers.push_back(File("out.dll"));
    PackCommand(ownSlots);
    EXPECT_EQ(ownWindow.messages.size(), 1u);
    EXPECT_EQ(memory.most, 2);
    EXPECT_EQ(memory.taken, shownBefore ? 3 : 2);  // with 5 x 5 shown: that one, and two of 4 x 3
    EXPECT_EQ(memory.takenByMaker, 1);             // the one ahead, or the 5 x 5 shown before
    EXPECT_EQ(own.Width(), 4);
  }
}

// The unpack shows each slot file as it is put in place and holds one
// picture while it does: the one shown before is set aside and each slot
// file is loaded into its memory, never beside it.
TEST_F(SlotsTest, UnpackHoldsOnePictureWhileItShowsEachSlot) {
  ContainerBytes bytes;
  bytes.Header();
  for (int i = 0; i < kSlotCount; ++i) bytes.Image(i, 4, 3, std::uint16_t(i * 1000));
  WriteBytes(File("in/StartUpRes.dll"), bytes.bytes);
  WriteBmp(File("same.bmp"), 4, 3, Busy);
  WriteBmp(File("other.bmp"), 5, 5, Busy);
  const struct {
    const char* name;
    const char* shownBefore;  // nullptr: a fresh working image
    int taken;                // pictures made, the one shown before among them
  } cases[] = {
      {"a fresh working image", nullptr, 1},
      {"a picture of the same size shown before", "same.bmp", 1},
      {"a picture of another size shown before", "other.bmp", 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CountingMemory memory;
    WorkingImage own(memory);
    FakeWindow ownWindow(Dir());
    SlotSet ownSlots(ownWindow, own, files, &threads);
    if (c.shownBefore) own.LoadFromFile(ToPath(File(c.shownBefore)), files);
    ownWindow.dialogAnswers.push_back(File("in/StartUpRes.dll"));
    UnpackCommand(ownSlots);
    EXPECT_EQ(ownWindow.messages.size(), 1u);
    EXPECT_EQ(ownWindow.caption, "图片 - " + Slot(8));
    EXPECT_EQ(memory.most, 1);
    EXPECT_EQ(memory.taken, c.taken);
    EXPECT_EQ(QSize(own.Width(), own.Height()), QSize(4, 3));
  }
}

// A read of the container that fails once the unpack has read the file
// through, as its slot files are written, is the container's error: told
// at the container, never at the slot file being written, and no slot file
// changes. The file is larger than a read's buffer, so that what looks at
// its first bytes does not read it to its end.
TEST_F(SlotsTest, AContainerReadThatFailsAsTheSlotFilesAreWrittenIsTheContainers) {
  ContainerBytes bytes;
  bytes.Header();
  for (int i = 0; i < kSlotCount; ++i) bytes.Image(i, 160, 120, std::uint16_t(i * 1000));
  ASSERT_GT(bytes.bytes.size(), kStreamBufferSize);
  WriteBytes(File("in/StartUpRes.dll"), bytes.bytes);
  for (int n = 1; n <= kSlotCount; ++n) WriteBytes(Slot(n), "old " + QByteArray::number(n));
  testing::FaultyFileSystem faulty(files);
  faulty.FailReadsAfterTheEnd("StartUpRes.dll", EIO);
  UnpackProgress quietly;
  const UnpackRequest request{ToPath(File("in/StartUpRes.dll")), [this] { return ToPath(Dir()); }};
  try {
    bootpane::Unpack(request, {faulty, image, &threads}, quietly);
    // An unpack that reads the file once and holds its pixels meets no
    // failing read: then every slot file is whole.
    for (int n = 1; n <= kSlotCount; ++n) {
      EXPECT_EQ(ReadBytes(Slot(n)).size(), qsizetype(Bmp24FileSize(160, 120))) << n;
    }
  } catch (const CommandError& e) {
    EXPECT_EQ(std::string(e.what()), "I/O error 1117");
    EXPECT_EQ(e.cause().place.file, ToPath(File("in/StartUpRes.dll")));
    for (int n = 1; n <= kSlotCount; ++n) EXPECT_EQ(ReadBytes(Slot(n)), "old " + QByteArray::number(n)) << n;
  }
}

// A slot file that stood there when the pack began and is gone when the
// pack opens it fails the pack at that slot, with the error of a file that
// cannot be opened; it is never packed as an empty slot. The container is
// not written.
TEST_F(SlotsTest, ASlotFileRemovedAsThePackOpensItFailsAtItsSlot) {
  for (const int victim : {0, 1, 3, 7}) {
    SCOPED_TRACE("slot " + std::to_string(victim + 1));
    PackRequest request{ToPath(File("out.dll")), {}};
    for (int i = 0; i < kSlotCount; ++i) {
      WriteBmp(File(QString::number(i) + ".bmp"), 4, 3, Busy);
      request.slotFiles[std::size_t(i)] = ToPath(File(QString::number(i) + ".bmp"));
    }
    testing::FaultyFileSystem faulty(files);
    faulty.RemoveWhenOpened(std::to_string(victim) + ".bmp");
    PackProgress quietly;
    try {
      bootpane::Pack(request, {faulty, image, &threads}, quietly);
      ADD_FAILURE() << "packed";
    } catch (const CommandError& e) {
      std::string missing = "no error";
      try {
        WorkingImage().LoadFromFile(request.slotFiles[std::size_t(victim)], files);
      } catch (const Error& m) {
        missing = m.what();
      }
      EXPECT_EQ(std::string(e.what()), missing);
      EXPECT_EQ(e.cause().place.slot, victim);
      for (int i = 0; i < victim; ++i) EXPECT_EQ(e.report().perSlot[std::size_t(i)].result, SlotResult::kPacked) << i;
    }
    EXPECT_FALSE(QFileInfo::exists(File("out.dll")));
  }
}

TEST_F(SlotsTest, PackOfTheLastSlotAloneWritesItsEntry) {
  WriteBmp(File("last.bmp"), 3, 2, Busy);
  slotSet.SlotFiles[7] = File("last.bmp");
  ASSERT_EQ(Pack(File("StartUpRes.dll")), "");

  std::vector<std::vector<std::uint16_t>> words;
  const std::vector<EntryHeader> headers = Headers(ReadBytes(File("StartUpRes.dll")), &words);
  ASSERT_EQ(headers.size(), 8u);
  for (int i = 0; i < 7; ++i) EXPECT_EQ(headers[std::size_t(i)], AbsentEntry(i)) << i;
  EXPECT_EQ(headers[7], (EntryHeader{2, 3, 2, 12, 1}));
  std::vector<std::uint16_t> expected;
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 3; ++x) expected.push_back(ColorToRgb565(Busy(x, y)));
  }
  ASSERT_EQ(words.size(), 8u);
  EXPECT_EQ(words[7], expected);
  EXPECT_EQ(window.labels[7], "last.bmp -> W:3 x H:2");
  EXPECT_EQ(ReadBytes(File("StartUpRes.dll")).size(), 4 + 8 * 20 + 12);
}

// A pack over an earlier container and an unpack over earlier slot files
// leave each file with the mode, owner and group it had.
TEST_F(SlotsTest, ReplacedFilesKeepTheirModeAndOwner) {
  constexpr uid_t kNobody = 65534;
  const bool root = ::geteuid() == 0;
  const struct {
    mode_t mode;
    uid_t owner;  // kept only where the process may give files away
  } olds[] = {{0600, 0}, {0640, kNobody}, {0664, 0}};
  WriteBmp(File("a.bmp"), 2, 2, Busy);
  slotSet.SlotFiles[0] = File("a.bmp");
  for (const auto& old : olds) {
    const uid_t owner = root ? old.owner : ::geteuid();
    for (const QString& path : {File("StartUpRes.dll"), Slot(1)}) {
      WriteBytes(path, QByteArray("old"));
      ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), old.mode), 0);
      if (root) {
        ASSERT_EQ(::chown(QFile::encodeName(path).constData(), owner, owner), 0);
      }
    }
    ASSERT_EQ(Pack(File("StartUpRes.dll")), "");
    ASSERT_EQ(Unpack(File("StartUpRes.dll")), "");
    for (const QString& path : {File("StartUpRes.dll"), Slot(1)}) {
      struct stat st;
      ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
      EXPECT_NE(ReadBytes(path), "old") << path.toStdString();
      EXPECT_EQ(st.st_mode & 07777, old.mode) << path.toStdString();
      EXPECT_EQ(st.st_uid, owner) << path.toStdString();
      if (root) {
        EXPECT_EQ(st.st_gid, owner) << path.toStdString();
      }
    }
    slotSet.SlotFiles[0] = File("a.bmp");
  }
}

TEST_F(SlotsTest, PackKeepsRowOrderAndChannels) {
  WriteBmp(File("f.bmp"), 6, 5, LetterF);
  slotSet.SlotFiles[7] = File("f.bmp");
  ASSERT_EQ(Pack(File("StartUpRes.dll")), "");
  std::vector<std::vector<std::uint16_t>> words;
  Headers(ReadBytes(File("StartUpRes.dll")), &words);
  ASSERT_EQ(words[7].size(), 30u);
  for (int k = 0; k < 30; ++k) {
    EXPECT_EQ(words[7][std::size_t(k)], InLetterF(k % 6, k / 6) ? 0xF800 : 0x001F) << "pixel " << k;
  }
}

TEST_F(SlotsTest, PackTakesEachBmpDepthAsTheColoursItShows) {
  const QStringList names = QDir(QStringLiteral(BOOTPANE_CORPUS_DIR "/g")).entryList({"*.bmp"}, QDir::Files);
  ASSERT_FALSE(names.isEmpty());
  for (qsizetype first = 0; first < names.size(); first += kSlotCount) {
    std::vector<WorkingImage> expected;
    for (int i = 0; i < kSlotCount; ++i) {
      const qsizetype n = first + i;
      slotSet.SlotFiles[std::size_t(i)] =
          n < names.size() ? QStringLiteral(BOOTPANE_CORPUS_DIR "/g/") + names[n] : QString();
      expected.emplace_back();
      if (n < names.size()) expected.back().LoadFromFile(ToPath(slotSet.SlotFiles[std::size_t(i)]), SystemFiles());
    }
    ASSERT_EQ(Pack(File("StartUpRes.dll")), "");
    std::vector<std::vector<std::uint16_t>> words;
    const std::vector<EntryHeader> headers = Headers(ReadBytes(File("StartUpRes.dll")), &words);
    for (int i = 0; i < kSlotCount && first + i < names.size(); ++i) {
      const WorkingImage& picture = expected[std::size_t(i)];
      ASSERT_EQ(headers[std::size_t(i)], PresentEntry(i, picture.Width(), picture.Height()))
          << names[first + i].toStdString();
      for (int k = 0; k < picture.Width() * picture.Height(); ++k) {
        ASSERT_EQ(words[std::size_t(i)][std::size_t(k)],
                  ColorToRgb565(picture.Pixel(k % picture.Width(), k / picture.Width())))
            << names[first + i].toStdString() << " pixel " << k;
      }
    }
  }
}

TEST_F(SlotsTest, UnpackThenPackGivesBackTheSameWords) {
  const QSize sizes[] = {{1, 1}, {3, 2}, {5, 5}, {7, 3}, {2, 9}, {127, 4}, {6, 5}, {33, 17}};
  ContainerBytes b;
  b.Header();
  for (int i = 0; i < kSlotCount; ++i) b.Image(i, sizes[i].width(), sizes[i].height(), std::uint16_t(i * 9001 + 7));
  WriteBytes(File("in/StartUpRes.dll"), b.bytes);
  ASSERT_EQ(Unpack(File("in/StartUpRes.dll")), "");
  ASSERT_EQ(Pack(File("out.dll")), "");
  EXPECT_EQ(ReadBytes(File("out.dll")), ReadBytes(File("in/StartUpRes.dll")));
}

// Pictures of a MiB and more, in sizes that change and come back, so the
// working image builds and loads into memory it used before for another
// picture: nothing of that picture may show in the words.
TEST_F(SlotsTest, UnpackThenPackOfLargePicturesGivesBackTheSameWords) {
  const QSize sizes[] = {{800, 480}, {640, 480}, {800, 480}, {800, 480}, {}, {1, 1}, {800, 480}, {512, 1024}};
  ContainerBytes b;
  b.Header();
  for (int i = 0; i < kSlotCount; ++i) {
    if (sizes[i].isEmpty()) {
      b.Absent(i);
    } else {
      b.Image(i, sizes[i].width(), sizes[i].height(), std::uint16_t(i * 7919 + 3));
    }
  }
  WriteBytes(File("in/StartUpRes.dll"), b.bytes);
  ASSERT_EQ(Unpack(File("in/StartUpRes.dll")), "");
  ASSERT_EQ(Pack(File("out.dll")), "");
  EXPECT_TRUE(ReadBytes(File("out.dll")) == ReadBytes(File("in/StartUpRes.dll")));
}

TEST_F(SlotsTest, PackRewritesWhatTheWriterFixes) {
  // Absent entries with odd sides and kinds, and a kind the reader ignores.
  ContainerBytes b;
  b.Header(3).Entry(7, 2, 1, 4, 1).Words({0x1111, 0x2222}).Entry(9, 0, 0, 0, 0).Entry(1, 55, 66, 0, 0);
  for (int i = 3; i < kSlotCount; ++i) b.Absent(i);
  WriteBytes(File("in/StartUpRes.dll"), b.bytes);
  ASSERT_EQ(Unpack(File("in/StartUpRes.dll")), "");
  ASSERT_EQ(Pack(File("out.dll")), "");
  std::vector<std::vector<std::uint16_t>> words;
  const std::vector<EntryHeader> headers = Headers(ReadBytes(File("out.dll")), &words);
  EXPECT_EQ(headers[0], (EntryHeader{1, 2, 1, 4, 1}));
  EXPECT_EQ(words[0], (std::vector<std::uint16_t>{0x1111, 0x2222}));
  EXPECT_EQ(headers[1], AbsentEntry(1));
  EXPECT_EQ(headers[2], AbsentEntry(2));
  EXPECT_EQ(ReadBytes(File("out.dll")).left(4), QByteArray("\x08\x00\x00\x00", 4));
}

TEST_F(SlotsTest, PackDialogStartsInSlotOnesFolder) {
  EXPECT_EQ(PackInitialName(""), "StartUpRes.dll");
  EXPECT_EQ(PackInitialName("/home/u/pics/boot.bmp"), "/home/u/pics/StartUpRes.dll");
  EXPECT_EQ(PackInitialName("boot.bmp"), "StartUpRes.dll");

  slotSet.SlotFiles[0] = File("boot.bmp");
  EXPECT_EQ(Pack(QString()), "");  // cancelled
  ASSERT_EQ(window.dialogs.size(), 1u);
  const FileDialogRequest& dialog = window.dialogs[0];
  EXPECT_EQ(dialog.initialName, Dir() + "StartUpRes.dll");
  EXPECT_EQ(dialog.filterName, "开机文件(*.DLL)");
  EXPECT_EQ(dialog.filterPattern, "StartUpRes.dll");
  EXPECT_EQ(dialog.options, DialogOption::OverwritePrompt | DialogOption::HideReadOnly | DialogOption::PathMustExist |
                                DialogOption::NoReadOnlyReturn);
  EXPECT_EQ(window.cursorChanges, 0);
  EXPECT_TRUE(window.labelLog.isEmpty());
  EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

TEST_F(SlotsTest, PackUsesATypedNameAsItStands) {
  ASSERT_EQ(Pack(File("boot")), "");
  EXPECT_EQ(ReadBytes(File("boot")).size(), 164);
  EXPECT_FALSE(QFileInfo::exists(File("boot.dll")));
}

TEST_F(SlotsTest, FailedPackLeavesTheOldFileWhole) {
  const QByteArray good("a good StartUpRes.dll from before");
  WriteBytes(File("StartUpRes.dll"), good);
  WriteBmp(File("a.bmp"), 4, 4, Busy);
  WriteBmp(File("b.bmp"), 3, 2, Busy);
  WriteBytes(File("bad.bmp"), QByteArray(64, 'z'));
  slotSet.SlotFiles[0] = File("a.bmp");
  slotSet.SlotFiles[1] = File("b.bmp");
  slotSet.SlotFiles[2] = File("bad.bmp");
  EXPECT_EQ(Pack(File("StartUpRes.dll")), "Bitmap image is not valid");
  EXPECT_EQ(ReadBytes(File("StartUpRes.dll")), good);
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System).size(), 4);  // no temporary
  // The slot file that could not be read, read while slot 2 was written,
  // leaves slot 2's picture shown.
  EXPECT_EQ(image.Width(), 3);
  EXPECT_EQ(image.Height(), 2);
  EXPECT_EQ(image.Pixel(1, 1), Busy(1, 1));
  EXPECT_TRUE(window.messages.isEmpty());
  EXPECT_EQ(window.busyDepth, 0);
  EXPECT_FALSE(slotSet.busy());
}

TEST_F(SlotsTest, PackIntoAFolderThatIsMissingFailsBeforeAnythingChanges) {
  EXPECT_EQ(Pack(File("no/such/StartUpRes.dll")), "File not found");
  EXPECT_EQ(window.cursorChanges, 0);
  EXPECT_TRUE(window.labelLog.isEmpty());
  ASSERT_TRUE(QDir(dir.path()).mkdir("taken.dll"));
  EXPECT_EQ(Pack(File("taken.dll")), "File access denied");
}

// --- Reports ------------------------------------------------------------------

// "written 1.bmp 2x2", "removed 2.bmp", "not reached": a slot's report in a line.
std::string Describe(const SlotReport& slot) {
  static const char* const results[] = {"not reached", "written", "removed", "packed", "empty"};
  std::string line = results[int(slot.result)];
  if (!slot.file.empty()) line += " " + slot.file.filename().string();
  if (slot.picture) line += " " + std::to_string(slot.picture->width) + "x" + std::to_string(slot.picture->height);
  return line;
}

std::vector<std::string> Describe(const CommandReport& report) {
  std::vector<std::string> lines;
  for (const SlotReport& slot : report.perSlot) lines.push_back(Describe(slot));
  return lines;
}

TEST_F(SlotsTest, CommandsReportWhatTheyDidSlotBySlot) {
  WriteBmp(File("in/a.bmp"), 3, 2, Busy);
  ContainerBytes endsAfterTwo;
  endsAfterTwo.Header().Image(0, 1, 1).Absent(1);
  struct Case {
    const char* name;
    std::function<CommandReport()> run;
    QString output;
    std::vector<std::string> perSlot;
    QString completion;
  };
  const auto unpackOf = [&](const ContainerBytes& bytes) {
    return [&, bytes] {
      WriteBytes(File("in/StartUpRes.dll"), bytes.bytes);
      window.dialogAnswers.push_back(File("in/StartUpRes.dll"));
      return UnpackCommand(slotSet);
    };
  };
  // clang-format off
  const Case cases[] = {
      {"unpack", unpackOf(SlotsOneAndFour()), Dir(),
       {"written 1.bmp 2x2", "removed 2.bmp", "removed 3.bmp", "written 4.bmp 3x1", "removed 5.bmp", "removed 6.bmp",
        "removed 7.bmp", "removed 8.bmp"},
       "StartUpRes.dll文件分解完成"},
      {"unpack of a file that ends after entry 2", unpackOf(endsAfterTwo), Dir(),
       {"written 1.bmp 1x1", "removed 2.bmp", "not reached", "not reached", "not reached", "not reached",
        "not reached", "not reached"},
       "StartUpRes.dll文件分解完成"},
      {"pack",
       [&] {
         slotSet.SlotFiles = {File("in/a.bmp"), "", File("in/missing.bmp"), "", "", "", "", ""};
         window.dialogAnswers.push_back(File("out.dll"));
         return PackCommand(slotSet);
       },
       File("out.dll"),
       {"packed a.bmp 3x2", "empty", "empty missing.bmp", "empty", "empty", "empty", "empty", "empty"},
       "StartUpRes.dll文件合成完成"},
      {"cancelled unpack", [&] { return UnpackCommand(slotSet); }, "", std::vector<std::string>(8, "not reached"), ""},
      {"cancelled pack", [&] { return PackCommand(slotSet); }, "", std::vector<std::string>(8, "not reached"), ""},
  };
  // clang-format on
  for (const Case& c : cases) {
    window.messages.clear();
    const CommandReport report = c.run();
    EXPECT_EQ(FromPath(report.output), c.output) << c.name;
    EXPECT_EQ(Describe(report), c.perSlot) << c.name;
    EXPECT_EQ(report.completed, !c.completion.isEmpty()) << c.name;
    EXPECT_EQ(window.messages, c.completion.isEmpty() ? QStringList() : QStringList{c.completion}) << c.name;
  }
}

TEST_F(SlotsTest, AFailedCommandCarriesWhatItDidBeforeTheError) {
  ContainerBytes b;
  b.Header().Image(0, 1, 1).Absent(1).Image(2, 2, 1).Int(1).Int(2);  // cut inside entry 4's header
  WriteBytes(File("in/StartUpRes.dll"), b.bytes);
  UnpackProgress quietly;
  const UnpackRequest request{ToPath(File("in/StartUpRes.dll")), [this] { return ToPath(Dir()); }, true};
  try {
    bootpane::Unpack(request, slotSet.tools(), quietly);
    FAIL() << "the salvage of a cut file succeeded";
  } catch (const CommandError& e) {
    EXPECT_EQ(std::string(e.what()), "Read beyond end of file");
    EXPECT_EQ(FromPath(e.report().output), Dir());
    EXPECT_EQ(Describe(e.report()),
              (std::vector<std::string>{"written 1.bmp 1x1", "removed 2.bmp", "written 3.bmp 2x1", "not reached",
                                        "not reached", "not reached", "not reached", "not reached"}));
    EXPECT_FALSE(e.report().completed);
  }
}

// A shortage in any step of a command (a stream buffer, a name, a line of the
// report) reads as one, not as the library's "std::bad_alloc".
TEST_F(SlotsTest, AShortageAnywhereInACommandIsOutOfMemory) {
  try {
    RunCommand([](CommandReport& report) {
      report.output = "somewhere";
      throw std::bad_alloc();
    });
    FAIL() << "the command succeeded";
  } catch (const CommandError& e) {
    EXPECT_EQ(std::string(e.what()), "Out of memory");
    EXPECT_EQ(e.report().output, "somewhere");
  }
}

}  // namespace
}  // namespace bootpane
