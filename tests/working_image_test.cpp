#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <QDir>
#include <QImageReader>
#include <QTemporaryDir>
#include <cstdio>
#include <cstring>
#include <functional>
#include <set>

#include "core/error.h"
#include "core/bmp/bmp_format.h"
#include "system/linux/file_io.h"
#include "system/linux/picture_memory.h"
#include "core/commands/working_image.h"
#include "core/image_limits.h"
#include "qt/paths.h"
#include "tests/support/test_files.h"
#include "slots/commands.h"
#include "tests/support/child_process.h"
#include "tests/support/container_bytes.h"
#include "tests/support/fake_window.h"

namespace bootpane {
namespace {

using namespace bootpane::testing;

QString Corpus(const QString& name) { return QStringLiteral(BOOTPANE_CORPUS_DIR "/") + name; }

std::string LoadError(const QString& path) {
  WorkingImage image;
  try {
    image.LoadFromFile(ToPath(path), SystemFiles());
  } catch (const Error& e) {
    return e.what();
  }
  return "";
}

QByteArray Garbage(int size) {
  QByteArray bytes(size, '\0');
  for (int i = 0; i < size; ++i) bytes[i] = char(i * 7 + 3);
  return bytes;
}

// A BMP header for a picture of the given size and depth, with `pixelBytes`
// bytes of pixel data after it.
QByteArray BmpHeader(int width, int height, int bitsPerPixel, int compression, int pixelBytes) {
  QByteArray b;
  auto put16 = [&](int v) { b.append(char(v & 0xFF)).append(char((v >> 8) & 0xFF)); };
  auto put32 = [&](std::uint32_t v) {
    put16(int(v & 0xFFFF));
    put16(int(v >> 16));
  };
  b.append("BM");
  const int paletteBytes = bitsPerPixel <= 8 ? 4 << bitsPerPixel : 0;
  put32(std::uint32_t(bmp::kHeadersSize + pixelBytes));
  put32(0);
  put32(std::uint32_t(bmp::kHeadersSize + paletteBytes));
  put32(bmp::kInfoHeaderSize);
  put32(std::uint32_t(width));
  put32(std::uint32_t(height));
  put16(1);
  put16(bitsPerPixel);
  put32(std::uint32_t(compression));
  put32(0);
  put32(2835);
  put32(2835);
  put32(0);
  put32(0);
  b.append(QByteArray(paletteBytes, '\x40'));
  b.append(Garbage(pixelBytes));
  return b;
}

class WorkingImageTest : public ::testing::Test {
 protected:
  QString File(const QString& name) const { return dir.filePath(name); }
  QTemporaryDir dir;
  LinuxFileSystem files;
};

TEST_F(WorkingImageTest, LoadingReportsTheFixedTexts) {
  struct Case {
    const char* name;
    QByteArray bytes;
    const char* error;
  };
  // clang-format off
  const Case cases[] = {
      {"one byte", Garbage(1), "Stream read error"},
      {"thirteen bytes", Garbage(13), "Stream read error"},
      {"fourteen bytes of garbage", Garbage(14), "Bitmap image is not valid"},
      {"a PNG named .bmp", QByteArray("\x89PNG\r\n\x1a\n", 8) + Garbage(60), "Bitmap image is not valid"},
      {"24-bit pixels cut short", BmpHeader(5792, 5792, 24, 0, 1), "Stream read error"},
      {"8-bit pixels cut short", BmpHeader(100, 100, 8, 0, 99 * 100), "Stream read error"},
      {"RLE picture beyond the size limit", BmpHeader(10000, 10000, 8, 1, 4),
       "An image of 10000 x 10000 pixels cannot be held (at most 67108864 pixels)"},
      // The claim is refused for its size, not for the bytes it lacks.
      {"uncompressed picture beyond the limit, a few bytes", BmpHeader(3000000, 2000000, 24, 0, 16),
       "An image of 3000000 x 2000000 pixels cannot be held (at most 67108864 pixels)"},
      {"2^26 x 1, a row wider than a picture holds", BmpHeader(1 << 26, 1, 8, 1, 4),
       "An image of 67108864 x 1 pixels cannot be held (at most 67108863 pixels in a row)"},
      {"2^26 x 1 uncompressed", BmpHeader(1 << 26, 1, 24, 0, 16),
       "An image of 67108864 x 1 pixels cannot be held (at most 67108863 pixels in a row)"},
  };
  // clang-format on
  for (const Case& c : cases) {
    WriteBytes(File("case.bmp"), c.bytes);
    EXPECT_EQ(LoadError(File("case.bmp")), c.error) << c.name;
  }
}

TEST_F(WorkingImageTest, EmptyFileIsAnEmptyPicture) {
  WriteBmp(File("dot.bmp"), 3, 2, Busy);
  WriteBytes(File("zero.bmp"), QByteArray());
  WorkingImage image;
  image.LoadFromFile(ToPath(File("dot.bmp")), SystemFiles());
  image.LoadFromFile(ToPath(File("zero.bmp")), SystemFiles());
  EXPECT_EQ(image.Width(), 0);
  EXPECT_EQ(image.Height(), 0);
}

TEST_F(WorkingImageTest, FileThatCannotBeOpenedNamesPathAndReason) {
  const QString missing = File("nothere.bmp");
  EXPECT_EQ(LoadError(missing), "Cannot open file \"" + missing.toStdString() + "\". No such file or directory");
}

TEST_F(WorkingImageTest, PaletteAndDeepFilesAreReadAsColours) {
  // Qt's reader gives palette files as indexed images; the working image
  // must report the palette colour, never the index.
  for (const char* name : {"g/pal1.bmp", "g/pal4.bmp", "g/pal8.bmp", "g/rgb16-565.bmp", "g/rgb32bf.bmp"}) {
    const QImage reference(Corpus(name), "BMP");
    ASSERT_FALSE(reference.isNull()) << name;
    WorkingImage image;
    image.LoadFromFile(ToPath(Corpus(name)), SystemFiles());
    for (int y = 0; y < reference.height(); y += 7) {
      for (int x = 0; x < reference.width(); x += 5) {
        const QRgb rgb = reference.pixel(x, y);
        ASSERT_EQ(image.Pixel(x, y),
                  MakeColor(std::uint8_t(qRed(rgb)), std::uint8_t(qGreen(rgb)), std::uint8_t(qBlue(rgb))))
            << name << " at " << x << "," << y;
      }
    }
  }
}

TEST_F(WorkingImageTest, FailedLoadKeepsThePicture) {
  WriteBmp(File("good.bmp"), 10, 10, Busy);
  // 8 bits with 256 palette entries announced and the pixels where the
  // palette should be: the header reads fine, the load fails inside the palette.
  QByteArray palette = BmpHeader(10, 10, 8, 0, 120);
  palette.remove(bmp::kHeadersSize, 4 << 8);
  palette[bmp::kDataOffset] = char(bmp::kHeadersSize);
  palette[bmp::kDataOffset + 1] = 0;
  WriteBytes(File("palette.bmp"), palette);
  WriteBytes(File("text.bmp"), Garbage(60));
  WorkingImage image;
  image.LoadFromFile(ToPath(File("good.bmp")), SystemFiles());
  image.LoadFromFile(ToPath(File("good.bmp")), SystemFiles());  // a spare picture of the same size now exists
  for (const char* name : {"palette.bmp", "text.bmp"}) {
    EXPECT_EQ(LoadError(File(name)), "Bitmap image is not valid") << name;
    EXPECT_THROW(image.LoadFromFile(ToPath(File(name)), SystemFiles()), Error) << name;
    ASSERT_EQ(QSize(image.Width(), image.Height()), QSize(10, 10)) << name;
    for (int k = 0; k < 100; ++k)
      ASSERT_EQ(image.Pixel(k % 10, k / 10), Busy(k % 10, k / 10)) << name << " pixel " << k;
  }
}

TEST_F(WorkingImageTest, ResizingKeepsTopLeftAndFillsWhite) {
  WorkingImage image;
  image.SetWidth(2);
  image.SetHeight(2);
  image.SetPixel(0, 0, kRed);
  image.SetPixel(1, 1, kBlue);
  image.SetWidth(3);
  image.SetHeight(1);
  EXPECT_EQ(image.Pixel(0, 0), kRed);
  EXPECT_EQ(image.Pixel(2, 0), kWhiteColor);
  image.SetHeight(2);
  EXPECT_EQ(image.Pixel(1, 1), kWhiteColor);  // the blue pixel was cut off by the shrink
  image.SetPixel(7, 7, kRed);                 // outside: ignored
  EXPECT_EQ(image.Pixel(7, 7), 0u);
}

TEST_F(WorkingImageTest, SizeLimitIsCheckedBeforeAllocating) {
  WorkingImage image;
  EXPECT_THROW(image.SetSize(100000, 100000), Error);
  EXPECT_THROW(image.SetSize(-1, 5), Error);
  EXPECT_THROW(image.SetSize(1 << 13, (1 << 13) + 1), Error);
  image.SetSize(1, 100000);
  EXPECT_EQ(image.Height(), 100000);
  EXPECT_TRUE(ImageSizeFits(1 << 13, 1 << 13));
  EXPECT_FALSE(ImageSizeFits(std::int64_t{1} << 40, 1));
}

TEST_F(WorkingImageTest, SavesEveryConvertedColourExactlyAt24Bits) {
  // 256 x 256 pixels hold every RGB565 word once; odd widths pad rows.
  WorkingImage image;
  image.SetSize(256, 256);
  for (int w = 0; w < 65536; ++w) image.SetPixel(w % 256, w / 256, Rgb565ToColor(std::uint16_t(w)));
  image.SaveToFile(ToPath(File("all.bmp")), files);
  const QByteArray bytes = ReadBytes(File("all.bmp"));
  ASSERT_EQ(bytes.size(), qsizetype(bmp::kHeadersSize) + 256 * 256 * 3);
  EXPECT_EQ(bytes[bmp::kBitCount], 24);
  WorkingImage loaded;
  loaded.LoadFromFile(ToPath(File("all.bmp")), SystemFiles());
  for (int w = 0; w < 65536; ++w) {
    ASSERT_EQ(ColorToRgb565(loaded.Pixel(w % 256, w / 256)), w);
  }

  WorkingImage odd;
  odd.SetSize(5, 3);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x) odd.SetPixel(x, y, Busy(x, y));
  odd.SaveToFile(ToPath(File("odd.bmp")), files);
  EXPECT_EQ(ReadBytes(File("odd.bmp")).size(), qsizetype(bmp::kHeadersSize) + 3 * 16);
  const QImage reference(File("odd.bmp"), "BMP");  // Qt's reader agrees with ours
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 5; ++x) EXPECT_EQ(reference.pixel(x, y) & 0xFFFFFF, Rgb32FromColor(Busy(x, y)) & 0xFFFFFF);
  }
}

