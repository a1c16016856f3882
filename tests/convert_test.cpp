#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QBuffer>
#include <QtEndian>
#include <QColorSpace>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageWriter>
#include <QTemporaryDir>
#include <cerrno>
#include <cstdlib>
#include <functional>
#include <stdexcept>
#include <string>
#include <utility>

#include "core/error.h"
#include "qt/picture_image.h"
#include "convert/convert.h"
#include "convert/placement.h"
#include "core/pixels/smooth_scale.h"
#include "core/pixels/dither_measure.h"
#include "core/commands/working_image.h"
#include "tests/support/container_bytes.h"
#include "tests/heif_fixtures.h"
#include "tests/support/faulty_file_system.h"
#include "tests/support/picture_fixtures.h"
#include "tests/support/test_files.h"

namespace bootpane {
namespace {

using namespace bootpane::testing;

constexpr ColorValue Device(ColorValue c) { return Rgb565ToColor(ColorToRgb565(c)); }

int Channel(ColorValue c, int channel) { return int((c >> (8 * channel)) & 0xFF); }

std::string ErrorOf(const std::function<void()>& run) {
  try {
    run();
  } catch (const Error& e) {
    return e.what();
  }
  return "no error";
}

// --like's argument, taken apart and then read, as bootpane-cli does.
QSize SizeLike(const QString& argument) {
  const EntryReference entry = ParseLike(argument);
  return SizeOfEntry(entry.container, entry.slotNumber, SystemFiles());
}

// Four bands of colour side by side and a top half that differs from the
// bottom one: no symmetry, so a crop off centre, a flip or a turn shows.
ColorValue Bands(int x, int y, int width, int height) {
  static constexpr ColorValue top[4] = {kRed, kGreen, kBlue, kWhiteColor};
  static constexpr ColorValue bottom[4] = {MakeColor(128, 0, 0), MakeColor(0, 128, 0), MakeColor(0, 0, 128),
                                           MakeColor(64, 64, 64)};
  const int band = x * 4 / width;
  return y * 2 < height ? top[band] : bottom[band];
}

// A JPEG with an EXIF APP1 segment holding one Orientation tag, put right
// after the start-of-image marker of what Qt's writer gives (which writes no
// EXIF of its own).
QByteArray JpegWithOrientation(const QImage& image, int orientation) {
  QByteArray jpeg;
  QBuffer buffer(&jpeg);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, "jpeg");
  writer.setQuality(95);
  if (!writer.write(image)) throw std::runtime_error("cannot write test JPEG");
  QByteArray tiff("II\x2A\x00\x08\x00\x00\x00", 8);    // little-endian, first IFD at 8
  tiff.append("\x01\x00", 2);                          // one entry:
  tiff.append("\x12\x01\x03\x00\x01\x00\x00\x00", 8);  //   Orientation, SHORT, count 1
  tiff.append(char(orientation)).append("\x00\x00\x00", 3);
  tiff.append("\x00\x00\x00\x00", 4);  // no next IFD
  const QByteArray payload = QByteArray("Exif\x00\x00", 6) + tiff;
  const int length = int(payload.size()) + 2;
  QByteArray app1("\xFF\xE1", 2);
  app1.append(char(length >> 8)).append(char(length & 0xFF)).append(payload);
  return jpeg.left(2) + app1 + jpeg.mid(2);
}

// What Qt's writer makes of `image` in `format`.
QByteArray Encoded(const QImage& image, const char* format) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, format);
  writer.setQuality(95);
  if (!writer.write(image)) throw std::runtime_error("cannot write a test picture");
  return bytes;
}

// A PNG chunk: length, type, data and the CRC of type and data, less
// `crcDamage` (0: a correct CRC).
QByteArray PngChunk(const char* type, const QByteArray& data, std::uint32_t crcDamage = 0) {
  QByteArray chunk;
  for (int shift = 24; shift >= 0; shift -= 8) chunk.append(char((data.size() >> shift) & 0xFF));
  const QByteArray typed = QByteArray(type, 4) + data;
  chunk.append(typed);
  std::uint32_t c = 0xFFFFFFFFu;  // the CRC-32 of PNG and zlib
  for (const char byte : typed) {
    c ^= std::uint8_t(byte);
    for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
  }
  c = ~c - crcDamage;
  for (int shift = 24; shift >= 0; shift -= 8) chunk.append(char((c >> shift) & 0xFF));
  return chunk;
}

// A PNG with `chunk` put right after its header chunk (8 bytes of signature,
// 25 of IHDR).
QByteArray PngWithChunk(const QByteArray& png, const QByteArray& chunk) { return png.left(33) + chunk + png.mid(33); }

// The offset of the first byte after `marker` (0xFF, then this byte) in a JPEG.
qsizetype JpegMarker(const QByteArray& jpeg, char marker) {
  const qsizetype at = jpeg.indexOf(QByteArray("\xFF", 1) + marker);
  if (at < 0) throw std::runtime_error("no such marker in the test JPEG");
  return at;
}

// One red pixel: a two-colour table, then the LZW codes clear, 0, end.
const QByteArray kRedGif(
    "GIF89a\x01\x00\x01\x00\x80\x00\x00\xff\x00\x00\x00\x00\x00"
    ",\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00;",
    35);

class ConvertTest : public ::testing::Test {
 protected:
  QString File(const QString& name) const { return dir.filePath(name); }
  QString Png(const QString& name, const QImage& image) const {
    if (!image.save(File(name), "PNG")) throw std::runtime_error("cannot write test PNG");
    return File(name);
  }
  QString BandsPng(int width, int height) const {
    return Png(QStringLiteral("bands.png"),
               MakeImage(width, height, [&](int x, int y) { return Bands(x, y, width, height); }));
  }
  QTemporaryDir dir;
};

