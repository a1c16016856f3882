// The pack and the unpack as every front end runs them, over files held in
// memory: what they refuse before they change anything, what they report
// slot by slot, and what a dry run foresees.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/bmp/bmp_writer.h"
#include "core/commands/pack.h"
#include "core/commands/unpack.h"
#include "core/files/memory_file_system.h"
#include "tests/support/container_bytes.h"

namespace bootpane {
namespace {

using testing::ContainerBytes;
using Bytes = MemoryFileSystem::Bytes;

Bytes Text(const std::string& text) { return {text.begin(), text.end()}; }

// The memory's files with what a disk can say beforehand: a target that
// cannot be replaced, and how much room is left.
class DiskLikeFiles final : public FileSystem {
 public:
  MemoryFileSystem memory;
  std::string unreplaceable;  // a target's name that CheckReplaceable refuses as a folder
  std::optional<std::uint64_t> free;

  bool Exists(const std::filesystem::path& path) override { return memory.Exists(path); }
  std::unique_ptr<ByteSource> OpenForReading(const std::filesystem::path& path) override {
    return memory.OpenForReading(path);
  }
  std::unique_ptr<RandomAccessFile> OpenForRandomAccess(const std::filesystem::path& path) override {
    return memory.OpenForRandomAccess(path);
  }
  std::unique_ptr<ReplacementFile> CreateReplacement(const std::filesystem::path& target) override {
    CheckReplaceable(target);
    return memory.CreateReplacement(target);
  }
  bool Delete(const std::filesystem::path& path) override { return memory.Delete(path); }
  void CheckReplaceable(const std::filesystem::path& target) override {
    if (target.filename() == unreplaceable) throw IoError(kIoAccessDenied, EISDIR);
  }
  std::optional<std::uint64_t> FreeBytes(const std::filesystem::path&) override { return free; }
};

class CommandsTest : public ::testing::Test {
 protected:
  // A container of slots 1 and 4 (2 x 2 and 3 x 1), the others absent.
  static Bytes SlotsOneAndFour() {
    ContainerBytes b;
    b.Header().Image(0, 2, 2).Absent(1).Absent(2).Image(3, 3, 1);
    for (int i = 4; i < kSlotCount; ++i) b.Absent(i);
    return b.bytes;
  }
  UnpackRequest Request(bool salvage = false) const {
    return {"in/StartUpRes.dll", [] { return std::filesystem::path("slots"); }, salvage};
  }
  CommandReport Unpack(const Bytes& container, bool salvage = false) {
    files.memory.Put("in/StartUpRes.dll", container);
    return bootpane::Unpack(Request(salvage), {files, image}, quietly);
  }
  std::map<std::string, Bytes> SlotFolder() const {
    std::map<std::string, Bytes> folder;
    for (const auto& [name, bytes] : files.memory.files()) {
      if (name.starts_with("slots/")) folder[name] = *bytes;
    }
    return folder;
  }
  void FillSlotFolder() {
    for (int i = 0; i < kSlotCount; ++i) files.memory.Put("slots" / SlotFileName(i), Text("old " + std::to_string(i)));
  }

