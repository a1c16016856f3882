// The core BMP reader on small files made here, in memory: no Qt and no
// system call, so the same tests run in the browser and Windows builds.
//
// The picture is stb's: a 6 x 5 letter "F" drawn red on blue, which has no
// symmetry, so rows read upside down, a row shifted by its padding, or red
// and blue swapped show at once.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "core/bmp/bmp_format.h"
#include "core/bmp/bmp_reader.h"
#include "core/error.h"
#include "core/files/file_system.h"
#include "core/image_limits.h"
#include "core/pixels/picture.h"
#include "tests/support/bmp_bytes.h"

namespace bootpane {
namespace {

constexpr int kWidth = 6, kHeight = 5;
// clang-format off
constexpr int kF[kHeight][kWidth] = {  // from the top; 1 is red
    {0, 1, 1, 1, 1, 0},
    {0, 1, 0, 0, 0, 0},
    {0, 1, 1, 1, 0, 0},
    {0, 1, 0, 0, 0, 0},
    {0, 1, 0, 0, 0, 0},
};
// clang-format on
constexpr std::uint32_t kRed = 0xFFFF0000u, kBlue = 0xFF0000FFu;
Bytes FRows(int bitCount, bool topDown, std::uint32_t red, std::uint32_t blue) {
  return BmpRows(kWidth, kHeight, bitCount, topDown, [&](int x, int y) { return kF[y][x] ? red : blue; });
}

// A file in memory whose reads throw from byte `failAt` on, as a disk that
// refuses a sector does.
class BytesFile final : public RandomAccessFile {
 public:
  explicit BytesFile(Bytes bytes, std::uint64_t failAt = UINT64_MAX) : bytes_(std::move(bytes)), failAt_(failAt) {}
  std::uint64_t Size() const override { return bytes_.size(); }
  std::size_t ReadAt(std::uint64_t offset, std::uint8_t* dst, std::size_t size) override {
    if (offset >= bytes_.size()) return 0;
    const std::size_t count = std::min<std::size_t>(size, bytes_.size() - offset);
    if (offset + count > failAt_) throw IoError(kIoAccessDenied);
    std::copy_n(bytes_.begin() + std::ptrdiff_t(offset), count, dst);
    return count;
  }

 private:
  Bytes bytes_;
  std::uint64_t failAt_;
};

// Heap memory that records what it was asked, in order.
class RecordingMemory final : public PictureMemory {
 public:
  void* Allocate(std::size_t bytes) override {
    events.push_back("take " + std::to_string(bytes));
    return std::malloc(bytes);
  }
  void Free(void* memory, std::size_t bytes) override {
    events.push_back("give " + std::to_string(bytes));
    std::free(memory);
  }
  std::vector<std::string> events;
};

Picture Read(const Bytes& bytes) {
  BytesFile file(bytes);
  Picture picture;
  ReadBmp(file, picture, HeapPictureMemory());
  return picture;
}

// The refusal's text, or "" when the file was read.
std::string RefusalOf(const Bytes& bytes) {
  try {
    Read(bytes);
  } catch (const Error& e) {
    return e.what();
  }
  return "";
}

std::string Hex(std::uint32_t pixel) {
  static const char kDigits[] = "0123456789abcdef";
  std::string text(8, '0');
  for (int i = 7; i >= 0; --i, pixel >>= 4) text[std::size_t(i)] = kDigits[pixel & 0xF];
  return text;
}

// Where `picture` first differs from `expected(x, y)`, or "".
template <typename Expected>
std::string FirstDifference(const Picture& picture, int width, int height, Expected expected) {
  if (picture.width() != width || picture.height() != height) {
    return "size " + std::to_string(picture.width()) + " x " + std::to_string(picture.height());
  }
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      if (picture.Row(y)[x] != expected(x, y)) {
        return "pixel (" + std::to_string(x) + ", " + std::to_string(y) + ") is " + Hex(picture.Row(y)[x]) + ", not " +
               Hex(expected(x, y));
      }
    }
  }
  return "";
}

std::string FDifference(const Picture& picture, std::uint32_t red = kRed, std::uint32_t blue = kBlue) {
  return FirstDifference(picture, kWidth, kHeight, [&](int x, int y) { return kF[y][x] ? red : blue; });
}