// Each fit on pictures of four bands, at sizes where the scale is exact, so
// every pixel's colour is known.
TEST_F(ConvertTest, EachFitPlacesThePictureWhereTheWindowWould) {
  struct Case {
    const char* name;
    QSize source;
    ConvertOptions options;
    // The colour each output pixel must hold, before truncation.
    std::function<ColorValue(int x, int y)> expected;
  };
  // clang-format off
  const Case cases[] = {
      {"cover crops the sides around the centre", {40, 20}, {QSize(20, 20), Fit::kCover, Qt::black, Dither::kNone},
       [](int x, int y) { return Bands(x + 10, y, 40, 20); }},
      {"cover of an odd excess drops the last column", {41, 20},
       {QSize(40, 20), Fit::kCover, Qt::black, Dither::kNone}, [](int x, int y) { return Bands(x, y, 41, 20); }},
      {"cover of an odd excess in height drops the last row", {20, 43},
       {QSize(20, 40), Fit::kCover, Qt::black, Dither::kNone}, [](int x, int y) { return Bands(x, y + 1, 20, 43); }},
      {"cover scales down to fill the height", {80, 40}, {QSize(20, 20), Fit::kCover, Qt::black, Dither::kNone},
       [](int x, int y) { return Bands(2 * x + 20, 2 * y, 80, 40); }},
      {"contain puts bars above and below", {40, 20}, {QSize(20, 20), Fit::kContain, QColor("navy"), Dither::kNone},
       [](int x, int y) { return y < 5 || y >= 15 ? MakeColor(0, 0, 128) : Bands(x * 2, (y - 5) * 2, 40, 20); }},
      {"contain puts bars left and right", {40, 20}, {QSize(60, 20), Fit::kContain, QColor("white"), Dither::kNone},
       [](int x, int y) { return x < 10 || x >= 50 ? kWhiteColor : Bands(x - 10, y, 40, 20); }},
      {"stretch scales each side on its own", {40, 20}, {QSize(20, 10), Fit::kStretch, Qt::black, Dither::kNone},
       [](int x, int y) { return Bands(x * 2, y * 2, 40, 20); }},
  };
  // clang-format on
  for (const Case& c : cases) {
    const QString input = BandsPng(c.source.width(), c.source.height());
    WorkingImage out;
    ConvertPicture(input, c.options, SystemFiles(), out);
    ASSERT_EQ(out.Width(), c.options.size.width()) << c.name;
    ASSERT_EQ(out.Height(), c.options.size.height()) << c.name;
    for (int y = 0; y < out.Height(); ++y) {
      for (int x = 0; x < out.Width(); ++x) {
        ASSERT_EQ(out.Pixel(x, y), Device(c.expected(x, y))) << c.name << " at " << x << "," << y;
      }
    }
  }
}

// The output is made a tile of 2048 x 2048 at a time: across the tiles'
// edges it is the picture the core's scaling makes of the whole at once,
// for each fit, growing and shrinking.
TEST_F(ConvertTest, TheOutputIsMadeInTilesWithoutASeam) {
  struct Case {
    QSize source, target;
    Fit fit;
  };
  // clang-format off
  const Case cases[] = {
      {{61, 3}, {4300, 3}, Fit::kStretch},
      {{5000, 2}, {4100, 2}, Fit::kStretch},
      {{3, 47}, {5, 4200}, Fit::kCover},
      {{50, 9}, {4500, 6}, Fit::kContain},
      {{7, 5}, {2050, 2049}, Fit::kCover},
  };
  // clang-format on
  for (const Case& c : cases) {
    const QImage picture = MakeImage(c.source.width(), c.source.height(), [](int x, int y) {
      return MakeColor(std::uint8_t(x * 37 + y), std::uint8_t(y * 53 + x * 3), std::uint8_t((x ^ y) * 11));
    });
    const QString input = Png(QStringLiteral("noise.png"), picture);
    const ConvertOptions options{c.target, c.fit, QColor("#204060"), Dither::kNone};
    const QImage tiled = SizePicture(input, options, SystemFiles());
    QImage whole(c.target, QImage::Format_RGB32);
    PlaceOnBackground(ViewOf(picture), PlacePicture(FromQSize(c.source), FromQSize(c.target), c.fit), 0x204060u,
                      {reinterpret_cast<std::uint32_t*>(whole.bits()), whole.width(), whole.height(),
                       std::ptrdiff_t(whole.bytesPerLine() / 4)});
    for (int y = 0; y < whole.height(); ++y) {
      for (int x = 0; x < whole.width(); ++x) {
        ASSERT_EQ(tiled.pixel(x, y), whole.pixel(x, y))
            << c.target.width() << "x" << c.target.height() << " fit " << int(c.fit) << " at " << x << "," << y;
      }
    }
  }
}

// A cover of a picture so thin that scaled whole it would be billions of
// pixels long shows its middle: 1 x 20001 red around the middle row, blue
// elsewhere, covering a row of 300000 pixels is red throughout; turned the
// other way, the same.
TEST_F(ConvertTest, TheThinnestCoverShowsTheMiddleOfThePicture) {
  const auto middleRed = [](int along) { return along >= 9990 && along <= 10010 ? kRed : kBlue; };
  const struct { QSize source, target; } cases[] = {{{1, 20001}, {300000, 1}}, {{20001, 1}, {1, 300000}}};
  for (const auto& c : cases) {
    const QString input =
        Png(QStringLiteral("thin.png"),
            MakeImage(c.source.width(), c.source.height(), [&](int x, int y) { return middleRed(std::max(x, y)); }));
    WorkingImage out;
    ConvertPicture(input, {c.target, Fit::kCover, Qt::black, Dither::kNone}, SystemFiles(), out);
    ASSERT_EQ(QSize(out.Width(), out.Height()), c.target);
    for (int y = 0; y < out.Height(); ++y) {
      for (int x = 0; x < out.Width(); ++x) ASSERT_EQ(out.Pixel(x, y), Device(kRed)) << x << "," << y;
    }
  }
}