// The headers of a saved 5 x 3 picture byte for byte, so that a field put at
// the wrong offset shows even where a reader would forgive it.
TEST_F(WorkingImageTest, SavedHeadersAreTheUsualLayoutByteForByte) {
  WorkingImage image;
  image.SetSize(5, 3);
  image.SaveToFile(ToPath(File("five.bmp")), files);
  const unsigned char expected[] = {
      'B',  'M',  102, 0, 0,    0,           // file size: the headers and 3 rows of 16 bytes
      0,    0,    0,   0,                    // reserved
      54,   0,    0,   0,                    // pixels right after the headers
      40,   0,    0,   0,                    // info header size
      5,    0,    0,   0, 3,    0,    0, 0,  // width, height (positive: bottom-up)
      1,    0,    24,  0,                    // planes, bits per pixel
      0,    0,    0,   0,                    // uncompressed
      48,   0,    0,   0,                    // bytes of pixel data
      0x13, 0x0B, 0,   0, 0x13, 0x0B, 0, 0,  // 2835 pixels per metre (72 dpi) both ways
      0,    0,    0,   0, 0,    0,    0, 0,  // colours used, important
  };
  const QByteArray bytes = ReadBytes(File("five.bmp"));
  ASSERT_EQ(bytes.size(), 102);
  EXPECT_EQ(bytes.left(sizeof expected), QByteArray(reinterpret_cast<const char*>(expected), sizeof expected));
}