// ---- Each layout once ----

const std::vector<std::uint32_t> kBlueRed = {0x0000FF, 0xFF0000};  // index 0 blue, 1 red

// The F as RLE8, bottom row first: runs, a literal of odd length (padded),
// a literal of even length, ends of line and the end of the bitmap.
// clang-format off
const Bytes kRle8F = {
    1, 0, 1, 1, 4, 0, 0, 0,              // B R B B B B
    1, 0, 1, 1, 4, 0, 0, 0,              // B R B B B B
    0, 3, 0, 1, 1, 0, 1, 1, 2, 0, 0, 0,  // B R R R B B: literal 0 1 1, padding, then runs
    1, 0, 1, 1, 4, 0, 0, 0,              // B R B B B B
    0, 6, 0, 1, 1, 1, 1, 0, 0, 1,        // B R R R R B as a literal; the end of the bitmap
};
// The same at 4 bits: a run's byte holds two indices that alternate.
const Bytes kRle4F = {
    1, 0x00, 1, 0x10, 4, 0x00, 0, 0,
    1, 0x00, 1, 0x10, 4, 0x00, 0, 0,
    0, 3, 0x01, 0x10, 1, 0x10, 2, 0x00, 0, 0,  // literal 0 1 1 in two bytes, no padding
    1, 0x00, 1, 0x10, 4, 0x00, 0, 0,
    0, 6, 0x01, 0x11, 0x10, 0, 0, 1,           // literal of three bytes, padded
};
// clang-format on

// A core header has no count of colours: the palette is all the depth allows.
std::vector<std::uint32_t> WithEntries(std::vector<std::uint32_t> palette, std::size_t entries) {
  palette.resize(entries, 0x00FF00);
  return palette;
}

struct LayoutCase {
  const char* name;
  BmpLayout layout;
  Bytes pixels;
  std::uint32_t red = kRed, blue = kBlue;  // as read
};

std::vector<LayoutCase> LayoutCases() {
  const auto word = [](std::uint32_t red, std::uint32_t blue) { return FRows(16, false, red, blue); };
  return {
      {"24 bits", {}, FRows(24, false, 0xFF0000, 0x0000FF)},
      {"24 bits, top-down", {.topDown = true}, FRows(24, true, 0xFF0000, 0x0000FF)},
      {"32 bits, the fourth byte ignored", {.bitCount = 32}, FRows(32, false, 0x12FF0000, 0x340000FF)},
      {"32 bits, bit fields",
       {.bitCount = 32, .compression = bmp::kBitFields, .masks = {0xFF0000, 0xFF00, 0xFF}},
       FRows(32, false, 0xFF0000, 0x0000FF)},
      {"32 bits, bit fields with alpha, V5 header",
       {.infoSize = bmp::kV5InfoHeaderSize,
        .bitCount = 32,
        .compression = bmp::kBitFields,
        .masks = {0xFF00, 0xFF0000, 0xFF000000, 0xFF}},
       FRows(32, false, 0x0000FF80, 0xFF000080)},
      {"16 bits, 5-5-5: a channel's top five bits", {.bitCount = 16}, word(0x7C00, 0x001F), 0xFFF80000, 0xFF0000F8},
      {"16 bits, 5-6-5 bit fields",
       {.bitCount = 16, .compression = bmp::kBitFields, .masks = {0xF800, 0x07E0, 0x001F}},
       word(0xF800, 0x001F),
       0xFFF80000,
       0xFF0000F8},
      {"8 bits", {.bitCount = 8, .palette = kBlueRed}, FRows(8, false, 1, 0)},
      {"4 bits", {.bitCount = 4, .palette = kBlueRed}, FRows(4, false, 1, 0)},
      {"1 bit", {.bitCount = 1, .palette = kBlueRed}, FRows(1, false, 1, 0)},
      {"RLE8", {.bitCount = 8, .compression = bmp::kRle8, .palette = kBlueRed}, kRle8F},
      {"RLE4", {.bitCount = 4, .compression = bmp::kRle4, .palette = kBlueRed}, kRle4F},
      {"OS/2 1.x core header, 3-byte palette entries, all 256 of them",
       {.infoSize = bmp::kCoreInfoHeaderSize, .bitCount = 8, .palette = WithEntries(kBlueRed, 256)},
       FRows(8, false, 1, 0)},
      {"OS/2 2.x 64-byte header",
       {.infoSize = bmp::kOs2InfoHeaderSize, .bitCount = 8, .palette = kBlueRed},
       FRows(8, false, 1, 0)},
      {"V4 header, 24 bits", {.infoSize = bmp::kV4InfoHeaderSize}, FRows(24, false, 0xFF0000, 0x0000FF)},
  };
}