// A stretch that grows one side 35000-fold and shrinks the other 8192-fold
// (2^14 / 8192 is a whole weight, so the average is exact): 2 x 8192, its
// top half red and its bottom half blue, stretched to 70000 x 1 is their
// average in every pixel, and so the other way round.
TEST_F(ConvertTest, AStretchThatGrowsOneSideAndShrinksTheOtherAverages) {
  const struct { QSize source, target; } cases[] = {{{2, 8192}, {70000, 1}}, {{8192, 2}, {1, 70000}}};
  for (const auto& c : cases) {
    const bool tall = c.source.height() > c.source.width();
    const QString input = Png(QStringLiteral("halves.png"),
                              MakeImage(c.source.width(), c.source.height(),
                                        [&](int x, int y) { return (tall ? y : x) < 4096 ? kRed : kBlue; }));
    const QImage sized = SizePicture(input, {c.target, Fit::kStretch, Qt::black, Dither::kNone}, SystemFiles());
    ASSERT_EQ(sized.size(), c.target);
    for (int y = 0; y < sized.height(); ++y) {
      for (int x = 0; x < sized.width(); ++x) {
        const QRgb p = sized.pixel(x, y);
        ASSERT_NEAR(qRed(p), 128, 1) << x << "," << y;
        ASSERT_EQ(qGreen(p), 0) << x << "," << y;
        ASSERT_NEAR(qBlue(p), 128, 1) << x << "," << y;
      }
    }
  }
}

// A picture enlarged is interpolated, not repeated in blocks: a two-pixel
// ramp made eight times wider rises in small steps from one end to the other.
TEST_F(ConvertTest, EnlargingInterpolates) {
  const QString input =
      Png(QStringLiteral("two.png"), MakeImage(2, 1, [](int x, int) { return x ? kWhiteColor : MakeColor(0, 0, 0); }));
  const QImage sized = SizePicture(input, {QSize(16, 1), Fit::kStretch, Qt::black, Dither::kNone}, SystemFiles());
  EXPECT_LE(qGreen(sized.pixel(0, 0)), 8);
  EXPECT_GE(qGreen(sized.pixel(15, 0)), 247);
  int steps = 0;
  for (int x = 1; x < 16; ++x) {
    const int rise = qGreen(sized.pixel(x, 0)) - qGreen(sized.pixel(x - 1, 0));
    EXPECT_GE(rise, 0) << x;
    EXPECT_LE(rise, 64) << x;
    steps += rise > 0;
  }
  EXPECT_GE(steps, 6);
}

// Every format the README names, written by Qt's own writers where it has
// one (WebP and TIFF come from qt6-image-formats-plugins); a GIF by hand, as
// Qt reads GIF but does not write it.
TEST_F(ConvertTest, ReadsEachFormat) {
  const QImage bands = MakeImage(40, 20, [](int x, int y) { return Bands(x, y, 40, 20); });
  for (const char* format : {"png", "jpeg", "bmp", "webp", "tiff"}) {
    const QString path = File(QStringLiteral("bands.") + QLatin1String(format));
    QImageWriter writer(path, format);
    writer.setQuality(100);  // lossless for WebP
    ASSERT_TRUE(writer.write(bands)) << format << ": " << writer.errorString().toStdString();
    const QImage sized = SizePicture(path, {QSize(20, 10), Fit::kStretch, Qt::black, Dither::kNone}, SystemFiles());
    ASSERT_EQ(sized.size(), QSize(20, 10)) << format;
    for (int x : {2, 7, 12, 17}) {
      for (int y : {2, 7}) {
        const ColorValue got = ColorFromRgb32(sized.pixel(x, y)), want = Bands(x * 2, y * 2, 40, 20);
        for (int ch = 0; ch < 3; ++ch) {
          EXPECT_NEAR(Channel(got, ch), Channel(want, ch), 16) << format << " at " << x << "," << y;
        }
      }
    }
  }
  const QString path = File(QStringLiteral("red.gif"));
  WriteBytes(path, kRedGif);
  WorkingImage out;
  ConvertPicture(path, {QSize(4, 2), Fit::kCover, Qt::black, Dither::kNone}, SystemFiles(), out);
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 4; ++x) EXPECT_EQ(out.Pixel(x, y), Device(kRed)) << "gif at " << x << "," << y;
  }
}

// Every good file of the BMP suite converts: a BMP read whole never asks
// for bytes past its end, which is how one cut short is told.
TEST_F(ConvertTest, EveryGoodBmpOfTheSuiteConverts) {
  const QDir good(QStringLiteral(BOOTPANE_CORPUS_DIR "/g"));
  const QStringList files = good.entryList({QStringLiteral("*.bmp")}, QDir::Files);
  ASSERT_GT(files.size(), 20);
  for (const QString& name : files) {
    WorkingImage out;
    EXPECT_EQ(ErrorOf([&] {
                ConvertPicture(good.filePath(name), {QSize(20, 10), Fit::kCover, Qt::black, Dither::kNone},
                               SystemFiles(), out);
              }),
              "no error")
        << name.toStdString();
  }
}

// Single-pixel black and white squares reduced tenfold: every output pixel
// averages a hundred of them, where a sampling filter would give black,
// white or a moire of the two.
TEST_F(ConvertTest, DownscalingAveragesThePixelsItDrops) {
  const QString input =
      Png(QStringLiteral("checks.png"),
          MakeImage(400, 300, [](int x, int y) { return (x + y) % 2 ? kWhiteColor : MakeColor(0, 0, 0); }));
  for (Fit fit : {Fit::kCover, Fit::kStretch}) {
    const QImage sized = SizePicture(input, {QSize(40, 30), fit, Qt::black, Dither::kNone}, SystemFiles());
    for (int y = 0; y < sized.height(); ++y) {
      for (int x = 0; x < sized.width(); ++x) {
        const QRgb p = sized.pixel(x, y);
        ASSERT_NEAR(qGreen(p), 128, 1) << int(fit) << " at " << x << "," << y;
        ASSERT_EQ(qRed(p), qGreen(p));
        ASSERT_EQ(qBlue(p), qGreen(p));
      }
    }
  }
}

