// Every file of the BMP suite read by the core reader and by Qt's reader as
// the program read slot files before it (tests/support/qt_bmp_oracle.h):
// the same pixels at the same size, or the same refusal text, except where
// the core reader departs on purpose. Each departure is named with its
// reason and checked to differ still, so one that no longer holds fails.
// The run ends with the counts: files alike, refused alike, departures.
//
// A second table holds files made here for what the suite never shows and
// the earlier reader treated its own way: rows longer than its block, read
// in pieces; offsets that point inside the headers; header sizes Qt's reader
// reads as a core header; the alpha mask it refused.
#include <gtest/gtest.h>

#include <QString>
#include <QTemporaryDir>
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/bmp/bmp_format.h"
#include "tests/support/bmp_bytes.h"
#include "tests/support/bmp_outcome.h"

namespace bootpane {
namespace {

const std::filesystem::path kSuite = BOOTPANE_CORPUS_DIR;
// good, questionable and bad files, as the suite sorts them
constexpr const char* kFolders[] = {"g", "q", "b"};

struct Departure {
  const char* file;  // under the suite's folder
  const char* why;
};

// None today: every file of the suite reads as it did. The core reader's
// two departures, both where Qt's reader reads memory it never set (an RLE
// stream ending inside a run, a core header claiming V4's size), meet no
// file of the suite and give no fixed pixels to compare; the differential
// fuzzer names them (fuzz/fuzz_bmp_differential.cpp).
// clang-format off
const std::vector<Departure> kDepartures = {
};
// clang-format on

const Departure* DepartureFor(const std::string& file) {
  const auto it =
      std::find_if(kDepartures.begin(), kDepartures.end(), [&](const Departure& d) { return file == d.file; });
  return it == kDepartures.end() ? nullptr : &*it;
}

std::vector<std::string> SuiteFiles() {
  std::vector<std::string> files;
  for (const char* folder : kFolders) {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(kSuite / folder, error)) {
      if (entry.path().extension() == ".bmp") {
        files.push_back(std::string(folder) + "/" + entry.path().filename().string());
      }
    }
  }
  std::sort(files.begin(), files.end());
  return files;
}

Bytes FileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class BmpParity : public testing::TestWithParam<std::string> {
 public:
  static void TearDownTestSuite() {
    std::printf("BMP suite: %d files read alike, %d refused alike, %d departures\n", alike_, refusedAlike_,
                departures_);
  }

 protected:
  static inline int alike_ = 0, refusedAlike_ = 0, departures_ = 0;
};

TEST_P(BmpParity, ReadsAsQtReadIt) {
  const std::string& file = GetParam();
  const std::filesystem::path path = kSuite / file;
  const BmpOutcome ours = CoreOutcome(FileBytes(path));
  const BmpOutcome theirs = QtOutcome(QString::fromStdString(path.string()));
  const std::string difference = OutcomeDifference(ours, theirs);
  if (const Departure* departure = DepartureFor(file)) {
    EXPECT_FALSE(difference.empty()) << file << " is read as Qt read it now; its departure (" << departure->why
                                     << ") no longer holds";
    ++departures_;
    return;
  }
  EXPECT_EQ(difference, "") << file;
  if (!difference.empty()) return;
  ++(ours.read() ? alike_ : refusedAlike_);
}

INSTANTIATE_TEST_SUITE_P(Suite, BmpParity, testing::ValuesIn(SuiteFiles()),
                         [](const testing::TestParamInfo<std::string>& info) {
                           std::string name = info.param.substr(0, info.param.size() - 4);  // without ".bmp"
                           for (char& c : name) {
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           }
                           return name;
                         });

// A suite that is missing or moved would leave the table above empty, and
// a departure naming a file it lacks would never be checked.
TEST(BmpParitySuite, IsThereWithEveryFileADepartureNames) {
  const std::vector<std::string> files = SuiteFiles();
  for (const char* folder : kFolders) {
    EXPECT_TRUE(std::any_of(files.begin(), files.end(), [&](const std::string& f) { return f.starts_with(folder); }))
        << (kSuite / folder);
  }
  for (const Departure& d : kDepartures) {
    EXPECT_TRUE(std::find(files.begin(), files.end(), d.file) != files.end()) << d.file;
  }
}

// ---- Files made here ----

// Every pixel and row its own colour.
std::uint32_t Pattern(int x, int y) { return std::uint32_t(x * 2654435761u) ^ std::uint32_t(y * 40503u); }

struct MadeFile {
  const char* name;
  Bytes bytes;
};

Bytes WithField32(Bytes b, std::size_t at, std::uint32_t value) {
  Set32(b, at, value);
  return b;
}

// The file ends five bytes after the 40 bytes of fields, before the rest of
// a larger header; dataOffset 0.
Bytes EndingAfterItsFields(Bytes b) {
  b.resize(bmp::kHeadersSize + 5);
  Set32(b, bmp::kDataOffset, 0);
  return b;
}

// An info header of `infoSize` that Qt's reader reads as a core header (an
// 8-bit, 4 x 2 picture), then a palette of 256 entries and the rows.
Bytes CoreFieldsOfSize(std::int32_t infoSize) {
  Bytes b = {'B', 'M'};
  Put32(b, 0);
  Put32(b, 0);
  Put32(b, 0);  // dataOffset 0: the pixels follow what was read
  Put32(b, std::uint32_t(infoSize));
  Put16(b, 4);
  Put16(b, 2);
  Put16(b, 1);
  Put16(b, 8);
  for (int i = 0; i < 256; ++i) b.insert(b.end(), {std::uint8_t(i), std::uint8_t(3 * i), std::uint8_t(7 * i), 0});
  for (int i = 0; i < 8 + 2000; ++i) b.push_back(std::uint8_t(i * 5));
  return b;
}

std::vector<MadeFile> MadeFiles() {
  const int longAt24 = 90000, longAt32 = 70000, longAt16 = 140000;  // rows of more than 256 KiB
  const auto rows = [](int width, int height, int bits, bool topDown = false) {
    return BmpRows(width, height, bits, topDown, Pattern);
  };
  const BmpLayout bitFields10{.bitCount = 32, .compression = bmp::kBitFields, .masks = {0x3FF00000, 0xFFC00, 0x3FF}};
  const BmpLayout v5AlphaMask{.infoSize = bmp::kV5InfoHeaderSize, .bitCount = 32, .masks = {0, 0, 0, 0xFF000000}};
  const BmpLayout v4BitFieldsAlpha{.infoSize = bmp::kV4InfoHeaderSize,
                                   .bitCount = 32,
                                   .compression = bmp::kBitFields,
                                   .masks = {0xFF00, 0xFF0000, 0xFF000000, 0xFF}};
  const std::vector<std::uint32_t> grey = {0x000000, 0x555555, 0xAAAAAA, 0xFFFFFF};
  const BmpLayout rle8{.bitCount = 8, .compression = bmp::kRle8, .palette = grey};
  const BmpLayout rle4{.bitCount = 4, .compression = bmp::kRle4, .palette = grey};
  return {
      {"long rows, 24 bits", MakeBmp({}, longAt24, 2, rows(longAt24, 2, 24))},
      {"long rows, 24 bits, top-down", MakeBmp({.topDown = true}, longAt24, 2, rows(longAt24, 2, 24, true))},
      {"long rows, 16 bits 5-5-5", MakeBmp({.bitCount = 16}, longAt16, 2, rows(longAt16, 2, 16))},
      {"long rows, 10-bit bit fields", MakeBmp(bitFields10, longAt32, 2, rows(longAt32, 2, 32))},
      {"long rows, V4 bit fields with alpha", MakeBmp(v4BitFieldsAlpha, longAt32, 2, rows(longAt32, 2, 32))},
      {"long rows, V5 with an alpha mask", MakeBmp(v5AlphaMask, longAt32, 2, rows(longAt32, 2, 32))},
      {"long rows, dataOffset inside the headers",
       WithField32(MakeBmp({}, longAt24, 2, rows(longAt24, 2, 24)), bmp::kDataOffset, 20)},
      {"V5 with an alpha mask", MakeBmp(v5AlphaMask, 70, 2, rows(70, 2, 32))},
      {"10-bit bit fields", MakeBmp(bitFields10, 7, 3, rows(7, 3, 32))},
      {"24 bits, dataOffset 0", WithField32(MakeBmp({}, 5, 3, rows(5, 3, 24)), bmp::kDataOffset, 0)},
      {"8 bits, dataOffset 0",
       WithField32(MakeBmp({.bitCount = 8, .palette = grey}, 5, 3,
                           BmpRows(5, 3, 8, false, [](int x, int y) { return std::uint32_t(x + y) % 4; })),
                   bmp::kDataOffset, 0)},
      {"RLE8, dataOffset negative", WithField32(MakeBmp(rle8, 3, 2, {3, 1, 0, 0, 3, 2, 0, 1}), bmp::kDataOffset, ~0u)},
      {"RLE8, a run past its row's end", MakeBmp(rle8, 3, 3, {0, 0, 0, 0, 9, 3, 0, 1})},
      // Even, so that no odd last nibble is missing, which Qt paints from memory it never set.
      {"RLE4, a literal cut by the end of the file: its last byte again", MakeBmp(rle4, 7, 2, {0, 6, 0x12, 0x30})},
      {"a core header of -4 bytes: the palette from byte 10", CoreFieldsOfSize(-4)},
      {"a core header of -100 bytes: the palette where the fields end", CoreFieldsOfSize(-100)},
      {"a core header of 200 bytes", CoreFieldsOfSize(200)},
      {"an OS/2 2.x header cut after its fields",
       EndingAfterItsFields(MakeBmp({.infoSize = bmp::kOs2InfoHeaderSize, .bitCount = 32}, 3, 2, {}))},
  };
}

class MadeFileParity : public testing::Test {
 protected:
  BmpOutcome QtOutcomeOf(const Bytes& bytes) {
    const QString path = folder_.filePath("made.bmp");
    std::ofstream(path.toStdString(), std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return QtOutcome(path);
  }

 private:
  QTemporaryDir folder_;
};

TEST_F(MadeFileParity, ReadAsQtReadThem) {
  int alike = 0, refusedAlike = 0;
  const std::vector<MadeFile> files = MadeFiles();
  for (const MadeFile& f : files) {
    const BmpOutcome ours = CoreOutcome(f.bytes);
    const std::string difference = OutcomeDifference(ours, QtOutcomeOf(f.bytes));
    EXPECT_EQ(difference, "") << f.name;
    if (difference.empty()) ++(ours.read() ? alike : refusedAlike);
  }
  std::printf("Made files (%zu): %d read alike, %d refused alike\n", files.size(), alike, refusedAlike);
}

}  // namespace
}  // namespace bootpane