TEST(BmpReaderLayouts, EachReadsTheF) {
  for (const LayoutCase& c : LayoutCases()) {
    const Bytes file = MakeBmp(c.layout, kWidth, kHeight, c.pixels);
    ASSERT_EQ(RefusalOf(file), "") << c.name;
    EXPECT_EQ(FDifference(Read(file), c.red, c.blue), "") << c.name;
  }
}

TEST(BmpReaderLayouts, KeepsTheResolution) {
  const Picture p = Read(MakeBmp({}, kWidth, kHeight, FRows(24, false, 0xFF0000, 0x0000FF)));
  EXPECT_EQ(p.pixelsPerMetreX, 2835);
  EXPECT_EQ(p.pixelsPerMetreY, 2835);
}

// ---- Row padding ----

// A colour for every pixel and row, so a row started a byte early or late
// shows.
std::uint32_t Pattern(int x, int y) {
  return std::uint32_t(0x10 * (y + 1)) << 16 | std::uint32_t(x * 7 % 256) << 8 | 0x5A;
}

TEST(BmpReaderPadding, EveryWidthAtEveryDepth) {
  // 16 colours: index i is 0x111111 * i.
  std::vector<std::uint32_t> grey;
  for (std::uint32_t i = 0; i < 16; ++i) grey.push_back(0x111111 * i);
  for (const int bits : {1, 4, 8, 16, 24, 32}) {
    for (int width = 1; width <= 9; ++width) {
      const int height = 3;
      BmpLayout layout{.bitCount = bits};
      const int indices = bits == 1 ? 2 : 16;
      auto index = [&](int x, int y) { return std::uint32_t((x + 3 * y) % indices); };
      Bytes pixels;
      if (bits <= 8) {
        layout.palette.assign(grey.begin(), grey.begin() + (bits == 1 ? 2 : 16));
        pixels = BmpRows(width, height, bits, false, index);
      } else if (bits == 16) {  // 5-5-5 words whose colours read back whole: channels in steps of 8
        pixels = BmpRows(width, height, bits, false, [&](int x, int y) { return std::uint32_t(x << 10 | y << 5 | 7); });
      } else {
        pixels = BmpRows(width, height, bits, false, Pattern);
      }
      const Picture p = Read(MakeBmp(layout, width, height, pixels));
      const std::string difference = FirstDifference(p, width, height, [&](int x, int y) -> std::uint32_t {
        if (bits <= 8) return kOpaque | layout.palette[index(x, y)];
        if (bits == 16) return kOpaque | std::uint32_t(x * 8) << 16 | std::uint32_t(y * 8) << 8 | 7 * 8;
        return kOpaque | Pattern(x, y);
      });
      EXPECT_EQ(difference, "") << bits << " bits, " << width << " pixels wide";
    }
  }
}

TEST(BmpReaderPadding, ThreePixelRowsSkipEachRowsPadding) {
  const Bytes pixels = BmpRows(3, 4, 24, false, Pattern);
  ASSERT_EQ(pixels.size(), 4u * 12);  // 9 bytes of pixels and 3 of junk a row
  const Picture p = Read(MakeBmp({}, 3, 4, pixels));
  EXPECT_EQ(FirstDifference(p, 3, 4, [](int x, int y) { return kOpaque | Pattern(x, y); }), "");
}