// A JPEG stored sideways with its EXIF orientation, read at full size and at
// the reduced sizes the decoder makes (1/2, 1/4, 1/8 of the stored sides).
TEST_F(ConvertTest, JpegIsTurnedUprightByItsOrientation) {
  // Stored 256 x 128: red, green on top, blue, white below.
  const QImage stored = MakeImage(
      256, 128, [](int x, int y) { return y < 64 ? (x < 128 ? kRed : kGreen) : (x < 128 ? kBlue : kWhiteColor); });
  struct Case {
    const char* name;
    int orientation;
    ColorValue topLeft, topRight, bottomLeft, bottomRight;
  };
  // clang-format off
  const Case cases[] = {
      {"as stored", 1, kRed, kGreen, kBlue, kWhiteColor},
      {"turned 180", 3, kWhiteColor, kBlue, kGreen, kRed},
      {"turned 90 clockwise", 6, kBlue, kRed, kWhiteColor, kGreen},
      {"turned 90 anticlockwise", 8, kGreen, kWhiteColor, kRed, kBlue},
      {"mirrored", 2, kGreen, kRed, kWhiteColor, kBlue},
  };
  // clang-format on
  for (const Case& c : cases) {
    const QString input = File(QStringLiteral("turned%1.jpg").arg(c.orientation));
    WriteBytes(input, JpegWithOrientation(stored, c.orientation));
    const bool sideways = c.orientation >= 5;
    const QSize upright = sideways ? QSize(128, 256) : QSize(256, 128);
    for (int reduction : {1, 2, 4, 8}) {
      const QSize size = upright / reduction;
      const QImage sized = SizePicture(input, {size, Fit::kStretch, Qt::black, Dither::kNone}, SystemFiles());
      ASSERT_EQ(sized.size(), size) << c.name;
      const int w = size.width(), h = size.height();
      const struct {
        int x, y;
        ColorValue colour;
      } probes[] = {{w / 4, h / 4, c.topLeft},
                    {w * 3 / 4, h / 4, c.topRight},
                    {w / 4, h * 3 / 4, c.bottomLeft},
                    {w * 3 / 4, h * 3 / 4, c.bottomRight}};
      for (const auto& probe : probes) {
        const ColorValue got = ColorFromRgb32(sized.pixel(probe.x, probe.y));
        for (int ch = 0; ch < 3; ++ch) {
          EXPECT_NEAR(Channel(got, ch), Channel(probe.colour, ch), 24)
              << c.name << " at 1/" << reduction << ", " << probe.x << "," << probe.y << " channel " << ch;
        }
      }
    }
  }
}

// Alpha is averaged premultiplied and then put over the background: a
// transparent pixel's colour never shows, however it is stored.
TEST_F(ConvertTest, AlphaIsCompositedOverTheBackground) {
  QImage picture(40, 20, QImage::Format_ARGB32);
  for (int y = 0; y < 20; ++y) {
    for (int x = 0; x < 40; ++x) {
      // Left half: opaque blue beside fully transparent green, in pairs;
      // right half: white at half alpha.
      picture.setPixel(x, y,
                       x < 20 ? (x % 2 ? qRgba(0, 255, 0, 0) : qRgba(0, 0, 255, 255)) : qRgba(255, 255, 255, 128));
    }
  }
  const QString input = Png(QStringLiteral("alpha.png"), picture);
  const QImage sized =
      SizePicture(input, {QSize(20, 10), Fit::kStretch, QColor("#ff0000"), Dither::kNone}, SystemFiles());
  for (int y = 0; y < 10; ++y) {
    for (int x = 0; x < 20; ++x) {
      const QRgb p = sized.pixel(x, y);
      if (x < 10) {  // half blue, half the red background
        EXPECT_NEAR(qRed(p), 128, 1) << x << "," << y;
        EXPECT_EQ(qGreen(p), 0) << x << "," << y;
        EXPECT_NEAR(qBlue(p), 128, 1) << x << "," << y;
      } else {  // white at 128/255 over red
        EXPECT_EQ(qRed(p), 255) << x << "," << y;
        EXPECT_NEAR(qGreen(p), 128, 1) << x << "," << y;
        EXPECT_NEAR(qBlue(p), 128, 1) << x << "," << y;
      }
    }
  }
}

// A file with a colour profile is shown in sRGB: Display P3's own values
// would come out too dull.
TEST_F(ConvertTest, ColourProfilesAreConvertedToSrgb) {
  QImage picture(8, 8, QImage::Format_RGB32);
  picture.fill(qRgb(40, 200, 60));
  picture.setColorSpace(QColorSpace(QColorSpace::DisplayP3));
  const QString input = Png(QStringLiteral("p3.png"), picture);
  const QColor expected =
      QColorSpace(QColorSpace::DisplayP3).transformationToColorSpace(QColorSpace::SRgb).map(QColor(40, 200, 60));
  const QImage sized = SizePicture(input, {QSize(8, 8), Fit::kStretch, Qt::black, Dither::kNone}, SystemFiles());
  const QRgb p = sized.pixel(4, 4);
  EXPECT_NEAR(qRed(p), expected.red(), 1);
  EXPECT_NEAR(qGreen(p), expected.green(), 1);
  EXPECT_NEAR(qBlue(p), expected.blue(), 1);
  EXPECT_GT(std::abs(qGreen(p) - 200) + std::abs(qRed(p) - 40), 8) << "the profile was ignored";
}

// A HEIC whose colour box names Display P3's primaries (as phones write
// them) is shown in sRGB too; one that names sRGB's own keeps its values.
TEST_F(ConvertTest, AHeicsNclxPrimariesAreConvertedToSrgb) {
  const QColor p3 =
      QColorSpace(QColorSpace::DisplayP3).transformationToColorSpace(QColorSpace::SRgb).map(QColor(40, 200, 60));
  const struct {
    const char* name;
    int primaries;  // H.273
    QColor expected;
  } cases[] = {
      {"Display P3", 12, p3},
      {"BT.709, sRGB's", 1, QColor(40, 200, 60)},
  };
  ASSERT_GT(std::abs(p3.green() - 200) + std::abs(p3.red() - 40), 12) << "the two cases must differ";
  for (const auto& c : cases) {
    QByteArray heic;
    try {
      heic = testing::EncodedHeifOfColour(testing::HeifCodec::kHevc, 64, 64, 0x28C83C, c.primaries);
    } catch (const std::runtime_error& e) {
      FAIL() << e.what() << ": install libheif1's encoders (x265, aom)";
    }
    const QString input = File(QStringLiteral("picture.heic"));
    WriteBytes(input, heic);
    const QImage sized = SizePicture(input, {QSize(8, 8), Fit::kStretch, Qt::black, Dither::kNone}, SystemFiles());
    const QRgb p = sized.pixel(4, 4);
    EXPECT_NEAR(qRed(p), c.expected.red(), 3) << c.name;
    EXPECT_NEAR(qGreen(p), c.expected.green(), 3) << c.name;
    EXPECT_NEAR(qBlue(p), c.expected.blue(), 3) << c.name;
  }
}