TEST_F(WorkingImageTest, EmptyPictureSavesAnEmptyFileInPlaceOfTheOld) {
  WriteBytes(File("1.bmp"), Garbage(100));
  WorkingImage image;
  image.SetSize(5, 0);
  image.SaveToFile(ToPath(File("1.bmp")), files);
  EXPECT_EQ(ReadBytes(File("1.bmp")).size(), 0);
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);  // no temporary left
}

TEST_F(WorkingImageTest, SaveToAFolderThatIsMissingNamesPathAndReason) {
  WorkingImage image;
  image.SetSize(1, 1);
  const QString path = File("no/such/folder/1.bmp");
  try {
    image.SaveToFile(ToPath(path), files);
    FAIL() << "saved into a missing folder";
  } catch (const Error& e) {
    EXPECT_EQ(std::string(e.what()), "Cannot create file \"" + path.toStdString() + "\". No such file or directory");
  }
}

TEST_F(WorkingImageTest, NonAsciiPathsWork) {
  ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("启动画面")));
  const QString path = File(QStringLiteral("启动画面/开机 图片.bmp"));
  WorkingImage image;
  image.SetSize(2, 1);
  image.SetPixel(1, 0, kRed);
  image.SaveToFile(ToPath(path), files);
  WorkingImage loaded;
  loaded.LoadFromFile(ToPath(path), SystemFiles());
  EXPECT_EQ(loaded.Pixel(1, 0), kRed);
}