// Rows longer than the reader's block are read in pieces; the padding after
// each must shift no later row.
TEST(BmpReaderPadding, RowsLongerThanABlockShiftNoLaterRow) {
  const int width = 87382;  // 262146 bytes of pixels and 2 of padding: more than 256 KiB
  const Bytes pixels = BmpRows(width, 3, 24, false, Pattern);
  ASSERT_GT(bmp::RowBytes(width, 24), 256 * 1024);
  ASSERT_NE(bmp::RowBytes(width, 24), width * 3);
  const Picture p = Read(MakeBmp({}, width, 3, pixels));
  EXPECT_EQ(FirstDifference(p, width, 3, [](int x, int y) { return kOpaque | Pattern(x, y); }), "");
}

// Rows longer than a block at 16 bits or more were read by the program in
// pieces, from dataOffset itself and whatever the alpha mask; that stays.
TEST(BmpReaderLongRows, AreReadFromDataOffsetWhateverTheAlphaMask) {
  const int width = 70000, height = 2;  // 280000 bytes a row at 32 bits
  const BmpLayout v5AlphaMask{.infoSize = bmp::kV5InfoHeaderSize, .bitCount = 32, .masks = {0, 0, 0, 0xFF000000}};
  Bytes insideHeaders = MakeBmp({.bitCount = 32}, width, height, BmpRows(width, height, 32, false, Pattern));
  Set32(insideHeaders, bmp::kDataOffset, 20);
  struct Case {
    const char* name;
    Bytes file;
  };
  const std::vector<Case> cases = {
      {"a V5 alpha mask of 0xff000000",
       MakeBmp(v5AlphaMask, width, height, BmpRows(width, height, 32, false, Pattern))},
      {"dataOffset inside the headers", insideHeaders},
  };
  for (const Case& c : cases) {
    const std::uint32_t start = std::uint32_t(c.file[bmp::kDataOffset]) | std::uint32_t(c.file[bmp::kDataOffset + 1])
                                                                              << 8;
    const Picture p = Read(c.file);
    const std::string difference = FirstDifference(p, width, height, [&](int x, int y) {
      const std::uint8_t* bgrx = c.file.data() + start + std::size_t(height - 1 - y) * width * 4 + std::size_t(x) * 4;
      return kOpaque | std::uint32_t{bgrx[2]} << 16 | std::uint32_t{bgrx[1]} << 8 | bgrx[0];
    });
    EXPECT_EQ(difference, "") << c.name;
  }
}

// ---- Pixels the file never reaches, as they were ----

TEST(BmpReaderUnreached, KeepTheirOldValues) {
  struct Case {
    const char* name;
    Bytes file;
    std::vector<std::uint32_t> topRow, bottomRow;  // 3 pixels each, 2 rows
  };
  const BmpLayout pal8{.bitCount = 8, .palette = {0x0000FF, 0xFF0000}};
  const BmpLayout rle8{.bitCount = 8, .compression = bmp::kRle8, .palette = {0x0000FF, 0xFF0000}};
  // Pixels start where dataOffset says only past the headers: one that
  // points inside them starts at their end, and the last row is not there.
  Bytes early24 = MakeBmp({}, 3, 2, BmpRows(3, 2, 24, false, [](int, int) { return 0xFF0000u; }));
  Set32(early24, bmp::kDataOffset, 0);
  early24.resize(early24.size() - 1);
  Bytes early8 = MakeBmp(pal8, 3, 2, BmpRows(3, 2, 8, false, [](int, int) { return 1u; }));
  Set32(early8, bmp::kDataOffset, 0);
  early8.resize(early8.size() - 2);  // two of the last row's bytes there
  // Qt's reader reads 40 bytes of fields from an OS/2 2.x header; a file
  // that ends after them, inside the header, is read, but holds no row.
  Bytes os2Cut = MakeBmp({.infoSize = bmp::kOs2InfoHeaderSize, .bitCount = 32}, 3, 2, {});
  os2Cut.resize(bmp::kHeadersSize + 5);
  Set32(os2Cut, bmp::kDataOffset, 0);
  const std::uint32_t r = kRed, b = kBlue, w = kWhitePixel;
  // clang-format off
  const std::vector<Case> cases = {
      {"24 bits: a row cut short is white", early24, {w, w, w}, {r, r, r}},
      {"an OS/2 2.x header cut after its fields: no row, all white", os2Cut, {w, w, w}, {w, w, w}},
      {"8 bits: a row cut short keeps its bytes, the rest index 0", early8, {r, r, b}, {r, r, r}},
      {"RLE8 ended early: index 0", MakeBmp(rle8, 3, 2, {2, 1, 0, 1}), {b, b, b}, {r, r, b}},
      {"RLE8 jump: skipped pixels index 0", MakeBmp(rle8, 3, 2, {0, 2, 2, 1, 1, 1, 0, 1}), {b, b, r}, {b, b, b}},
  };
  // clang-format on
  for (const Case& c : cases) {
    const Picture p = Read(c.file);
    EXPECT_EQ(FirstDifference(p, 3, 2, [&](int x, int y) { return (y == 0 ? c.topRow : c.bottomRow)[x]; }), "")
        << c.name;
  }
}