TEST_F(ConvertTest, EveryOutputPixelIsADeviceColour) {
  const QString photo = QStringLiteral(BOOTPANE_PHOTOS_DIR "/chelsea.png");
  const QString gradient = Png(QStringLiteral("gradient.png"), MakeImage(300, 200, [](int x, int y) {
                                 return MakeColor(std::uint8_t(x * 255 / 299), std::uint8_t(y * 255 / 199),
                                                  std::uint8_t((x + y) * 255 / 498));
                               }));
  for (const QString& input : {photo, gradient}) {
    for (Dither dither : {Dither::kNone, Dither::kOrdered, Dither::kDiffusion}) {
      const ConvertOptions options{QSize(160, 96), Fit::kCover, Qt::black, dither};
      WorkingImage out;
      ConvertPicture(input, options, SystemFiles(), out);
      const QImage sized = SizePicture(input, options, SystemFiles());
      for (int y = 0; y < out.Height(); ++y) {
        for (int x = 0; x < out.Width(); ++x) {
          const ColorValue c = out.Pixel(x, y);
          ASSERT_EQ(Device(c), c) << input.toStdString() << " dither " << int(dither) << " at " << x << "," << y;
          // Without dithering the pixel packs to the very word the sized
          // picture would.
          if (dither == Dither::kNone) {
            ASSERT_EQ(ColorToRgb565(c), ColorToRgb565(ColorFromRgb32(sized.pixel(x, y))));
          }
        }
      }
    }
  }
}

// A smooth gradient in all three channels, blurred: truncation leaves its
// bias, dithering must take most of it away.
TEST_F(ConvertTest, DitheringMeetsItsGoalOnAGradient) {
  const QString input = Png(QStringLiteral("sky.png"), MakeImage(400, 240, [](int x, int y) {
                              return MakeColor(std::uint8_t(20 + x * 200 / 399), std::uint8_t(60 + y * 150 / 239),
                                               std::uint8_t(250 - x * 120 / 399 - y * 60 / 239));
                            }));
  const ConvertOptions options{QSize(400, 240), Fit::kStretch, Qt::black, Dither::kNone};
  const QImage sized = SizePicture(input, options, SystemFiles());
  EXPECT_EQ(BlurredMeanError(ViewOf(sized), ViewOf(sized)), 0.0);
  auto errorWith = [&](Dither dither) {
    WorkingImage out;
    ToDeviceColours(sized, dither, out);
    return BlurredMeanError(ViewOf(sized), out.picture().view());
  };
  const double truncation = errorWith(Dither::kNone);
  const double ordered = errorWith(Dither::kOrdered);
  const double diffusion = errorWith(Dither::kDiffusion);
  // Truncation drops 3.5, 1.5 and 3.5 levels on average on such a gradient.
  EXPECT_NEAR(truncation, 2.83, 0.3);
  EXPECT_LE(ordered, truncation / 4) << "ordered " << ordered << ", truncation " << truncation;
  EXPECT_LE(diffusion, truncation / 8) << "diffusion " << diffusion << ", truncation " << truncation;
}

// On a flat colour each dither must average to the colour itself: ordered
// exactly over every 8 x 8 tile, diffusion over the picture.
TEST(DeviceColours, DitheringKeepsTheMeanOfAFlatColour) {
  const ColorValue colours[] = {MakeColor(100, 101, 102), MakeColor(3, 1, 6), MakeColor(200, 130, 77),
                                MakeColor(247, 251, 0)};
  for (const ColorValue colour : colours) {
    const QImage flat = MakeImage(64, 48, [&](int, int) { return colour; });
    WorkingImage ordered, diffused;
    ToDeviceColours(flat, Dither::kOrdered, ordered);
    ToDeviceColours(flat, Dither::kDiffusion, diffused);
    for (int ch = 0; ch < 3; ++ch) {
      for (int ty = 0; ty < 48; ty += 8) {
        for (int tx = 0; tx < 64; tx += 8) {
          int sum = 0;
          for (int y = ty; y < ty + 8; ++y) {
            for (int x = tx; x < tx + 8; ++x) sum += Channel(ordered.Pixel(x, y), ch);
          }
          ASSERT_EQ(sum, 64 * Channel(colour, ch))
              << "colour " << std::hex << colour << " channel " << ch << " tile " << std::dec << tx << "," << ty;
        }
      }
      double sum = 0;
      for (int y = 0; y < 48; ++y) {
        for (int x = 0; x < 64; ++x) sum += Channel(diffused.Pixel(x, y), ch);
      }
      EXPECT_NEAR(sum / (64 * 48), Channel(colour, ch), 0.1) << "colour " << std::hex << colour << " channel " << ch;
    }
  }
}

TEST_F(ConvertTest, SizeOfAContainerEntry) {
  ContainerBytes bytes;
  bytes.Header().Image(0, 6, 4).Absent(1).Image(2, 3, 5);
  for (int i = 3; i < 8; ++i) bytes.Absent(i);
  const QString container = File(QStringLiteral("StartUpRes.dll"));
  WriteBytes(container, bytes.bytes);
  ContainerBytes shortOne;
  shortOne.Header().Image(0, 2, 2);
  const QString shortContainer = File(QStringLiteral("short.dll"));
  WriteBytes(shortContainer, shortOne.bytes);

  EXPECT_EQ(SizeLike(container), QSize(6, 4));
  EXPECT_EQ(SizeLike(container + ":1"), QSize(6, 4));
  EXPECT_EQ(SizeLike(container + ":3"), QSize(3, 5));
  EXPECT_EQ(SizeOfEntry(container, 3, SystemFiles()), QSize(3, 5));

  struct Case {
    QString argument;  // CONTAINER[:SLOT] as given
    std::string error;
  };
  const std::string path = container.toStdString();
  // clang-format off
  const Case cases[] = {
      {container + ":2", path + ": slot 2: the entry holds no picture"},
      {container + ":9", "slot 9: slots are numbered 1 to 8"},
      {container + ":0", "slot 0: slots are numbered 1 to 8"},
      {shortContainer + ":4", shortContainer.toStdString() + ": slot 4: the file holds only 1 entry"},
      {File(QStringLiteral("missing.dll")),
       File(QStringLiteral("missing.dll")).toStdString() + ": File not found (No such file or directory)"},
  };
  // clang-format on
  for (const Case& c : cases) {
    EXPECT_EQ(ErrorOf([&] { SizeLike(c.argument); }), c.error) << c.argument.toStdString();
  }

  // The size taken from an entry makes a picture that fits it exactly.
  WorkingImage out;
  ConvertPicture(BandsPng(40, 20), {SizeLike(container + ":3"), Fit::kCover, Qt::black, Dither::kNone}, SystemFiles(),
                 out);
  EXPECT_EQ(QSize(out.Width(), out.Height()), QSize(3, 5));
}

