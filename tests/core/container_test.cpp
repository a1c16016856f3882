/*
 * Tests the container's low-level pieces: 5-6-5 colour conversion, little-endian fixed-width
 * coding, the one image size rule, and ContainerReader and ContainerWriter. The reader cases are
 * built with ContainerBytes and read back through a BufferedReader over memory. ReadAll gathers
 * each entry's header and words, plus the error text where reading fails. The cases run both at a
 * 5-byte buffer and at the default size, so fields and words straddle reads. Writer tests write
 * through a tiny buffer into a vector sink and compare against bytes built the same way.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/container/container_reader.h"
#include "core/container/container_writer.h"
#include "core/error.h"
#include "tests/support/container_bytes.h"
#include "core/image_limits.h"

namespace bootpane {
namespace {

using testing::ContainerBytes;

// Red takes the top 5 bits, green the middle 6 and blue the low 5. Only each channel's high bits
// are kept, so 7, 3, 7 has none left.
TEST(Rgb565, NamedValues) {
  EXPECT_EQ(ColorToRgb565(MakeColor(255, 0, 0)), 0xF800);
  EXPECT_EQ(ColorToRgb565(MakeColor(0, 255, 0)), 0x07E0);
  EXPECT_EQ(ColorToRgb565(MakeColor(0, 0, 255)), 0x001F);
  EXPECT_EQ(ColorToRgb565(MakeColor(255, 255, 255)), 0xFFFF);
  EXPECT_EQ(ColorToRgb565(MakeColor(7, 3, 7)), 0x0000);                // truncation, not rounding
  EXPECT_EQ(ColorToRgb565(0xFF000000u | MakeColor(8, 4, 8)), 0x0821);  // bits 24-31 ignored

  // Going back, each field is shifted up with zeros below it: green 63 becomes 252, and a 5-bit 31
  // becomes 248.
  EXPECT_EQ(Rgb565ToColor(0x07E0), MakeColor(0, 252, 0));
  EXPECT_EQ(Rgb565ToColor(0xFFFF), MakeColor(248, 252, 248));  // no bit replication
  EXPECT_EQ(Rgb565ToColor(0xF800), MakeColor(248, 0, 0));
  EXPECT_EQ(Rgb565ToColor(0x001F), MakeColor(0, 0, 248));
}

// All 65536 words convert to a colour with an empty top byte and back to the same word. Any word
// read from a container is therefore written back unchanged.
TEST(Rgb565, EveryWordSurvivesTheRoundTrip) {
  for (std::uint32_t w = 0; w <= 0xFFFF; ++w) {
    const ColorValue color = Rgb565ToColor(std::uint16_t(w));
    ASSERT_EQ(color >> 24, 0u) << w;
    ASSERT_EQ(ColorToRgb565(color), w) << w;
  }
}

// The low byte comes first. −2 is stored as two's complement and decoded as signed, and 16-bit
// words follow the same byte order.
TEST(Coding, LittleEndianAndSigned) {
  std::uint8_t bytes[4];
  EncodeFixed32(bytes, 0x04030201);
  EXPECT_EQ(std::vector<std::uint8_t>(bytes, bytes + 4), (std::vector<std::uint8_t>{1, 2, 3, 4}));
  EncodeFixed32(bytes, -2);
  EXPECT_EQ(std::vector<std::uint8_t>(bytes, bytes + 4), (std::vector<std::uint8_t>{0xFE, 0xFF, 0xFF, 0xFF}));
  EXPECT_EQ(DecodeFixed32(bytes), -2);
  EncodeFixed16(bytes, 0xF800);
  EXPECT_EQ(bytes[0], 0x00);
  EXPECT_EQ(bytes[1], 0xF8);
  EXPECT_EQ(DecodeFixed16(bytes), 0xF800);
}

// One rule and one text for every path that holds a picture. A row of 2^26
// pixels fits the count but not a Qt row of 32-bit pixels.
TEST(ImageLimits, OneRuleAndOneText) {
  struct Case {
    std::int64_t width, height;
    const char* refusal;  // nullptr: the picture fits
  };
  // 8192 squared is 2^26, the pixel limit, so 8192 x 8193 is one row over it. A single row may
  // hold at most 2^26 − 1 pixels.
  constexpr std::int64_t kSide = 8192, kAll = std::int64_t{1} << 26;
  // clang-format off
  const Case cases[] = {
      {kSide, kSide, nullptr},
      {1, kAll, nullptr},
      {kAll - 1, 1, nullptr},
      {0, 0, nullptr},
      {kAll, 0, nullptr},  // no pixels to hold
      {std::int64_t{1} << 40, 0, nullptr},
      {kSide, kSide + 1, "an image of 8192 x 8193 pixels cannot be held (at most 67108864 pixels)"},
      {1, kAll + 1, "an image of 1 x 67108865 pixels cannot be held (at most 67108864 pixels)"},
      {kAll, 1, "an image of 67108864 x 1 pixels cannot be held (at most 67108863 pixels in a row)"},
      {kAll + 1, 1, "an image of 67108865 x 1 pixels cannot be held (at most 67108864 pixels)"},
      {kAll, 2, "an image of 67108864 x 2 pixels cannot be held (at most 67108864 pixels)"},
      {-1, 5, "a negative size, -1 x 5"},
      {5, -1, "a negative size, 5 x -1"},
      {std::int64_t{1} << 40, 1, "an image of 1099511627776 x 1 pixels cannot be held (at most 67108864 pixels)"},
  };
  // clang-format on
  for (const Case& c : cases) {
    // Each case is checked by the yes/no test, by the refusal sentence on its own, and by an
    // entry's refusal, which starts lower-case after a slot prefix.
    const std::string name = std::to_string(c.width) + " x " + std::to_string(c.height);
    EXPECT_EQ(ImageSizeFits(c.width, c.height), c.refusal == nullptr) << name;
    const std::optional<std::string> alone = ImageSizeRefusal(c.width, c.height);
    // The entry fields are kind, width, height, dataSize and present. Index 5 is reported as "Slot
    // 6", because slot numbers in texts are one-based.
    const std::optional<std::string> entry =
        EntrySizeRefusal({1, std::int32_t(c.width), std::int32_t(c.height), 0, 1}, 5);
    if (c.refusal == nullptr) {
      EXPECT_EQ(alone, std::nullopt) << name;
      continue;
    }
    std::string sentence = c.refusal;
    sentence[0] = 'A';
    EXPECT_EQ(alone, sentence) << name;
    // A size is only checked as an entry when it survives narrowing to 32 bits. 2^40 does not, so
    // that case tests the lone refusal only.
    if (c.width == std::int32_t(c.width) && c.height == std::int32_t(c.height)) {
      EXPECT_EQ(entry, "Slot 6: " + std::string(c.refusal)) << name;
    }
  }
}

// What the reader made of a file: each entry with the words it delivered,
// and the error text if it failed.
struct Entry {
  EntryHeader header;
  std::vector<std::uint16_t> words;
};
struct ReadResult {
  std::vector<Entry> entries;
  std::string error;
};

// Words are read in chunks of three until ReadWords gives 0, and then the next header is asked
// for. An error ends the walk, but the entries read before it stay in the result.
ReadResult ReadAll(const std::vector<std::uint8_t>& bytes, std::size_t bufferSize = kStreamBufferSize) {
  MemorySource source(bytes);
  BufferedReader in(source, bufferSize);
  ContainerReader reader(in);
  ReadResult result;
  try {
    reader.ReadFileHeader();
    while (std::optional<EntryHeader> header = reader.NextEntry()) {
      result.entries.push_back({*header, {}});
      std::uint16_t chunk[3];  // small, so words straddle chunks too
      while (std::size_t n = reader.ReadWords(chunk, 3)) {
        result.entries.back().words.insert(result.entries.back().words.end(), chunk, chunk + n);
      }
    }
  } catch (const Error& e) {
    result.error = e.what();
  }
  return result;
}

// The file header may claim any count, but exactly eight absent entries always follow it.
ContainerBytes EightAbsentAfter(std::int32_t entryCount) {
  ContainerBytes b;
  b.Header(entryCount);
  for (int i = 0; i < kSlotCount; ++i) b.Absent(i);
  return b;
}

// 4 header bytes plus eight 20-byte entries make the 164-byte all-absent file.
ContainerBytes AllAbsent() { return EightAbsentAfter(8); }

// Entries 0-2 hold 2x1, 1x1 and 2x2 images; the file ends after entry 2.
ContainerBytes ThreeImages() {
  return ContainerBytes().Header().Image(0, 2, 1, 10).Image(1, 1, 1, 20).Image(2, 2, 2, 30);
}

using Words = std::vector<std::uint16_t>;

struct ReadCase {
  const char* name;
  std::vector<std::uint8_t> bytes;
  std::size_t entries;
  std::vector<Words> words;  // the words read, per entry
  const char* error;         // "" for none
};

// Eight empty word lists, one for each absent entry.
const std::vector<Words> kEightWithout(kSlotCount);
// ThreeImages' words: word k of entry i is its first + k.
const Words kWords0 = {10, 11}, kWords1 = {20}, kWords2 = {30, 31, 32, 33};

constexpr const char* kBeyond = "Read beyond end of file";

std::vector<ReadCase> ReadCases() {
  const std::size_t threeImagesSize = ThreeImages().bytes.size();
  // ThreeImages ends right after entry 2, so its size is where entry 3 would start. Cutting 4
  // bytes before that drops entry 2's last two words; cutting 3 leaves half a word.
  const std::size_t entry3Start = threeImagesSize;
  // clang-format off
  return {
      {"empty file", {}, 0, {}, kBeyond},
      {"three bytes", {8, 0, 0}, 0, {}, kBeyond},
      {"header only", ContainerBytes().Header().bytes, 0, {}, ""},
      {"entryCount 0 still reads entries", ContainerBytes().Header(0).Image(0, 1, 1).bytes, 1, {{1}}, ""},
      {"entryCount -1", ContainerBytes().Header(-1).Image(0, 1, 1).bytes, 1, {{1}}, ""},
      {"entryCount 1000 still reads the eight entries there are", EightAbsentAfter(1000).bytes, 8,
       kEightWithout, ""},
      {"164-byte all absent", AllAbsent().bytes, 8, kEightWithout, ""},
      {"ends after entry 2's pixels", ThreeImages().bytes, 3, {kWords0, kWords1, kWords2}, ""},
      {"cut inside entry 4's header",
       ContainerBytes(ThreeImages()).Absent(3).Int(1).Int(2).bytes, 4, {kWords0, kWords1, kWords2, {}}, kBeyond},
      {"cut inside pixels on a word boundary", ThreeImages().Cut(entry3Start - 4).bytes, 3, {kWords0, kWords1, {30, 31}}, ""},
      {"cut inside pixels on an odd byte", ThreeImages().Cut(entry3Start - 3).bytes, 3, {kWords0, kWords1, {30, 31}}, kBeyond},
      {"odd dataSize leaves a byte to the next header",
       ContainerBytes().Header().Entry(1, 1, 1, 3, 1).Word(0x1234).Byte(2).Byte(0).Byte(0).Byte(0).Int(0).Int(0).Int(0).Int(0).bytes, 2,
       {{0x1234}, {}}, ""},
      {"dataSize beyond width*height is read in full",
       ContainerBytes().Header().Entry(1, 1, 1, 8, 1).Words({0x0102, 0x0304, 0xF800, 0x001F}).Absent(1).bytes, 2,
       {{0x0102, 0x0304, 0xF800, 0x001F}, {}}, ""},
      {"negative dataSize reads no words", ContainerBytes().Header().Entry(1, 2, 2, -8, 1).Absent(1).bytes, 2,
       {{}, {}}, ""},
      {"absent entry's dataSize is not read",
       ContainerBytes().Header().Entry(1, 1, 1, 2, 0).Absent(1).bytes, 2, {{}, {}}, ""},
      {"width 5 height 0 dataSize 10", ContainerBytes().Header().Entry(1, 5, 0, 10, 1).Words({1, 2, 3, 4, 5}).bytes, 1,
       {{1, 2, 3, 4, 5}}, ""},
      {"width 0 with words", ContainerBytes().Header().Entry(1, 0, 1, 2, 1).Word(0x0701).bytes, 1, {{0x0701}}, ""},
      {"present is any nonzero value", ContainerBytes().Header().Entry(1, 1, 1, 2, -1).Word(0x0701).bytes, 1, {{0x0701}}, ""},
      {"bytes after entry 8 are never read", AllAbsent().Int(99).Int(1).bytes, 8, kEightWithout, ""},
  };
  // clang-format on
}

TEST(ContainerReader, FollowsTheReadingRules) {
  for (const ReadCase& c : ReadCases()) {
    // Every case runs twice, once with a 5-byte buffer and once with the default buffer.
    for (std::size_t bufferSize : {std::size_t{5}, kStreamBufferSize}) {  // 5: every boundary straddles
      const ReadResult result = ReadAll(c.bytes, bufferSize);
      ASSERT_EQ(result.entries.size(), c.entries) << c.name;
      EXPECT_EQ(result.error, c.error) << c.name;
      // The values, not only their number: at 5 bytes a buffer words
      // straddle two reads, and a byte order slip there must show.
      for (std::size_t i = 0; i < c.words.size(); ++i) {
        EXPECT_EQ(result.entries[i].words, c.words[i]) << c.name << ", entry " << i << ", buffer " << bufferSize;
      }
    }
  }
}

TEST(ContainerReader, DecodesFieldsAndWords) {
  const ReadResult all = ReadAll(AllAbsent().bytes);
  for (int i = 0; i < kSlotCount; ++i) {
    // Kind alternates 1, 2 by index. The other fields are those AbsentEntry gives every slot, with
    // dataSize and present both 0.
    EXPECT_EQ(all.entries[i].header, (EntryHeader{i % 2 + 1, 0x00403374, 0x004020C4, 0, 0})) << i;
  }
  const ReadResult three = ReadAll(ThreeImages().bytes);
  EXPECT_EQ(three.entries[2].header, (EntryHeader{1, 2, 2, 8, 1}));
  EXPECT_EQ(three.entries[2].words, (std::vector<std::uint16_t>{30, 31, 32, 33}));
  ContainerBytes oddBytes;
  oddBytes.Header().Entry(1, 1, 1, 3, 1).Word(0x1234).Byte(2);   // dataSize 3: a word and an odd byte
  oddBytes.Byte(5).Byte(0).Byte(0).Int(0).Int(0).Int(0).Int(0);  // the next entry's header, less that byte
  const ReadResult odd = ReadAll(oddBytes.bytes);
  // The odd byte became the low byte of the next entry's kind.
  EXPECT_EQ(odd.entries[1].header.kind, 2 | (5 << 8));
  EXPECT_EQ(odd.entries[0].words, (std::vector<std::uint16_t>{0x1234}));
}

// entryCount is read and handed back, and nothing else depends on it: a
// header that claims 1000 entries gives the same eight as one that says 8.
TEST(ContainerReader, EntryCountIsReadAndIgnored) {
  // Claims of 1000, 8 and 0 entries all yield exactly eight entries and then the end, with
  // entriesRead counting eight.
  for (const std::int32_t entryCount : {1000, 8, 0}) {
    const std::vector<std::uint8_t> bytes = EightAbsentAfter(entryCount).bytes;
    MemorySource source(bytes);
    BufferedReader in(source);
    ContainerReader reader(in);
    EXPECT_EQ(reader.ReadFileHeader(), entryCount);
    for (int i = 0; i < kSlotCount; ++i) {
      const std::optional<EntryHeader> entry = reader.NextEntry();
      ASSERT_TRUE(entry) << entryCount << ", entry " << i;
      EXPECT_EQ(*entry, AbsentEntry(i)) << entryCount << ", entry " << i;
    }
    EXPECT_FALSE(reader.NextEntry()) << entryCount;
    EXPECT_EQ(reader.entriesRead(), kSlotCount) << entryCount;
  }
}

TEST(ContainerReader, SkipsWordsTheCallerDidNotTake) {
  const std::vector<std::uint8_t> bytes = ThreeImages().bytes;
  MemorySource source(bytes);
  BufferedReader in(source);
  ContainerReader reader(in);
  reader.ReadFileHeader();
  std::uint16_t word;
  ASSERT_TRUE(reader.NextEntry());
  // NextEntry skips whatever the caller left unread: one of entry 0's two words, and all of entry
  // 1's. The third header still starts at the right byte.
  ASSERT_EQ(reader.ReadWords(&word, 1), 1u);  // one of entry 0's two words
  ASSERT_TRUE(reader.NextEntry());            // entry 1's words are never asked for
  const std::optional<EntryHeader> third = reader.NextEntry();
  ASSERT_TRUE(third);
  EXPECT_EQ(*third, (EntryHeader{1, 2, 2, 8, 1}));
  ASSERT_EQ(reader.ReadWords(&word, 1), 1u);
  EXPECT_EQ(word, 30);
  // ThreeImages ends after entry 2, so no fourth header is found, and the count stays at three.
  EXPECT_FALSE(reader.NextEntry());
  EXPECT_EQ(reader.entriesRead(), 3);
}

// Collects every byte the BufferedWriter hands down, in order.
class VectorSink : public ByteSink {
 public:
  void Write(const std::uint8_t* src, std::size_t size) override { bytes.insert(bytes.end(), src, src + size); }
  std::vector<std::uint8_t> bytes;
};

TEST(ContainerWriter, WritesEightEntriesWithAbsentValues) {
  VectorSink sink;
  BufferedWriter out(sink, 7);  // tiny: every field crosses a flush
  ContainerWriter writer(out);
  writer.WriteFileHeader();
  for (int i = 0; i < kSlotCount; ++i) {
    if (i == 3) {
      writer.WriteEntryHeader(PresentEntry(i, 3, 1));
      const std::uint16_t words[] = {0xF800, 0x07E0, 0x001F};
      writer.WriteWords(words, 3);
    } else {
      writer.WriteEntryHeader(AbsentEntry(i));
    }
  }
  writer.Finish();
  ContainerBytes expected;
  expected.Header().Absent(0).Absent(1).Absent(2).Entry(2, 3, 1, 6, 1).Words({0xF800, 0x07E0, 0x001F});
  for (int i = 4; i < kSlotCount; ++i) expected.Absent(i);
  EXPECT_EQ(sink.bytes, expected.bytes);
  // A 4-byte header, eight 20-byte entry headers and three 2-byte words: 170 bytes.
  EXPECT_EQ(sink.bytes.size(), 4u + 8 * 20 + 6);
}

// dataSize is two bytes per pixel kept in 32 bits. 65536 × 32768 × 2 is 2^32, which wraps to 0,
// while 65536 × 16384 × 2 is 2^31, which becomes INT32_MIN. Index 3 gets kind 2, as odd indices
// do.
TEST(ContainerWriter, DataSizeWrapsIn32Bits) {
  EXPECT_EQ(PresentEntry(0, 2, 2).dataSize, 8);
  EXPECT_EQ(PresentEntry(1, 65536, 32768).dataSize, 0);          // 2^32 wraps to 0
  EXPECT_EQ(PresentEntry(2, 65536, 16384).dataSize, INT32_MIN);  // 2^31
  EXPECT_EQ(PresentEntry(3, 1, 1).kind, 2);
}

TEST(ContainerWriter, RefusesAnythingButEightEntries) {
  VectorSink sink;
  BufferedWriter out(sink);
  ContainerWriter writer(out);
  writer.WriteFileHeader();
  writer.WriteEntryHeader(AbsentEntry(0));
  // Finish after only one entry throws, since the writer accepts nothing but eight entries.
  EXPECT_THROW(writer.Finish(), std::logic_error);
}

}  // namespace
}  // namespace bootpane