// Quirks of Qt's RLE decoding that stored files meet, kept.
TEST(BmpReaderRle, KeepsQtsQuirks) {
  struct Case {
    const char* name;
    BmpLayout layout;
    Bytes stream;
    std::vector<std::uint32_t> topRow, bottomRow;  // 3 pixels each, 2 rows
  };
  const std::vector<std::uint32_t> palette = {0x0000FF, 0xFF0000, 0x00FF00};
  const BmpLayout rle8{.bitCount = 8, .compression = bmp::kRle8, .palette = palette};
  const BmpLayout rle4{.bitCount = 4, .compression = bmp::kRle4, .palette = palette};
  const std::uint32_t r = kRed, b = kBlue, g = 0xFF00FF00u, black = 0xFF000000u;
  // clang-format off
  const std::vector<Case> cases = {
      // Rows are 4 bytes apart in Qt's memory: a run past the top row's end
      // loses a byte to padding and goes on into the bottom row.
      {"a run past its row's end goes on into the row before", rle8, {0, 0, 6, 1}, {r, r, r}, {r, r, b}},
      {"a jump past the right edge stops at the last column", rle8, {0, 2, 9, 0, 1, 1}, {b, b, b}, {b, b, r}},
      // The picture's columns are 0 to width - 1: a jump to the width itself
      // is past the edge too, and to width - 1 stays where it lands.
      {"a jump to the last column stays there", rle8, {0, 2, 2, 0, 1, 1}, {b, b, b}, {b, b, r}},
      {"a jump to the width itself stops at the last column", rle8, {0, 2, 3, 0, 1, 1}, {b, b, b}, {b, b, r}},
      {"a jump to the last row stays there", rle8, {0, 2, 0, 1, 1, 1}, {r, b, b}, {b, b, b}},
      {"a jump to the height itself stops at the last row", rle8, {0, 2, 0, 2, 1, 1}, {r, b, b}, {b, b, b}},
      // A literal of 5 is cut to the 3 pixels left before the end of the last
      // row in memory, and its padding follows the 3: the stream goes on two
      // bytes into what the file stored as the literal.
      {"a run is cut at the end of the last row in memory", rle8, {0, 5, 1, 1, 1, 0, 0, 0, 2, 2, 0, 1},
       {g, g, b}, {r, r, r}},
      {"an index beyond the palette is black", rle8, {3, 7}, {b, b, b}, {black, black, black}},
      // The run's colour byte is missing: the byte keeps the run's length, 3.
      {"RLE4: a run's missing byte is its length", rle4, {3}, {b, b, b}, {b, black, b}},
      {"RLE4: a run alternates its two indices", rle4, {3, 0x12}, {b, b, b}, {r, g, r}},
  };
  // clang-format on
  for (const Case& c : cases) {
    const Picture p = Read(MakeBmp(c.layout, 3, 2, c.stream));
    EXPECT_EQ(FirstDifference(p, 3, 2, [&](int x, int y) { return (y == 0 ? c.topRow : c.bottomRow)[x]; }), "")
        << c.name;
  }
}