  DiskLikeFiles files;
  WorkingImage image;
  UnpackProgress quietly;
};

// A file that is plainly something else is told for what it is, by the
// unpack, its salvage and its dry run alike, and no slot file changes.
TEST_F(CommandsTest, AForeignFileIsRefusedBeforeAnySlotChanges) {
  struct Case {
    const char* start;
    std::size_t size;
    const char* kind;
  };
  const Case cases[] = {
      {"\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16, "a PNG picture"},     {"PK\x03\x04\x14\0\0\0", 8, "a ZIP archive"},
      {"\xff\xd8\xff\xe0\0\x10JFIF", 10, "a JPEG picture"},       {"\x1f\x8b\x08\0\0\0\0\0", 8, "a gzip file"},
      {"MZ\x90\0\x03\0\0\0\x04\0", 10, "a Windows program file"},
  };
  FillSlotFolder();
  const std::map<std::string, Bytes> before = SlotFolder();
  for (const Case& c : cases) {
    for (const bool salvage : {false, true}) {
      SCOPED_TRACE(std::string(c.kind) + (salvage ? ", salvage" : ""));
      Bytes foreign(c.start, c.start + c.size);
      foreign.resize(400, 0);  // long enough to pass for entries of zeros
      try {
        Unpack(foreign, salvage);
        ADD_FAILURE() << "unpacked";
      } catch (const CommandError& e) {
        EXPECT_EQ(std::string(e.what()), std::string("StartUpRes.dll: not a picture container: it is ") + c.kind);
        ASSERT_TRUE(e.cause().namedFile.has_value());
        EXPECT_EQ(e.cause().namedFile->failure, FileFailure::kNotAContainer);
        for (const SlotReport& slot : e.report().perSlot) EXPECT_EQ(slot.result, SlotResult::kNotReached);
      }
      EXPECT_THROW(PlanUnpack(Request(salvage), "slots", files), CommandError);
      EXPECT_EQ(SlotFolder(), before);
    }
  }
}

// "Removed" is said of a file that stood there, not of every slot whose
// entry holds no picture; the dry run says the same beforehand.
TEST_F(CommandsTest, OnlyASlotFileThatStoodThereIsReportedRemoved) {
  files.memory.Put("slots/2.bmp", Text("old two"));
  files.memory.Put("in/StartUpRes.dll", SlotsOneAndFour());
  const CommandReport plan = PlanUnpack(Request(), "slots", files);
  const CommandReport report = Unpack(SlotsOneAndFour());
  for (const CommandReport* r : {&plan, &report}) {
    EXPECT_EQ(r->perSlot[0].result, SlotResult::kWritten);
    EXPECT_EQ(r->perSlot[0].picture, (Size{2, 2}));
    EXPECT_EQ(r->perSlot[3].picture, (Size{3, 1}));
    for (const int i : {1, 2, 4, 5, 6, 7}) EXPECT_EQ(r->perSlot[std::size_t(i)].result, SlotResult::kRemoved) << i;
    EXPECT_TRUE(r->perSlot[1].fileRemoved);
    EXPECT_FALSE(r->perSlot[2].fileRemoved);
  }
  EXPECT_FALSE(files.memory.Exists("slots/2.bmp"));
  EXPECT_EQ(files.memory.Find("slots/1.bmp")->size(), Bmp24FileSize(2, 2));
}

// A slot file that cannot be written leaves every slot file as it was: the
// ones before it are not put in place, the ones of absent entries not removed.
TEST_F(CommandsTest, ASlotFileThatCannotBeWrittenChangesNoSlotFile) {
  FillSlotFolder();
  const std::map<std::string, Bytes> before = SlotFolder();
  files.unreplaceable = "4.bmp";
  try {
    Unpack(SlotsOneAndFour());
    ADD_FAILURE() << "unpacked";
  } catch (const CommandError& e) {
    EXPECT_EQ(e.cause().place.slot, 3);
    EXPECT_EQ(e.cause().namedFile->failure, FileFailure::kCannotCreate);
  }
  EXPECT_EQ(SlotFolder(), before);
}

// The dry run foresees what the unpack would meet writing: a target it may
// not replace, too little room for all of the slot files.
TEST_F(CommandsTest, ADryRunForeseesWhatWritingWouldMeet) {
  files.memory.Put("in/StartUpRes.dll", SlotsOneAndFour());
  const std::uint64_t needed = Bmp24FileSize(2, 2) + Bmp24FileSize(3, 1);
  files.free = needed;
  EXPECT_NO_THROW(PlanUnpack(Request(), "slots", files));

  files.free = needed - 1;
  try {
    PlanUnpack(Request(), "slots", files);
    ADD_FAILURE() << "no shortage foreseen";
  } catch (const CommandError& e) {
    EXPECT_EQ(e.cause().ioCode, kIoFullDiskSystem);
  }

  files.free.reset();
  files.unreplaceable = "4.bmp";
  try {
    PlanUnpack(Request(), "slots", files);
    ADD_FAILURE() << "no refusal foreseen";
  } catch (const CommandError& e) {
    EXPECT_EQ(e.cause().place.slot, 3);
    ASSERT_TRUE(e.cause().namedFile.has_value());
    EXPECT_EQ(e.cause().namedFile->failure, FileFailure::kCannotCreate);
  }
}

// What the unpack writes, the pack takes back word for word, and slots
// without a file become absent entries.
TEST_F(CommandsTest, PackOfWhatTheUnpackWroteGivesTheSameWords) {
  const Bytes container = SlotsOneAndFour();
  Unpack(container);
  PackProgress shown;
  const PackRequest request{"out.dll", SlotFilesIn("slots", files)};
  const CommandReport report = Pack(request, {files, image}, shown);
  EXPECT_TRUE(report.completed);
  EXPECT_EQ(report.perSlot[0].result, SlotResult::kPacked);
  EXPECT_EQ(report.perSlot[1].result, SlotResult::kEmpty);
  EXPECT_EQ(*files.memory.Find("out.dll"), container);
}

}  // namespace
}  // namespace bootpane
