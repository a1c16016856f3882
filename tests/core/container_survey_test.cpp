// The one walk of a container that `info` and the other front ends show:
// what is odd about a file and where the unpack stops, as kinds and
// numbers, each front end wording them its own way.

#include "core/container/container_survey.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/files/byte_stream.h"
#include "tests/support/container_bytes.h"

namespace bootpane {
namespace {

using testing::ContainerBytes;

// Wraps the bytes in a memory source, so each test surveys a container straight from a vector
// without any file system.
ContainerSurvey Survey(const std::vector<std::uint8_t>& bytes) {
  MemorySource source(bytes);
  return SurveyContainer(source);
}

// A file header, a 3 x 2 picture in slot 0 and seven absent entries: all eight entries and nothing
// after them.
ContainerBytes EightEntries() {
  ContainerBytes file;
  file.Header().Image(0, 3, 2);
  for (int i = 1; i < kSlotCount; ++i) file.Absent(i);
  return file;
}

TEST(ContainerSurvey, AGoodFileHasNothingOddAndUnpacks) {
  const std::vector<std::uint8_t> bytes = EightEntries().bytes;
  const ContainerSurvey survey = Survey(bytes);
  EXPECT_EQ(survey.fileSize, std::int64_t(bytes.size()));
  EXPECT_EQ(survey.entryCount, 8);
  ASSERT_EQ(survey.entries.size(), 8u);
  // Three by two pixels give six words, so the second entry starts after the 4-byte file header,
  // the first 20-byte entry header and those 12 bytes of words.
  EXPECT_EQ(survey.entries[0].wordsRead, 6);
  EXPECT_EQ(survey.entries[1].offset, 4 + 20 + 12);
  EXPECT_TRUE(survey.odd.empty());
  EXPECT_FALSE(survey.stop);
}

// The walk goes on past where the unpack stops, so one run shows it all.
TEST(ContainerSurvey, TellsEachOddityWithItsNumbersAndTheFirstStop) {
  ContainerBytes file;
  // The header claims 7 entries. The first entry has kind 2, a 100000 x 100000 size and a dataSize
  // of only 4. The second has kind 2 and size 4 x 1, whose 8 bytes of data get only three words.
  file.Header(7).Entry(2, 100000, 100000, 4, 1).Words({1, 2}).Entry(2, 4, 1, 8, 1).Words({1, 2, 3});
  file.Byte(9);  // a single byte where word 4 of slot 2 should be
  const ContainerSurvey survey = Survey(file.bytes);
  ASSERT_EQ(survey.odd.size(), 4u);
  // The oddities come in file order: first the header's count, then each entry's in turn.
  // One-based slot numbers are used, so the first entry is slot 1.
  EXPECT_EQ(survey.odd[0].kind, OddityKind::kEntryCount);
  EXPECT_EQ(survey.odd[0].count, 7);
  EXPECT_EQ(survey.odd[1].kind, OddityKind::kKind);
  EXPECT_EQ(survey.odd[1].slot, 1);
  EXPECT_EQ(survey.odd[1].count, 2);
  EXPECT_EQ(survey.odd[1].total, 1);
  EXPECT_EQ(survey.odd[2].kind, OddityKind::kDataSizeMismatch);
  EXPECT_EQ(survey.odd[2].count, 4);
  EXPECT_EQ(survey.odd[2].size.width, 100000);
  EXPECT_EQ(survey.odd[3].kind, OddityKind::kCutInWord);
  EXPECT_EQ(survey.odd[3].slot, 2);
  EXPECT_EQ(survey.odd[3].count, 4);
  // The lone byte sits after the file header, entry 1's header and two words (4 bytes), entry 2's
  // header and three words (6 bytes).
  EXPECT_EQ(survey.odd[3].offset, 4 + 20 + 4 + 20 + 6);
  // The stop is the unpack's first refusal, the size in slot 1, even though the walk has gone on
  // to find the cut word in slot 2.
  ASSERT_TRUE(survey.stop);
  EXPECT_EQ(survey.stop->kind, UnpackStopKind::kImageSize);
  EXPECT_EQ(survey.stop->slot, 1);
  EXPECT_EQ(survey.stop->width, 100000);
  EXPECT_EQ(survey.stop->height, 100000);
}

TEST(ContainerSurvey, AFileOfAnotherKindIsToldForWhatItIs) {
  const std::vector<std::uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0, 0, 13};
  const ContainerSurvey survey = Survey(png);
  // The size is still told although not one entry is read from the file.
  EXPECT_EQ(survey.fileSize, 12);
  EXPECT_TRUE(survey.entries.empty());
  ASSERT_EQ(survey.odd.size(), 1u);
  EXPECT_EQ(survey.odd[0].kind, OddityKind::kForeignFile);
  EXPECT_EQ(survey.odd[0].fileKind, "a PNG picture");
  ASSERT_TRUE(survey.stop);
  EXPECT_EQ(survey.stop->kind, UnpackStopKind::kForeignFile);
  EXPECT_EQ(survey.stop->text, "not a picture container: it is a PNG picture");
}

TEST(ContainerSurvey, TheEndOfTheFileIsTold) {
  // Two bytes after the eighth entry are counted as an oddity but are no stop, since nothing past
  // entry 8 is read.
  std::vector<std::uint8_t> after = EightEntries().Byte(1).Byte(2).bytes;
  const ContainerSurvey longer = Survey(after);
  ASSERT_EQ(longer.odd.size(), 1u);
  EXPECT_EQ(longer.odd[0].kind, OddityKind::kBytesAfterEighth);
  EXPECT_EQ(longer.odd[0].count, 2);
  EXPECT_FALSE(longer.stop);

  // The file ends cleanly after a single entry, so the count of entries found is 1.
  const ContainerSurvey fewer = Survey(ContainerBytes().Header().Image(0, 1, 1).bytes);
  ASSERT_EQ(fewer.odd.size(), 1u);
  EXPECT_EQ(fewer.odd[0].kind, OddityKind::kFewerEntries);
  EXPECT_EQ(fewer.odd[0].count, 1);

  // One int after entry 1 is 4 bytes of slot 2's header, so both the oddity and the stop fall in
  // that header, with read-beyond-end as the stop's code.
  const ContainerSurvey cut = Survey(ContainerBytes().Header().Image(0, 1, 1).Int(1).bytes);
  ASSERT_EQ(cut.odd.size(), 1u);
  EXPECT_EQ(cut.odd[0].kind, OddityKind::kCutInEntryHeader);
  EXPECT_EQ(cut.odd[0].slot, 2);
  EXPECT_EQ(cut.odd[0].count, 4);
  ASSERT_TRUE(cut.stop);
  EXPECT_EQ(cut.stop->kind, UnpackStopKind::kCut);
  EXPECT_EQ(cut.stop->slot, 2);
  EXPECT_EQ(cut.stop->ioCode, kIoReadBeyondEnd);

  // Two bytes cannot hold the file header, so no entry count is known and the stop is put at slot
  // 0.
  const ContainerSurvey header = Survey({8, 0});
  EXPECT_FALSE(header.entryCount);
  ASSERT_EQ(header.odd.size(), 1u);
  EXPECT_EQ(header.odd[0].kind, OddityKind::kCutInFileHeader);
  EXPECT_EQ(header.odd[0].count, 2);
  ASSERT_TRUE(header.stop);
  EXPECT_EQ(header.stop->slot, 0);
}

}  // namespace
}  // namespace bootpane