// Qt's conversion of a palette picture gives an index beyond the palette
// black, but white at 1 bit.
TEST(BmpReaderPalette, IndicesBeyondIt) {
  const std::uint32_t b = kBlue, w = kWhitePixel, black = 0xFF000000u;
  struct Case {
    const char* name;
    int bitCount;
    Bytes rows;  // bottom row first, 4 bytes each
    std::vector<std::uint32_t> topRow, bottomRow;
  };
  // clang-format off
  const std::vector<Case> cases = {
      {"1 bit: index 1 is white", 1, {0x40, 0, 0, 0, 0xA0, 0, 0, 0}, {w, b, w}, {b, w, b}},
      {"8 bits: black", 8, {0, 1, 0, 0, 2, 0, 0, 0}, {black, b, b}, {b, black, b}},
  };
  // clang-format on
  for (const Case& c : cases) {
    const Picture p = Read(MakeBmp({.bitCount = c.bitCount, .palette = {0x0000FF}}, 3, 2, c.rows));
    EXPECT_EQ(FirstDifference(p, 3, 2, [&](int x, int y) { return (y == 0 ? c.topRow : c.bottomRow)[x]; }), "")
        << c.name;
  }
}

// A stream longer than the reader's block is read on across its edges.
TEST(BmpReaderRle, StreamLongerThanABlock) {
  const int width = 2000, height = 300;  // literals of 200 pixels: 606 KiB of stream
  std::vector<std::uint32_t> grey;
  for (std::uint32_t i = 0; i < 256; ++i) grey.push_back(0x010101 * i);
  auto index = [](int x, int y) { return std::uint8_t((x * 7 + y * 13) % 256); };
  Bytes stream;
  for (int r = 0; r < height; ++r) {
    for (int x = 0; x < width; x += 200) {
      stream.insert(stream.end(), {0, 200});
      for (int i = 0; i < 200; ++i) stream.push_back(index(x + i, height - 1 - r));
    }
    stream.insert(stream.end(), {0, bmp::kRleEndOfLine});
  }
  ASSERT_GT(stream.size(), 2u * 256 * 1024);
  const Picture p = Read(MakeBmp({.bitCount = 8, .compression = bmp::kRle8, .palette = grey}, width, height, stream));
  EXPECT_EQ(FirstDifference(p, width, height, [&](int x, int y) { return kOpaque | grey[index(x, y)]; }), "");
}

// ---- Refusals, with their texts ----

Bytes Valid24() { return MakeBmp({}, kWidth, kHeight, FRows(24, false, 0xFF0000, 0x0000FF)); }

TEST(BmpReaderRefusals, SayWhy) {
  struct Case {
    const char* name;
    Bytes file;
    const char* text;
  };
  const char* notValid = texts::kBitmapNotValid;
  const char* cut = texts::kStreamReadError;
  auto damaged = [](std::size_t at, std::uint32_t value, int bytes = 4) {
    Bytes b = Valid24();
    for (int i = 0; i < bytes; ++i) b[at + i] = std::uint8_t(value >> (8 * i));
    return b;
  };
  Bytes shortHeader = Valid24();
  shortHeader.resize(bmp::kFileHeaderSize - 1);
  Bytes cutPixels = Valid24();
  cutPixels.pop_back();
  Bytes notBm = Valid24();
  notBm[bmp::kSignature] = 'X';
  // RLE, so that no pixel row is found missing first
  const BmpLayout rle8{.bitCount = 8, .compression = bmp::kRle8, .palette = kBlueRed};
  BmpLayout rle8V4 = rle8;
  rle8V4.infoSize = bmp::kV4InfoHeaderSize;
  Bytes v4Short = MakeBmp(rle8V4, 1, 1, {1, 1, 0, 1});
  v4Short.resize(bmp::kFileHeaderSize + 100);  // inside the V4 header
  const Bytes paletteToTheEnd = MakeBmp(rle8, 1, 1, {});
  const BmpLayout alphaMaskV4{.infoSize = bmp::kV4InfoHeaderSize, .bitCount = 32, .masks = {0, 0, 0, 0xFF000000}};
  const BmpLayout allOnes{.bitCount = 32, .compression = bmp::kBitFields, .masks = {0xFFFFFFFF, 0xFF00, 0xFF}};
  // clang-format off
  const std::vector<Case> cases = {
      {"shorter than a file header", shortHeader, cut},
      {"a pixel missing", cutPixels, cut},
      {"no BM", notBm, notValid},
      {"two planes", damaged(bmp::kPlanes, 2, 2), notValid},
      {"2 bits a pixel", damaged(bmp::kBitCount, 2, 2), notValid},
      {"a JPEG inside", damaged(bmp::kCompression, 4), notValid},
      {"RLE8 at 24 bits", damaged(bmp::kCompression, bmp::kRle8), notValid},
      {"no width", damaged(bmp::kWidth, 0), notValid},
      {"a negative width", damaged(bmp::kWidth, std::uint32_t(-6)), notValid},
      {"an info header of 52 bytes, read as a core header", damaged(bmp::kInfoSize, 52), notValid},
      {"a V4 header cut short", v4Short, notValid},
      {"300 colours", MakeBmp({.bitCount = 8, .palette = std::vector<std::uint32_t>(300)}, 1, 1, {0, 0, 0, 0}), notValid},
      {"a palette that ends the file", paletteToTheEnd, notValid},
      {"a mask of all ones", MakeBmp(allOnes, 1, 1, {0, 0, 0, 0}), notValid},
      // Qt's reader made these ARGB32 pictures where the program asked for
      // RGB32, and the program refused them.
      {"32 bits in a V4 header with an alpha mask", MakeBmp(alphaMaskV4, 1, 1, {0, 0, 0, 0}), notValid},
      {"an RLE8 literal cut short", MakeBmp(rle8, 4, 1, {0, 4, 1, 1}), notValid},
  };
  // clang-format on
  for (const Case& c : cases) {
    EXPECT_EQ(RefusalOf(c.file), c.text) << c.name;
  }
}