// Reloading the file just saved, as the unpack does for every slot, gives
// what reading the file gives, whatever happened to it or to the picture
// since: a byte changed in the file, a file put in its place, a picture
// whose pixels are not all opaque (a file holds no top byte).
TEST_F(WorkingImageTest, ReloadingTheFileJustSavedGivesWhatTheFileHolds) {
  struct Case {
    const char* name;
    std::function<void(const QString& path, WorkingImage& image)> meddle;
    std::function<ColorValue(int x, int y)> expected;
  };
  const auto changed = [](int x, int y) { return x == 0 && y == 2 ? MakeColor(1, 2, 3) : Busy(x, y); };
  const auto other = [](int x, int y) { return Busy(y, x); };
  // clang-format off
  const Case cases[] = {
      {"nothing changed", [](const QString&, WorkingImage&) {}, Busy},
      {"a pixel changed in the file", [](const QString& path, WorkingImage&) {
         QByteArray bytes = ReadBytes(path);  // rows bottom-up: (0, 2) is the first pixel
         bytes.replace(int(bmp::kHeadersSize), 3, QByteArray("\x03\x02\x01", 3));
         WriteBytes(path, bytes);
       }, changed},
      {"another picture of the same size in its place", [&](const QString& path, WorkingImage&) {
         WriteBmp(File("other.bmp"), 7, 3, other);
         ASSERT_EQ(std::rename(QFile::encodeName(File("other.bmp")).constData(), QFile::encodeName(path).constData()), 0);
       }, other},
      {"a pixel of the picture changed", [](const QString&, WorkingImage& image) { image.SetPixel(4, 1, kRed); }, Busy},
  };
  // clang-format on
  for (const Case& c : cases) {
    WorkingImage image;
    image.SetSize(7, 3);  // rows of 21 bytes and 3 of padding
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 7; ++x) image.SetPixel(x, y, Busy(x, y));
    const QString path = File("1.bmp");
    image.SaveToFile(ToPath(path), files);
    c.meddle(path, image);
    image.LoadFromFile(ToPath(path), files);
    ASSERT_EQ(QSize(image.Width(), image.Height()), QSize(7, 3)) << c.name;
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 7; ++x) EXPECT_EQ(image.Pixel(x, y), c.expected(x, y)) << c.name << " at " << x << "," << y;
  }

  // Saved from pixels whose top bytes are not all set, the file still reads
  // as opaque pixels, and so must the reload.
  WorkingImage image;
  image.SetSize(2, 2);
  image.ScanLine(1)[1] = 0x00123456;
  image.SaveToFile(ToPath(File("2.bmp")), files);
  image.LoadFromFile(ToPath(File("2.bmp")), files);
  EXPECT_EQ(image.ScanLine(1)[1], 0xFF123456u);
  EXPECT_EQ(image.ScanLine(0)[0], kWhitePixel);
}