TEST_F(ConvertTest, UnreadableInputNamesTheFileAndTheReason) {
  const QString text = File(QStringLiteral("notes.png"));
  WriteBytes(text, QByteArray("these are not pixels\n"));
  const QString empty = File(QStringLiteral("empty.jpg"));
  WriteBytes(empty, QByteArray());
  const QString missing = File(QStringLiteral("missing.png"));
  const ConvertOptions options{QSize(10, 10), Fit::kCover, Qt::black, Dither::kNone};
  for (const QString& input : {text, empty, missing}) {
    WorkingImage out;
    const std::string error = ErrorOf([&] { ConvertPicture(input, options, SystemFiles(), out); });
    const std::string prefix = input.toStdString() + ": ";
    EXPECT_EQ(error.substr(0, prefix.size()), prefix) << error;
    EXPECT_GT(error.size(), prefix.size() + 5) << error;
  }
  WorkingImage out;
  EXPECT_EQ(ErrorOf([&] { ConvertPicture(missing, options, SystemFiles(), out); }),
            missing.toStdString() + ": File not found (No such file or directory)");
  // A FIFO is refused at once, not waited on for a writer that never comes.
  const QString fifo = File(QStringLiteral("photo.jpg"));
  ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  EXPECT_EQ(ErrorOf([&] { ConvertPicture(fifo, options, SystemFiles(), out); }),
            fifo.toStdString() + ": File access denied (Operation not permitted)");
}

// A picture the decoder could not read whole is an error that names the
// damage, never a picture with grey where the data stopped. What a decoder
// says of a picture it did read whole (bytes skipped before a marker, a
// text chunk with a wrong CRC) is no error: the picture is converted.
TEST_F(ConvertTest, ADamagedPictureIsAnErrorAndAHarmlessWarningIsNot) {
  const QImage bands = MakeImage(64, 48, [](int x, int y) { return Bands(x, y, 64, 48); });
  const QByteArray jpeg = Encoded(bands, "jpeg"), png = Encoded(bands, "png"), webp = Encoded(bands, "webp"),
                   bmp = Encoded(bands, "bmp");
  // The last byte of the pixel chunk's CRC, after its length, type and data.
  QByteArray badCrc = png;
  const qsizetype idat = png.indexOf("IDAT");
  const qsizetype crcEnd = idat + 4 + qsizetype(qFromBigEndian<quint32>(png.constData() + idat - 4)) + 3;
  badCrc[crcEnd] = char(badCrc[crcEnd] ^ 0x01);
  const qsizetype scan = JpegMarker(jpeg, '\xDA'), end = JpegMarker(jpeg, '\xD9');
  // Thirty-two 1 bits (each 0xFF stuffed with its 0x00) inside the scan: no
  // Huffman code is longer than 16 bits.
  QByteArray badHuffman = jpeg;
  badHuffman.replace(scan + 24, 8, QByteArray("\xFF\x00\xFF\x00\xFF\x00\xFF\x00", 8));
  struct Case {
    const char* name;
    QByteArray bytes;
    const char* error;  // after the path; nullptr: converted as the whole picture is
  };
  // clang-format off
  const Case cases[] = {
      {"a JPEG cut short", jpeg.left((scan + end) / 2), "the picture is damaged (premature end of data segment)"},
      {"a JPEG cut before its scan", jpeg.left(scan),
       "the picture is damaged (invalid JPEG file structure: missing SOS marker)"},
      {"a JPEG with a bad Huffman code", badHuffman, "the picture is damaged (bad Huffman code)"},
      {"a PNG whose pixels fail their CRC", badCrc, "the picture is damaged (IDAT: CRC error)"},
      {"a PNG cut short", png.left(png.size() / 2), "the picture is damaged (premature end of data)"},
      {"a WebP cut short", webp.left(webp.size() / 2), "the picture is damaged, or a kind of WEBP Qt does not read"},
      {"a BMP cut short", bmp.left(bmp.size() - 30), "the picture is damaged (premature end of data)"},
      {"a GIF cut in its pixels", kRedGif.left(30), "the picture is damaged, or a kind of GIF Qt does not read"},
      {"a JPEG with bytes before its scan", jpeg.left(scan) + QByteArray("\1\2\3") + jpeg.mid(scan), nullptr},
      {"a PNG with a text chunk that fails its CRC",
       PngWithChunk(png, PngChunk("tEXt", QByteArray("Comment\0made by hand", 20), 1)), nullptr},
  };
  // clang-format on
  const ConvertOptions options{QSize(32, 24), Fit::kStretch, Qt::black, Dither::kNone};
  for (const Case& c : cases) {
    const QString input = File(QStringLiteral("picture"));
    WriteBytes(input, c.bytes);
    WorkingImage out;
    const std::string error = ErrorOf([&] { ConvertPicture(input, options, SystemFiles(), out); });
    if (c.error) {
      EXPECT_EQ(error, input.toStdString() + ": " + c.error) << c.name;
      continue;
    }
    ASSERT_EQ(error, "no error") << c.name;
    const QString whole = File(QStringLiteral("whole"));
    WriteBytes(whole, QByteArray(c.bytes).startsWith("\x89PNG") ? png : jpeg);
    WorkingImage expected;
    ConvertPicture(whole, options, SystemFiles(), expected);
    for (int y = 0; y < 24; ++y) {
      for (int x = 0; x < 32; ++x)
        ASSERT_EQ(out.Pixel(x, y), expected.Pixel(x, y)) << c.name << " at " << x << "," << y;
    }
  }
}