// ---- The size limit, before any memory is taken ----

TEST(BmpReaderLimit, RefusesBeforeTakingMemory) {
  struct Case {
    const char* name;
    BmpLayout layout;
    std::int32_t width, height;
    const char* text;  // "" for the size refusal's own
  };
  const BmpLayout rle8{.bitCount = 8, .compression = bmp::kRle8, .palette = kBlueRed};
  const std::int32_t side = std::int32_t(kMaxImagePixels / 8192 + 1);  // side x 8192 is beyond the limit
  // clang-format off
  const std::vector<Case> cases = {
      {"24 bits", {}, side, 8192, ""},
      {"24 bits, top-down", {.topDown = true}, side, 8192, ""},
      {"RLE8", rle8, side, 8192, ""},
      // Beyond the 16384 x 16384 pixels Qt's reader took at all.
      {"RLE8 beyond Qt's own limit", rle8, 20000, 20000, texts::kBitmapNotValid},
  };
  // clang-format on
  for (const Case& c : cases) {
    Bytes file = MakeBmp(c.layout, 1, 1, {0, 0, 0, 0, 0, 0});
    Set32(file, bmp::kWidth, std::uint32_t(c.width));
    Set32(file, bmp::kHeight, std::uint32_t(c.layout.topDown ? -c.height : c.height));
    BytesFile in(file);
    RecordingMemory memory;
    Picture picture;
    std::string text = "read";
    bool sizeError = false;
    try {
      ReadBmp(in, picture, memory);
    } catch (const ImageSizeError& e) {
      text = e.what();
      sizeError = true;
    } catch (const Error& e) {
      text = e.what();
    }
    const std::string expected = *c.text ? c.text : *ImageSizeRefusal(c.width, c.height);
    EXPECT_EQ(text, expected) << c.name;
    EXPECT_EQ(sizeError, !*c.text) << c.name;
    EXPECT_TRUE(memory.events.empty()) << c.name;
  }
}

// ---- The file's own read faults ----

TEST(BmpReaderFaults, AReadRefusedAtByteNIsTheFilesError) {
  const Bytes rle = MakeBmp({.bitCount = 8, .compression = bmp::kRle8, .palette = kBlueRed}, kWidth, kHeight, kRle8F);
  const Bytes rgb = Valid24();
  struct Case {
    const char* name;
    const Bytes& file;
    std::uint64_t failAt;
  };
  // clang-format off
  const std::vector<Case> cases = {
      {"in the file header", rgb, 3},
      {"in the info header", rgb, bmp::kHeight},
      {"in the first pixel row", rgb, bmp::kHeadersSize + 1},
      {"in the last pixel", rgb, rgb.size() - 3},  // before the last row's padding, which is never read
      {"in the palette", rle, bmp::kHeadersSize + 5},
      {"in the RLE stream", rle, rle.size() - 3},
  };
  // clang-format on
  for (const Case& c : cases) {
    BytesFile file(c.file, c.failAt);
    Picture picture;
    try {
      ReadBmp(file, picture, HeapPictureMemory());
      ADD_FAILURE() << c.name << ": read";
    } catch (const IoError& e) {
      EXPECT_EQ(e.code(), kIoAccessDenied) << c.name;
    } catch (const Error& e) {
      ADD_FAILURE() << c.name << ": " << e.what();
    }
  }
}

