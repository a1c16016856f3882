#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/container/entry_pixels.h"
#include "core/error.h"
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

}  // namespace
}  // namespace bootpane
