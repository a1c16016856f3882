#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/bmp/bmp_writer.h"
#include "core/container/container_check.h"
#include "core/container/entry_pixels.h"
#include "core/error.h"
#include "core/files/memory_file_system.h"
#include "core/pixels/pixel_rows.h"
#include "tests/support/container_bytes.h"

namespace bootpane {
namespace {

using testing::ContainerBytes;

constexpr std::uint32_t kWhite = kWhitePixel;
// The picture's pixel for a word, as the unpack shows it.
std::uint32_t Shown(std::uint16_t word) { return Rgb32FromColor(Rgb565ToColor(word)); }

struct Read {
  std::vector<std::uint32_t> pixels;  // row-major, the entry's size
  std::string error;
};

// The first entry of `bytes`, read into a picture of its size that held
// black before.
Read ReadFirstEntry(const std::vector<std::uint8_t>& bytes) {
  MemorySource source(bytes);
  BufferedReader in(source, 7);  // small, so words straddle refills
  ContainerReader reader(in);
  reader.ReadFileHeader();
  const EntryHeader entry = *reader.NextEntry();
  Read result;
  const int width = entry.width > 0 && entry.height > 0 ? entry.width : 0;
  const int height = width > 0 ? entry.height : 0;
  result.pixels.assign(std::size_t(width) * std::size_t(height), 0xFF000000u);
  try {
    ReadEntryPixels(reader, entry, PictureView{result.pixels.data(), width, height, width});
  } catch (const Error& e) {
    result.error = e.what();
  }
  return result;
}

TEST(EntryPixels, WordKLandsAtColumnKModWidth) {
  struct Case {
    const char* name;
    ContainerBytes bytes;
    std::vector<std::uint32_t> pixels;
    const char* error;
  };
  const std::uint32_t a = Shown(0xF800), b = Shown(0x07E0), c = Shown(0x001F), d = Shown(0xFFFF);
  // clang-format off
  const Case cases[] = {
      {"every word", ContainerBytes().Header().Entry(1, 2, 2, 8, 1).Words({0xF800, 0x07E0, 0x001F, 0xFFFF}), {a, b, c, d}, ""},
      {"fewer words: white after", ContainerBytes().Header().Entry(1, 3, 2, 4, 1).Words({0xF800, 0x07E0}), {a, b, kWhite, kWhite, kWhite, kWhite}, ""},
      {"the file ends in the words", ContainerBytes().Header().Entry(1, 2, 2, 8, 1).Words({0xF800}), {a, kWhite, kWhite, kWhite}, ""},
      {"words past the last row", ContainerBytes().Header().Entry(1, 1, 2, 8, 1).Words({0xF800, 0x07E0, 0x001F, 0xFFFF}), {a, b}, ""},
      {"a lone byte: white from there", ContainerBytes().Header().Entry(1, 3, 1, 6, 1).Words({0x001F}).Byte(1), {c, kWhite, kWhite}, "Read beyond end of file"},
      {"width 0 with a word", ContainerBytes().Header().Entry(1, 0, 3, 2, 1).Word(9), {}, "Division by zero"},
      {"width 0 without a word", ContainerBytes().Header().Entry(1, 0, 3, 0, 1), {}, ""},
      {"height 0 with words", ContainerBytes().Header().Entry(1, 5, 0, 10, 1).Words({1, 2, 3, 4, 5}), {}, ""},
  };
  // clang-format on
  for (const Case& t : cases) {
    const Read read = ReadFirstEntry(t.bytes.bytes);
    EXPECT_EQ(read.pixels, t.pixels) << t.name;
    EXPECT_EQ(read.error, t.error) << t.name;
  }
}

// The words a picture is written as read back into the same pixels, in
// device colours: the asymmetric "F" survives unpack after pack.
TEST(EntryPixels, PictureWordsReadBackAsThePicture) {
  constexpr int kWidth = 5, kHeight = 6;
  std::vector<std::uint32_t> f(kWidth * kHeight, Shown(0x001F));  // blue
  for (int y = 0; y < kHeight; ++y) f[std::size_t(y) * kWidth + 1] = Shown(0xF800);
  for (int x = 1; x < 5; ++x) f[std::size_t(1) * kWidth + x] = Shown(0xF800);
  for (int x = 1; x < 4; ++x) f[std::size_t(3) * kWidth + x] = Shown(0xF800);

  struct Sink final : ByteSink {
    std::vector<std::uint8_t> bytes;
    void Write(const std::uint8_t* src, std::size_t size) override { bytes.insert(bytes.end(), src, src + size); }
  } sink;
  BufferedWriter out(sink, 8);
  ContainerWriter writer(out);
  writer.WriteFileHeader();
  writer.WriteEntryHeader(PresentEntry(0, kWidth, kHeight));
  WritePictureWords(writer, ConstPictureView{f.data(), kWidth, kHeight, kWidth});
  for (int i = 1; i < kSlotCount; ++i) writer.WriteEntryHeader(AbsentEntry(i));
  writer.Finish();

  const Read read = ReadFirstEntry(sink.bytes);
  EXPECT_EQ(read.error, "");
  EXPECT_EQ(read.pixels, f);
}

struct ByteVector final : ByteSink {
  std::vector<std::uint8_t> bytes;
  void Write(const std::uint8_t* src, std::size_t size) override { bytes.insert(bytes.end(), src, src + size); }
};

// Every entry of `bytes` as the unpack saves it: read into a picture that
// held black, then written.
std::vector<std::vector<std::uint8_t>> SavedThroughAPicture(const std::vector<std::uint8_t>& bytes) {
  MemorySource source(bytes);
  BufferedReader in(source);
  ContainerReader reader(in);
  reader.ReadFileHeader();
  std::vector<std::vector<std::uint8_t>> files;
  while (const std::optional<EntryHeader> entry = reader.NextEntry()) {
    ByteVector file;
    if (entry->HasImage() && entry->width > 0 && entry->height > 0) {
      Picture picture(entry->width, entry->height, HeapPictureMemory());
      picture.Fill(0xFF000000u);
      ReadEntryPixels(reader, *entry, picture.view());
      BufferedWriter out(file);
      WriteBmp24(picture, out);
      out.Flush();
    }
    files.push_back(file.bytes);
  }
  return files;
}

// The slot files made straight from the words are the very bytes that
// reading each entry into a picture and saving it gives: across blocks of
// rows, along rows longer than a block, with words missing, too many, an odd
// dataSize before the next header, and a file cut short after it was walked.
TEST(EntryPixels, SlotFilesStraightFromTheWordsAreThoseSavedThroughAPicture) {
  ContainerBytes mixed;
  mixed.Header().Image(0, 1, 1).Absent(1).Image(2, 3, 2, 0xF000).Entry(1, 5, 3, 40, 1);
  for (int k = 0; k < 20; ++k) mixed.Word(std::uint16_t(0x1234 * k));  // 5 more words than pixels
  mixed.Entry(2, 2, 2, 7, 1).Words({0xF800, 0x07E0, 0x001F});          // odd: its last byte is the next header's first
  mixed.Entry(1, 3, 2, 12, 1).Words({0xFFFF, 0x0001});                 // the file ends after two words
  ContainerBytes tall;
  tall.Header().Image(0, 7, 40000, 3);  // 280000 words: many blocks, read bottom row first
  ContainerBytes wide;
  wide.Header().Image(0, 200000, 2, 5).Cut(4 + 20 + 2 * 300000);  // runs along rows; the file ends in row 1
  ContainerBytes fewer;
  fewer.Header().Entry(1, 640, 480, 2 * 100000, 1);
  for (int k = 0; k < 100000; ++k) fewer.Word(std::uint16_t(k * 7));

  const struct {
    const char* name;
    const ContainerBytes& bytes;
    std::size_t cutAfterTheWalk;  // 0: as walked
  } cases[] = {
      {"mixed entries", mixed, 0},
      {"tall", tall, 0},
      {"wide, cut", wide, 0},
      {"fewer words than pixels", fewer, 0},
      {"cut after the walk", tall, 4 + 20 + 2 * 150001},
  };
  for (const auto& c : cases) {
    std::vector<EntryExtent> entries;
    MemorySource source(c.bytes.bytes);
    BufferedReader in(source);
    int slot = 0;
    CheckContainer(in, slot, [&entries](const EntryExtent& entry) { entries.push_back(entry); });
    std::vector<std::uint8_t> onDisk = c.bytes.bytes;
    if (c.cutAfterTheWalk) onDisk.resize(c.cutAfterTheWalk);
    const std::vector<std::vector<std::uint8_t>> expected = SavedThroughAPicture(onDisk);

    MemoryFileSystem files;
    files.Put("StartUpRes.dll", onDisk);
    const std::unique_ptr<RandomAccessFile> container = files.OpenForRandomAccess("StartUpRes.dll");
    ASSERT_EQ(entries.size(), expected.size()) << c.name;
    for (std::size_t i = 0; i < entries.size(); ++i) {
      ByteVector file;
      if (entries[i].header.HasImage()) WriteEntryBmp24(*container, entries[i], file);
      EXPECT_EQ(file.bytes.size(), expected[i].size()) << c.name << ", entry " << i;
      EXPECT_TRUE(file.bytes == expected[i]) << c.name << ", entry " << i;
    }
  }
}

}  // namespace
}  // namespace bootpane