// ---- The size from the headers alone ----

// Every layout's size as ReadBmp's picture has it; a file ReadBmp refuses
// before it takes the memory (its headers, its rows cut short, its size)
// has none.
TEST(BmpReaderSize, IsTheSizeOfThePictureTheHeadersDescribe) {
  for (const LayoutCase& c : LayoutCases()) {
    BytesFile file(MakeBmp(c.layout, kWidth, kHeight, c.pixels));
    EXPECT_EQ(ReadBmpSize(file), (Size{kWidth, kHeight})) << c.name;
  }
  const std::int32_t side = std::int32_t(kMaxImagePixels / 8192 + 1);
  Bytes beyondTheLimit = Valid24();
  Set32(beyondTheLimit, bmp::kWidth, std::uint32_t(side));
  Set32(beyondTheLimit, bmp::kHeight, 8192);
  Bytes cutPixels = Valid24();
  cutPixels.resize(cutPixels.size() - 5);
  Bytes noWidth = Valid24();
  Set32(noWidth, bmp::kWidth, 0);
  Bytes notBm = Valid24();
  notBm[bmp::kSignature] = 'X';
  struct Case {
    const char* name;
    Bytes file;
    std::uint64_t failAt;
    std::optional<Size> size;
  };
  // clang-format off
  const std::vector<Case> cases = {
      {"top-down rows", MakeBmp({.topDown = true}, kWidth, kHeight, FRows(24, true, 0xFF0000, 0x0000FF)), UINT64_MAX,
       Size{kWidth, kHeight}},
      {"pixels cut short", cutPixels, UINT64_MAX, std::nullopt},
      {"beyond the limit", beyondTheLimit, UINT64_MAX, std::nullopt},
      {"no width", noWidth, UINT64_MAX, std::nullopt},
      {"no BM", notBm, UINT64_MAX, std::nullopt},
      {"shorter than a file header", Bytes(bmp::kFileHeaderSize - 1, 'B'), UINT64_MAX, std::nullopt},
      {"a read refused in the info header", Valid24(), bmp::kHeight, std::nullopt},
  };
  // clang-format on
  for (const Case& c : cases) {
    BytesFile file(c.file, c.failAt);
    EXPECT_EQ(ReadBmpSize(file), c.size) << c.name;
  }
}

// ---- The picture's memory ----

TEST(BmpReaderMemory, ReusedWhenTheSizeMatches) {
  RecordingMemory memory;
  Picture picture;
  BytesFile first(Valid24());
  ReadBmp(first, picture, memory);
  const std::uint32_t* pixels = picture.pixels();
  BytesFile second(MakeBmp({.bitCount = 8, .palette = kBlueRed}, kWidth, kHeight, FRows(8, false, 1, 0)));
  ReadBmp(second, picture, memory);
  EXPECT_EQ(picture.pixels(), pixels);
  EXPECT_EQ(FDifference(picture), "");
  EXPECT_EQ(memory.events, (std::vector<std::string>{"take 120"}));
}

TEST(BmpReaderMemory, LetsGoOfTheOldPictureBeforeTakingANewOne) {
  RecordingMemory memory;
  Picture picture;
  BytesFile first(Valid24());
  ReadBmp(first, picture, memory);
  BytesFile second(MakeBmp({}, 3, 4, BmpRows(3, 4, 24, false, Pattern)));
  ReadBmp(second, picture, memory);
  EXPECT_EQ(memory.events, (std::vector<std::string>{"take 120", "give 120", "take 48"}));
}

}  // namespace
}  // namespace bootpane