// A size the picture limit refuses, from the file's own header, is refused
// before a pixel is decoded, with the limit's text: a 16 x 16 JPEG and PNG,
// each claiming far more.
TEST_F(ConvertTest, ADeclaredSizeBeyondTheLimitIsRefusedBeforeDecoding) {
  QImage small(16, 16, QImage::Format_RGB32);
  small.fill(qRgb(200, 100, 50));
  const QByteArray progressive = ProgressiveJpegClaiming(20000);
  QByteArray header("\0\0\x27\x10\0\0\x27\x10\x08\x02\0\0\0", 13);  // 10000 x 10000, 8-bit RGB
  const QByteArray png = Encoded(small, "png");
  const QByteArray claimingPng = png.left(8) + PngChunk("IHDR", header) + png.mid(33);
  struct Case {
    const char* name;
    QByteArray bytes;
    const char* size;
  };
  const Case cases[] = {
      {"progressive JPEG", progressive, "20000 x 20000"},
      {"PNG", claimingPng, "10000 x 10000"},
  };
  for (const Case& c : cases) {
    const QString input = File(QStringLiteral("claims"));
    WriteBytes(input, c.bytes);
    WorkingImage out;
    EXPECT_EQ(ErrorOf([&] {
                ConvertPicture(input, {QSize(80, 48), Fit::kCover, Qt::black, Dither::kNone}, SystemFiles(), out);
              }),
              input.toStdString() + ": an image of " + c.size + " pixels cannot be held (at most 67108864 pixels)")
        << c.name;
  }
  // Within the limit, but past the side libpng reads: its own refusal, not
  // damage.
  QByteArray wide("\0\x0F\x42\x41\0\0\0\x01\x08\x02\0\0\0", 13);  // 1000001 x 1
  const QString input = File(QStringLiteral("wide"));
  WriteBytes(input, png.left(8) + PngChunk("IHDR", wide) + png.mid(33));
  WorkingImage out;
  EXPECT_EQ(ErrorOf([&] {
              ConvertPicture(input, {QSize(80, 48), Fit::kCover, Qt::black, Dither::kNone}, SystemFiles(), out);
            }),
            input.toStdString() + ": a PNG may be at most 1000000 pixels wide and high");
}

// A picture within the limit whose decoding alone would take the command
// past its memory bound is refused when the decoder would start: a PNG of
// 16 bits a channel claiming 6000 x 6000 (Qt decodes it at 8 bytes a pixel,
// 275 MiB) and a progressive JPEG without chroma subsampling claiming
// 8192 x 8192 (384 MiB of coefficients in libjpeg beside the picture).
TEST_F(ConvertTest, ADecodeBeyondTheMemoryBoundIsRefused) {
  QImage deep(1, 1, QImage::Format_RGBA64);
  deep.fill(QColor(10, 20, 30));
  const QByteArray png = Encoded(deep, "png");
  ASSERT_EQ(png[24], char(16)) << "Qt wrote no 16-bit PNG";
  QByteArray header = png.mid(16, 13);  // IHDR's data: width, height, depth, ...
  for (const int at : {0, 4}) qToBigEndian<quint32>(6000, header.data() + at);
  const QByteArray jpeg = ProgressiveJpegClaiming(8192, true);
  struct Case {
    const char* name;
    QByteArray bytes;
  };
  const Case cases[] = {
      {"PNG of 16 bits a channel", png.left(8) + PngChunk("IHDR", header) + png.mid(33)},
      {"progressive JPEG, 4:4:4", jpeg},
  };
  for (const Case& c : cases) {
    const QString input = File(QStringLiteral("deep"));
    WriteBytes(input, c.bytes);
    WorkingImage out;
    EXPECT_EQ(ErrorOf([&] {
                ConvertPicture(input, {QSize(80, 48), Fit::kCover, Qt::black, Dither::kNone}, SystemFiles(), out);
              }),
              input.toStdString() + ": the picture takes more memory to decode than convert allows (600 MiB)")
        << c.name;
  }
}

// The output's size is refused before the picture is even opened: the
// picture limit, and the widest row error diffusion may take within the
// memory bound.
TEST_F(ConvertTest, TheOutputsSizeIsCheckedBeforeThePictureIsRead) {
  const QString missing = File(QStringLiteral("missing.png"));
  struct Case {
    QSize size;
    Dither dither;
    std::string error;
  };
  // clang-format off
  const Case cases[] = {
      {QSize(67108863, 1), Dither::kDiffusion, "size 67108863 x 1: error diffusion takes at most 1048576 pixels in a row"},
      {QSize(1048577, 2), Dither::kDiffusion, "size 1048577 x 2: error diffusion takes at most 1048576 pixels in a row"},
      {QSize(67108864, 1), Dither::kNone,
       "size 67108864 x 1: an image of 67108864 x 1 pixels cannot be held (at most 67108863 pixels in a row)"},
      {QSize(1048576, 64), Dither::kDiffusion, missing.toStdString() + ": File not found (No such file or directory)"},
      {QSize(67108863, 1), Dither::kOrdered, missing.toStdString() + ": File not found (No such file or directory)"},
  };
  // clang-format on
  for (const Case& c : cases) {
    WorkingImage out;
    EXPECT_EQ(ErrorOf([&] {
                ConvertPicture(missing, {c.size, Fit::kStretch, Qt::black, c.dither}, SystemFiles(), out);
              }),
              c.error);
  }
}