// The BMP suite as a table: good files load with their sizes, questionable
// and bad ones load or fail with one of our texts, and loading is
// deterministic (missing pixels have a fixed value, not leftover memory).
TEST(BmpSuite, GoodFilesLoadWithTheirSizes) {
  const QStringList names = QDir(Corpus("g")).entryList({"*.bmp"}, QDir::Files);
  ASSERT_GE(names.size(), 20);
  const std::map<QString, QSize> odd = {{"pal8nonsquare.bmp", {127, 32}},
                                        {"pal8w124.bmp", {124, 61}},
                                        {"pal8w125.bmp", {125, 62}},
                                        {"pal8w126.bmp", {126, 63}}};
  for (const QString& name : names) {
    WorkingImage image;
    ASSERT_NO_THROW(image.LoadFromFile(ToPath(Corpus("g/" + name)), SystemFiles())) << name.toStdString();
    const QSize expected = odd.count(name) ? odd.at(name) : QSize(127, 64);
    EXPECT_EQ(QSize(image.Width(), image.Height()), expected) << name.toStdString();
  }
}

QByteArray PixelBytes(const WorkingImage& image) {
  QByteArray bytes;
  for (int y = 0; y < image.Height(); ++y) {
    bytes.append(reinterpret_cast<const char*>(image.ScanLine(y)), image.Width() * 4);
  }
  return bytes;
}

TEST(BmpSuite, OtherFilesLoadOrFailCleanlyAndTheSameEachTime) {
  const std::set<std::string> allowed = {"Stream read error", "Bitmap image is not valid"};
  for (const char* folder : {"q", "b", "g"}) {
    const QStringList names = QDir(Corpus(folder)).entryList({"*.bmp"}, QDir::Files);
    ASSERT_FALSE(names.isEmpty()) << folder;
    for (const QString& name : names) {
      const QString path = Corpus(QString(folder) + u'/' + name);
      const std::string context = std::string(folder) + "/" + name.toStdString();
      const std::string error = LoadError(path);
      if (!error.empty()) {
        EXPECT_TRUE(allowed.count(error) || error.rfind("An image of ", 0) == 0) << context << ": " << error;
        continue;
      }
      WorkingImage first, second;
      second.SetSize(first.Width() + 3, 9);  // a different history must not show through
      second.ResetToWhite(3, 3);
      second.SetPixel(0, 0, kRed);
      first.LoadFromFile(ToPath(path), SystemFiles());
      second.LoadFromFile(ToPath(path), SystemFiles());
      EXPECT_EQ(PixelBytes(first), PixelBytes(second)) << context;
    }
  }
}

// Loading over a picture of the same size reuses its memory; what the file
// does not set must still come out the same as in a fresh picture.
TEST(BmpSuite, LoadingOverAPictureOfTheSameSizeLeavesNothingOfIt) {
  for (const char* folder : {"q", "g"}) {
    for (const QString& name : QDir(Corpus(folder)).entryList({"*.bmp"}, QDir::Files)) {
      const QString path = Corpus(QString(folder) + u'/' + name);
      const std::string context = std::string(folder) + "/" + name.toStdString();
      if (!LoadError(path).empty()) continue;
      WorkingImage fresh, used;
      fresh.LoadFromFile(ToPath(path), SystemFiles());
      for (int pass = 0; pass < 2; ++pass) {  // the first pass leaves a spare picture of this size
        used.ResetToWhite(fresh.Width(), fresh.Height());
        for (int y = 0; y < used.Height(); ++y) {
          for (int x = 0; x < used.Width(); ++x) used.SetPixel(x, y, Busy(x, y));
        }
        used.LoadFromFile(ToPath(path), SystemFiles());
        ASSERT_EQ(PixelBytes(used), PixelBytes(fresh)) << context << " pass " << pass;
      }
    }
  }
}

