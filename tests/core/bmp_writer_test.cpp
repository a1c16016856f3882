#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "core/bmp/bmp_format.h"
#include "core/bmp/bmp_writer.h"
#include "core/files/memory_file_system.h"
#include "core/pixels/picture.h"

namespace bootpane {
namespace {

using Bytes = MemoryFileSystem::Bytes;

// Every pixel distinct and every channel busy, opaque.
Picture BusyPicture(int width, int height) {
  Picture picture(width, height, HeapPictureMemory());
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) picture.Row(y)[x] = kOpaque | std::uint32_t(x * 40503 + y * 2654435761u) >> 8;
  }
  return picture;
}

Bytes BmpOf(const Picture& picture) {
  MemoryFileSystem files;
  {
    std::unique_ptr<ReplacementFile> file = files.CreateReplacement("p.bmp");
    BufferedWriter out(*file);
    WriteBmp24(picture, out);
    out.Flush();
    file->Commit();
  }
  return *files.Find("p.bmp");
}

bool ReadsBack(const Bytes& bytes, const Picture& picture) {
  MemoryFileSystem files;
  files.Put("p.bmp", bytes);
  return ReadsBackAs(*files.OpenForRandomAccess("p.bmp"), picture);
}

// Whether a file reads back as the picture it was written from, after the
// damage each case does to the file's bytes or to the picture. The wide
// picture's rows are longer than the pixels compared at a time, its pixel
// data is longer than a block read, and neither length divides the other, so
// pixels fall across every boundary there is; both pictures pad their rows.
TEST(ReadsBackAs, OnlyTheVeryBytesWrittenForThePicture) {
  constexpr int kNarrowWidth = 5, kNarrowHeight = 3;
  constexpr int kWideWidth = 2501, kWideHeight = 50;
  constexpr std::size_t kWideRowBytes = 7504;  // 2501 * 3, and one byte of padding
  struct Case {
    const char* name;
    int width, height;
    std::function<void(Bytes&, Picture&)> damage;
    bool readsBack;
  };
  const auto last = [](Bytes& b) -> std::uint8_t& { return b[b.size() - 2]; };  // the top row's last red byte
  // clang-format off
  const Case cases[] = {
      {"untouched", kNarrowWidth, kNarrowHeight, [](Bytes&, Picture&) {}, true},
      {"untouched, wide", kWideWidth, kWideHeight, [](Bytes&, Picture&) {}, true},
      {"first pixel's blue", kNarrowWidth, kNarrowHeight, [](Bytes& b, Picture&) { b[bmp::kHeadersSize] ^= 1; }, false},
      {"last pixel's red", kWideWidth, kWideHeight, [&](Bytes& b, Picture&) { last(b) ^= 0x80; }, false},
      {"a byte far into the pixels", kWideWidth, kWideHeight,
       [](Bytes& b, Picture&) { b[bmp::kHeadersSize + 256 * 1024] ^= 4; }, false},
      {"padding not zero", kWideWidth, kWideHeight,
       [](Bytes& b, Picture&) { b[bmp::kHeadersSize + 7 * kWideRowBytes - 1] = 1; }, false},
      {"resolution", kNarrowWidth, kNarrowHeight, [](Bytes& b, Picture&) { b[bmp::kXPelsPerMeter] ^= 1; }, false},
      {"rows top-down", kNarrowWidth, kNarrowHeight, [](Bytes& b, Picture&) { b[bmp::kHeight + 3] = 0xFF; }, false},
      {"one byte short", kWideWidth, kWideHeight, [](Bytes& b, Picture&) { b.pop_back(); }, false},
      {"one byte more", kNarrowWidth, kNarrowHeight, [](Bytes& b, Picture&) { b.push_back(0); }, false},
      {"headers only", kNarrowWidth, kNarrowHeight, [](Bytes& b, Picture&) { b.resize(bmp::kHeadersSize); }, false},
      // The file holds what is written for such a picture, but reading it
      // gives an opaque pixel back.
      {"a pixel of the picture not opaque", kWideWidth, kWideHeight,
       [](Bytes&, Picture& p) { p.Row(kWideHeight - 1)[kWideWidth - 1] &= 0x00FFFFFF; }, false},
      {"a pixel of the picture changed", kNarrowWidth, kNarrowHeight,
       [](Bytes&, Picture& p) { p.Row(1)[2] ^= 0x010000; }, false},
  };
  // clang-format on
  for (const Case& c : cases) {
    Picture picture = BusyPicture(c.width, c.height);
    Bytes bytes = BmpOf(picture);
    c.damage(bytes, picture);
    EXPECT_EQ(ReadsBack(bytes, picture), c.readsBack) << c.name;
  }
}

// A picture of another size whose file is just as long is another picture.
TEST(ReadsBackAs, AnotherSizeOfTheSameLength) {
  const Picture wide = BusyPicture(8, 3), tall = BusyPicture(4, 6);  // rows of 24 and 12 bytes, 72 in all
  const Bytes bytes = BmpOf(wide);
  ASSERT_EQ(bytes.size(), BmpOf(tall).size());
  EXPECT_FALSE(ReadsBack(bytes, tall));
  EXPECT_TRUE(ReadsBack(bytes, wide));
}

}  // namespace
}  // namespace bootpane