// A picture turned a quarter by its EXIF orientation (5 to 8) is placed by
// its upright size: stored 256 x 128, upright 128 x 256, contained in 64 x 64
// it is 32 x 64 between bars left and right. Placed by its stored size it
// would be 64 x 32 between bars above and below.
TEST_F(ConvertTest, APictureTurnedAQuarterIsPlacedByItsUprightSize) {
  const QImage stored = MakeImage(256, 128, [](int, int) { return MakeColor(240, 160, 0); });
  const ColorValue navy = Device(MakeColor(0, 0, 128));
  for (int orientation = 5; orientation <= 8; ++orientation) {
    const QString input = File(QStringLiteral("quarter%1.jpg").arg(orientation));
    WriteBytes(input, JpegWithOrientation(stored, orientation));
    WorkingImage out;
    ConvertPicture(input, {QSize(64, 64), Fit::kContain, QColor("navy"), Dither::kNone}, SystemFiles(), out);
    for (const auto& [x, y] : {std::pair{4, 32}, std::pair{59, 32}}) {
      EXPECT_EQ(out.Pixel(x, y), navy) << "orientation " << orientation << ": no bar at " << x << "," << y;
    }
    for (const auto& [x, y] : {std::pair{32, 4}, std::pair{32, 59}, std::pair{20, 32}, std::pair{43, 32}}) {
      EXPECT_NE(out.Pixel(x, y), navy) << "orientation " << orientation << ": a bar at " << x << "," << y;
    }
  }
}

// The reduced JPEG decode is chosen by both sides: stripes four pixels wide,
// across the long side of a thin output, keep their black and white. Decoded
// at 1/8 for the short side alone, each output pixel would average two
// stripes to grey.
TEST_F(ConvertTest, AReducedJpegDecodeLeavesBothSidesTheirDetail) {
  struct Case {
    const char* name;
    QSize size;
    bool stripesDown;  // the stripes change along y
  };
  const Case cases[] = {{"tall and narrow", QSize(32, 256), true}, {"wide and low", QSize(256, 32), false}};
  for (const Case& c : cases) {
    const QImage stripes = MakeImage(
        256, 256, [&](int x, int y) { return ((c.stripesDown ? y : x) / 4) % 2 ? kWhiteColor : MakeColor(0, 0, 0); });
    const QString input = File(QStringLiteral("stripes.jpg"));
    WriteBytes(input, Encoded(stripes, "jpeg"));
    const QImage sized = SizePicture(input, {c.size, Fit::kStretch, Qt::black, Dither::kNone}, SystemFiles());
    for (int along = 1; along < 256; along += 4) {
      for (const int at : {along, along + 1}) {
        const QPoint p = c.stripesDown ? QPoint(16, at) : QPoint(at, 16);
        const int green = qGreen(sized.pixel(p));
        if ((at / 4) % 2) {
          ASSERT_GT(green, 192) << c.name << " at " << p.x() << "," << p.y();
        } else {
          ASSERT_LT(green, 64) << c.name << " at " << p.x() << "," << p.y();
        }
      }
    }
  }
}

// The picture is read through the file layer: a read the device refuses, in
// the header or among the pixels, is that failure, never a picture cut short.
TEST_F(ConvertTest, AReadRefusedPartWayIsTheDevicesError) {
  const QString input = BandsPng(400, 300);
  const qint64 size = QFileInfo(input).size();
  const ConvertOptions options{QSize(40, 30), Fit::kCover, Qt::black, Dither::kNone};
  for (const qint64 byte : {qint64(0), qint64(30), size / 2, size - 1}) {
    testing::FaultyFileSystem files(SystemFiles());
    files.FailReadsAt(QFileInfo(input).fileName().toStdString(), byte, EIO);
    WorkingImage out;
    EXPECT_EQ(ErrorOf([&] { ConvertPicture(input, options, files, out); }),
              input.toStdString() + ": I/O error 1117 (Input/output error)")
        << "byte " << byte << " of " << size;
  }
}

TEST(ConvertArguments, ValuesAndTheirErrors) {
  EXPECT_EQ(ParseSize("800x480"), QSize(800, 480));
  EXPECT_EQ(ParseSize(" 1X1 "), QSize(1, 1));
  EXPECT_EQ(ParseSize("67108863x1"), QSize(67108863, 1));
  EXPECT_EQ(ParseFit("cover"), Fit::kCover);
  EXPECT_EQ(ParseFit("Contain"), Fit::kContain);
  EXPECT_EQ(ParseFit("stretch"), Fit::kStretch);
  EXPECT_EQ(ParseDither("none"), Dither::kNone);
  EXPECT_EQ(ParseDither("ordered"), Dither::kOrdered);
  EXPECT_EQ(ParseDither("diffusion"), Dither::kDiffusion);
  EXPECT_EQ(ParseColour("navy"), QColor(0, 0, 128));
  EXPECT_EQ(ParseColour("#102030"), QColor(0x10, 0x20, 0x30));
  EXPECT_EQ(ParseColour("#fff"), QColor(255, 255, 255));

  struct Case {
    const char* name;
    std::function<void()> parse;
    const char* error;
  };
  // clang-format off
  const Case cases[] = {
      {"no height", [] { ParseSize("800"); }, "size \"800\": expected WIDTHxHEIGHT, such as 800x480"},
      {"a star", [] { ParseSize("800*480"); }, "size \"800*480\": expected WIDTHxHEIGHT, such as 800x480"},
      {"negative", [] { ParseSize("-8x4"); }, "size \"-8x4\": expected WIDTHxHEIGHT, such as 800x480"},
      {"zero", [] { ParseSize("0x480"); }, "size 0 x 480: each side must be at least 1"},
      {"too many pixels", [] { ParseSize("100000x100000"); },
       "size 100000 x 100000: an image of 100000 x 100000 pixels cannot be held (at most 67108864 pixels)"},
      {"a row too wide, though its pixels would fit", [] { ParseSize("67108864x1"); },
       "size 67108864 x 1: an image of 67108864 x 1 pixels cannot be held (at most 67108863 pixels in a row)"},
      {"fit", [] { ParseFit("fill"); }, "fit \"fill\": expected cover, contain or stretch"},
      {"dither", [] { ParseDither("random"); }, "dither \"random\": expected none, ordered or diffusion"},
      {"colour", [] { ParseColour("blurple"); },
       "colour \"blurple\": expected a colour name such as black or navy, or #rrggbb"},
      {"short hex", [] { ParseColour("#12"); },
       "colour \"#12\": expected a colour name such as black or navy, or #rrggbb"},
  };
  // clang-format on
  for (const Case& c : cases) EXPECT_EQ(ErrorOf(c.parse), c.error) << c.name;
}

}  // namespace
}  // namespace bootpane