// Files of the usual layout (40-byte header, 24 or 32 bits, uncompressed)
// come out exactly as Qt's own reader gives them: row order, padding, a gap
// before the pixels, rows in several blocks, rows longer than a block.
TEST_F(WorkingImageTest, UsualFilesLoadAsQtReadsThem) {
  struct Case {
    const char* name;
    QByteArray bytes;
  };
  QByteArray gap = BmpHeader(7, 3, 24, 0, 3 * 24);
  gap.insert(bmp::kHeadersSize, Garbage(10));  // ten bytes between the headers and the pixels
  gap[bmp::kDataOffset] = char(bmp::kHeadersSize + 10);
  // 32 bits in bit fields: the masks follow the 40-byte info header.
  auto bitFields = [](int width, int height, int compression, std::initializer_list<std::uint32_t> masks) {
    QByteArray b = BmpHeader(width, height, 32, compression, std::abs(height) * width * 4);
    QByteArray maskBytes;
    for (std::uint32_t mask : masks) {
      for (int i = 0; i < 4; ++i) maskBytes.append(char(mask >> (8 * i)));
    }
    b.insert(bmp::kHeadersSize, maskBytes);
    b[bmp::kDataOffset] = char(bmp::kHeadersSize + maskBytes.size());
    return b;
  };
  // A 108-byte info header whose masks include alpha: Qt reads it as ARGB32.
  QByteArray alphaV4 = bitFields(70001, 2, 3, {0x00FF0000u, 0x0000FF00u, 0x000000FFu, 0xFF000000u});
  alphaV4.insert(bmp::kHeadersSize + 16, QByteArray(4 + 36 + 12, '\0'));  // colour space, end points, gamma
  alphaV4[bmp::kInfoSize] = char(108);
  alphaV4[bmp::kDataOffset] = char(bmp::kFileHeaderSize + 108);
  // clang-format off
  const Case cases[] = {
      {"bottom-up, padded rows", BmpHeader(7, 5, 24, 0, 5 * 24)},
      {"top-down, padded rows", BmpHeader(5, -4, 24, 0, 4 * 16)},
      {"32 bits, fourth byte set", BmpHeader(6, 3, 32, 0, 3 * 24)},
      {"a gap before the pixels", gap},
      {"rows in several blocks", BmpHeader(301, 1000, 24, 0, 1000 * 904)},
      {"top-down in several blocks", BmpHeader(300, -1001, 24, 0, 1001 * 900)},
      {"a row longer than a block", BmpHeader(100000, 2, 24, 0, 2 * 300000)},
      // Other layouts whose rows are longer than a block go to Qt a piece at a time.
      {"16 bits, rows longer than a block", BmpHeader(150001, 3, 16, 0, 3 * 300004)},
      {"bit fields, rows longer than a block", bitFields(70001, -2, 3, {0x00FF0000u, 0x0000FF00u, 0x000000FFu})},
      {"bit fields of 10 bits", bitFields(70001, 2, 3, {0x3FF00000u, 0x000FFC00u, 0x000003FFu})},
      {"V4 header with alpha, rows longer than a block", alphaV4},
  };
  // clang-format on
  for (const Case& c : cases) {
    WriteBytes(File("case.bmp"), c.bytes);
    const QImage reference = QImage(File("case.bmp"), "BMP").convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(reference.isNull()) << c.name;
    WorkingImage image;
    image.LoadFromFile(ToPath(File("case.bmp")), SystemFiles());
    ASSERT_EQ(QSize(image.Width(), image.Height()), reference.size()) << c.name;
    for (int y = 0; y < reference.height(); ++y) {
      ASSERT_EQ(std::memcmp(image.ScanLine(y), reference.constScanLine(y), std::size_t(reference.width()) * 4), 0)
          << c.name << " row " << y;
    }
  }
  for (const char* name :
       {"g/rgb24.bmp", "g/rgb24pal.bmp", "g/rgb32.bmp", "q/rgb24largepal.bmp", "q/rgb32fakealpha.bmp"}) {
    ASSERT_TRUE(QFile::exists(Corpus(name))) << name;
    const QImage reference = QImage(Corpus(name), "BMP").convertToFormat(QImage::Format_RGB32);
    WorkingImage image;
    image.LoadFromFile(ToPath(Corpus(name)), SystemFiles());
    ASSERT_EQ(QSize(image.Width(), image.Height()), reference.size()) << name;
    for (int y = 0; y < reference.height(); ++y) {
      ASSERT_EQ(std::memcmp(image.ScanLine(y), reference.constScanLine(y), std::size_t(reference.width()) * 4), 0)
          << name << " row " << y;
    }
  }
}

// Colours end to end: an unpacked slot file holds, for every RGB565 word,
// the bytes the format's rule gives: each channel's bits shifted back into
// place with the low bits zero. The expected bytes are worked out here from
// the word, not by the conversion under test.
TEST_F(WorkingImageTest, UnpackedSlotFileHoldsEveryWordsColourByTheRule) {
  ContainerBytes container;
  container.Header().Image(0, 256, 256, 0);  // word k = k, at column k mod 256, row k div 256
  WriteBytes(File("StartUpRes.dll"), container.bytes);
  FakeWindow window(dir.path() + "/");
  window.dialogAnswers.push_back(File("StartUpRes.dll"));
  WorkingImage image;
  SlotSet slotSet(window, image, files);
  UnpackCommand(slotSet);
  ASSERT_EQ(window.messages.size(), 1);
  const QByteArray bmp = ReadBytes(File("1.bmp"));
  constexpr int kRowBytes = 256 * 3;  // no padding at this width
  ASSERT_EQ(bmp.size(), qsizetype(bmp::kHeadersSize) + 256 * kRowBytes);
  for (int w = 0; w < 65536; ++w) {
    const int x = w % 256, y = w / 256;
    const qsizetype at = qsizetype(bmp::kHeadersSize) + qsizetype(255 - y) * kRowBytes + x * 3;  // bottom-up
    const int blue = std::uint8_t(bmp[at]), green = std::uint8_t(bmp[at + 1]), red = std::uint8_t(bmp[at + 2]);
    ASSERT_EQ(red, (w >> 11) << 3) << "word " << w;
    ASSERT_EQ(green, ((w >> 5) & 0x3F) << 2) << "word " << w;
    ASSERT_EQ(blue, (w & 0x1F) << 3) << "word " << w;
  }
}

// Under AddressSanitizer and ThreadSanitizer the address space is reserved
// for their shadow in terabytes, so a limit on it means nothing there.
#if defined(__SANITIZE_THREAD__)
constexpr bool kUnderThreadSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
constexpr bool kUnderThreadSanitizer = true;
#else
constexpr bool kUnderThreadSanitizer = false;
#endif
#else
constexpr bool kUnderThreadSanitizer = false;
#endif
constexpr bool kAddressSpaceCanBeLimited = !kUnderAddressSanitizer && !kUnderThreadSanitizer;

// Loads `path` in a child process whose address space may grow by only
// `headroomMiB` beyond what it holds now, and gives the error's text ("" for
// none, or what went wrong with the child itself).
std::string LoadErrorWithLittleMemory(const QString& path, long headroomMiB) {
  const testing::ChildRun run = testing::RunInChild([&path, headroomMiB] {
    WorkingImage image;
    image.SetSize(16, 16);  // the picture shown, as in the window
    long pages = 0;
    if (std::FILE* statm = std::fopen("/proc/self/statm", "r")) {
      if (std::fscanf(statm, "%ld", &pages) != 1) pages = 0;
      std::fclose(statm);
    }
    const rlim_t limit = rlim_t(pages) * rlim_t(::sysconf(_SC_PAGESIZE)) + (rlim_t(headroomMiB) << 20);
    const rlimit addressSpace{limit, limit};
    if (pages == 0 || ::setrlimit(RLIMIT_AS, &addressSpace) != 0) return QByteArray("no limit");
    try {
      image.LoadFromFile(ToPath(path), SystemFiles());
    } catch (const Error& e) {
      return QByteArray(e.what());
    }
    return QByteArray();
  });
  if (!run.failed.isEmpty()) return "the child did not end normally: " + run.failed.toStdString();
  return run.output.toStdString();
}

// A shortage of memory is "Out of memory" wherever it strikes, never a
// complaint about the file and never an empty picture.
TEST_F(WorkingImageTest, ShortageOfMemoryIsOutOfMemory) {
  if (!kAddressSpaceCanBeLimited) GTEST_SKIP() << "the address space cannot be limited under the sanitizers";
  struct Case {
    const char* name;
    QByteArray bytes;
  };
  // RLE8 with nothing but an end of bitmap: 1 KiB for any size.
  auto endOnly = [](int width, int height) {
    QByteArray b = BmpHeader(width, height, 8, 1, 0);
    return b.append('\0').append('\1');
  };
  WorkingImage large;
  large.ResetToWhite(4096, 4096);  // a slot file as the unpack writes it: 48 MiB, 64 MiB to hold
  large.SaveToFile(ToPath(File("written.bmp")), files);
  // clang-format off
  const Case cases[] = {
      {"8192 x 8192 palette picture", endOnly(8192, 8192)},
      {"4096 x 4096 palette picture, decoded but not converted", endOnly(4096, 4096)},
      {"a slot file the unpack wrote", ReadBytes(File("written.bmp"))},
  };
  // clang-format on
  for (const Case& c : cases) {
    WriteBytes(File("case.bmp"), c.bytes);
    EXPECT_EQ(LoadErrorWithLittleMemory(File("case.bmp"), 48), texts::kOutOfMemory) << c.name;
  }
}

// Palette and alpha pictures are decoded in the picture's own memory and
// converted there; every file of the suite that loads must still give the
// pixels of Qt's own conversion of the whole picture.
TEST(BmpSuite, EveryFileThatLoadsGivesQtsConversion) {
  for (const char* folder : {"g", "q"}) {
    for (const QString& name : QDir(Corpus(folder)).entryList({"*.bmp"}, QDir::Files)) {
      const QString path = Corpus(QString(folder) + u'/' + name);
      const std::string context = std::string(folder) + "/" + name.toStdString();
      if (!LoadError(path).empty()) continue;
      // What a cut or damaged stream never reaches is palette index 0, or white.
      QImageReader reader(path, "bmp");
      const QImage::Format format = reader.imageFormat();
      QImage decoded(reader.size().width(), std::abs(reader.size().height()), format);
      decoded.fill(format == QImage::Format_Indexed8 || format == QImage::Format_Mono ? 0u : 0xFFFFFFFFu);
      ASSERT_TRUE(reader.read(&decoded)) << context;
      const QImage reference = decoded.convertToFormat(QImage::Format_RGB32);
      WorkingImage image;
      image.LoadFromFile(ToPath(path), SystemFiles());
      ASSERT_EQ(QSize(image.Width(), image.Height()), reference.size()) << context;
      for (int y = 0; y < reference.height(); ++y) {
        ASSERT_EQ(std::memcmp(image.ScanLine(y), reference.constScanLine(y), std::size_t(reference.width()) * 4), 0)
            << context << " row " << y;
      }
    }
  }
}

TEST(BmpSuite, CutFilesAreRefusedOrFilledTheSameWay) {
  EXPECT_EQ(LoadError(Corpus("b/shortfile.bmp")), "Stream read error");
  // A claim beyond the limit is refused for its size, whatever follows it.
  EXPECT_EQ(LoadError(Corpus("b/reallybig.bmp")),
            "An image of 3000000 x 2000000 pixels cannot be held (at most 67108864 pixels)");
  for (const char* name : {"q/pal4rlecut.bmp", "q/pal8rlecut.bmp"}) {
    WorkingImage image;
    ASSERT_NO_THROW(image.LoadFromFile(ToPath(Corpus(name)), SystemFiles())) << name;
    // The cut stream leaves the picture's top unset; it shows palette colour 0.
    const QImage reference(Corpus(name), "BMP");
    const QRgb index0 = reference.color(0);
    EXPECT_EQ(image.Pixel(image.Width() - 1, 0),
              MakeColor(std::uint8_t(qRed(index0)), std::uint8_t(qGreen(index0)), std::uint8_t(qBlue(index0))))
        << name;
  }
}

}  // namespace
}  // namespace bootpane
