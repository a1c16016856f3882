// How much memory `convert` takes for pictures made to cost the most.
//
//   bootpane_convert_memory BOUND_MIB
//
// Converts, through the real ConvertPicture, pictures whose shape or header
// is hostile: thin pictures covering a screen both ways (a cover that scaled
// the whole picture first took gigabytes for 2000 x 1), a small progressive
// JPEG that declares 20000 x 20000, one without chroma subsampling that
// declares 8192 x 8192 (its coefficients alone would take 384 MiB), a PNG of
// 2^25 + 1 pixels (past Qt's own reader limit), one of 16 bits a channel
// and 2^25 pixels (decoded at 8 bytes a pixel), pictures and outputs at the
// picture limit, and the widest rows each dither accepts; HEIC and AVIF
// files whose grid is far larger than they declare (libheif decodes at the
// grid's size), whose declared size or alpha plane passes the limit, a grid
// at the limit and pictures of 40000 x 1 (wider than libheif's own bound on
// a side); and the dither preview at and beyond the sizes it is made of.
// Each runs in a child process of its own under an
// address-space limit (RLIMIT_AS: what it had at the start and 1 GiB more, so
// that a bomb fails quickly instead of taking the machine), and its peak
// resident memory (ru_maxrss) is reported; the program fails when any case
// ends otherwise than expected or exceeds BOUND_MIB. The bound: at most two
// pictures at the limit (256 MiB each: the decoded one and the output, or for
// error diffusion the sized one and the output) and buffers.
#include <sys/resource.h>
#include <unistd.h>

#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "convert/convert.h"
#include "core/error.h"
#include "core/image_limits.h"
#include "core/commands/working_image.h"
#include "core/sheets/dither_preview.h"
#include "qt/picture_image.h"
#include "system/linux/picture_memory.h"
#include "tests/support/child_process.h"
#include "tests/support/picture_fixtures.h"
#include "tests/heif_fixtures.h"
#include "tests/support/test_files.h"

namespace {

using namespace bootpane;

struct Case {
  const char* name;
  const char* input;  // a file of the fixture folder
  ConvertOptions options;
  const char* expect;    // "done" or the error's text after the input's path
  bool preview = false;  // the dither preview made of the sized picture, as `convert --preview` makes it
};

constexpr int kLimit = int(kMaxImagePixels);
constexpr int kSide = 8192;  // 8192 x 8192 = 2^26 pixels, the limit

// clang-format off
const Case kCases[] = {
    {"2000 x 1 PNG, cover 800 x 480", "2000x1.png", {QSize(800, 480), Fit::kCover}, "done"},
    {"20000 x 1 PNG, cover 800 x 480", "20000x1.png", {QSize(800, 480), Fit::kCover}, "done"},
    {"1 x 20000 PNG, cover 800 x 480", "1x20000.png", {QSize(800, 480), Fit::kCover}, "done"},
    {"1 x 20000 PNG, cover 2^20 x 1", "1x20000.png", {QSize(1 << 20, 1), Fit::kCover}, "done"},
    {"progressive JPEG declaring 20000 x 20000", "20000x20000.jpg", {QSize(800, 480), Fit::kCover},
     "an image of 20000 x 20000 pixels cannot be held (at most 67108864 pixels)"},
    {"PNG of 2^25 + 1 pixels, contain 800 x 480", "8283x4051.png", {QSize(800, 480), Fit::kContain}, "done"},
    {"PNG at the limit, stretch to the limit", "8192x8192.png", {QSize(kSide, kSide), Fit::kStretch}, "done"},
    {"16-bit PNG of 2^25 pixels, stretch to the limit", "8192x4096-16.png", {QSize(kSide, kSide), Fit::kStretch},
     "done"},
    {"progressive 4:4:4 JPEG claiming 8192 x 8192", "8192x8192-444.jpg",
     {QSize(kSide, kSide), Fit::kStretch}, "the picture takes more memory to decode than convert allows (600 MiB)"},
    {"the widest row, no dither", "1x1.png", {QSize(kLimit - 1, 1), Fit::kStretch}, "done"},
    {"the widest row, ordered", "1x1.png",
     {QSize(kLimit - 1, 1), Fit::kStretch, Qt::black, Dither::kOrdered}, "done"},
    {"the widest row diffusion takes, at the limit", "1x1.png",
     {QSize(1 << 20, kLimit >> 20), Fit::kStretch, Qt::black, Dither::kDiffusion}, "done"},
    {"HEIC declaring 64 x 48, a grid of 12000 x 12000", "grid12000.heic", {QSize(800, 480), Fit::kCover},
     "an image of 12000 x 12000 pixels cannot be held (at most 67108864 pixels)"},
    {"AVIF declaring 64 x 48, a grid of 32767 x 32767", "grid32767.avif", {QSize(800, 480), Fit::kCover},
     "an image of 32767 x 32767 pixels cannot be held (at most 67108864 pixels)"},
    {"HEIC grid at the limit, stretch to the limit", "grid8192.heic", {QSize(kSide, kSide), Fit::kStretch}, "done"},
    {"HEIC declaring 100000 x 100000", "ispe100000.heic", {QSize(800, 480), Fit::kCover},
     "an image of 100000 x 100000 pixels cannot be held (at most 67108864 pixels)"},
    {"HEIC whose alpha declares 12000 x 12000", "alpha12000.heic", {QSize(800, 480), Fit::kCover},
     "an image of 12000 x 12000 pixels cannot be held (at most 67108864 pixels)"},
    {"HEIC grid of 40000 x 1, cover 800 x 480", "40000x1.heic", {QSize(800, 480), Fit::kCover}, "done"},
    {"AVIF of 40000 x 1, cover 800 x 480", "40000x1.avif", {QSize(800, 480), Fit::kCover}, "done"},
    {"preview of the widest row", "1x1.png", {QSize(kLimit - 1, 1), Fit::kStretch},
     "size 67108863 x 1: the dither preview is made of at most 1048576 pixels in a row", true},
    {"preview at the picture limit", "1x1.png", {QSize(kSide, kSide), Fit::kStretch},
     "size 8192 x 8192: the dither preview is made of at most 16777216 pixels", true},
    {"preview at its own limit", "1x1.png", {QSize(4096, 4096), Fit::kStretch}, "done", true},
    {"preview of its widest row", "1x1.png", {QSize(1 << 20, 1), Fit::kStretch}, "done", true},
};
// clang-format on

void WritePng(const QString& path, QSize size, QImage::Format format = QImage::Format_RGB32) {
  QImage image(size, format);
  if (image.isNull()) throw std::runtime_error("no memory for the test picture");
  image.fill(qRgb(40, 120, 200));
  if (!image.save(path, "PNG")) throw std::runtime_error("cannot write " + path.toStdString());
}

// The child's address space when it starts, in bytes.
rlim_t AddressSpaceNow() {
  std::ifstream statm("/proc/self/statm");
  unsigned long pages = 0;
  statm >> pages;
  return rlim_t(pages) * rlim_t(::sysconf(_SC_PAGESIZE));
}

// In the child: the conversion, and how it ended.
QByteArray ConvertOne(const QString& folder, const Case& c) {
  const rlimit limit{AddressSpaceNow() + (rlim_t(1) << 30), RLIM_INFINITY};
  if (::setrlimit(RLIMIT_AS, &limit) != 0) return "cannot limit the address space";
  const QString input = folder + "/" + c.input;
  WorkingImage image(SystemPictureMemory());
  SizedPictureHook preview;
  if (c.preview) {
    preview = [](const QImage& sized) {
      const QImage rgb = sized.convertToFormat(QImage::Format_RGB32);
      if (rgb.isNull()) throw Error("no memory for the preview's picture");
      MakeDitherPreview(ViewOf(rgb), SystemPictureMemory());
    };
  }
  try {
    ConvertPicture(input, c.options, testing::SystemFiles(), image, preview);
    if (image.Width() != c.options.size.width() || image.Height() != c.options.size.height()) return "wrong size";
    return "done";
  } catch (const std::exception& e) {
    const std::string text = e.what(), prefix = input.toStdString() + ": ";
    return QByteArray::fromStdString(text.rfind(prefix, 0) == 0 ? text.substr(prefix.size()) : text);
  }
}

// The HEIC and AVIF files of the cases: small tiles coded by libheif, and
// the grids around them written box by box.
void WriteHeifFixtures(const QTemporaryDir& dir) {
  using testing::HeifCodec;
  const QByteArray heicTile = testing::EncodedHeif(HeifCodec::kHevc, 64, 48);
  const QByteArray avifTile = testing::EncodedHeif(HeifCodec::kAv1, 64, 48);
  // HEVC codes no row of 40000: ten tiles of 4000 x 8, the grid cut to one row.
  const QByteArray heicStrip = testing::EncodedHeif(HeifCodec::kHevc, 4000, 8);
  const struct {
    const char* name;
    QByteArray bytes;
  } files[] = {
      {"grid12000.heic", testing::HeifGrid(heicTile, HeifCodec::kHevc, {64, 48, 12000, 12000})},
      {"grid32767.avif", testing::HeifGrid(avifTile, HeifCodec::kAv1, {64, 48, 32767, 32767})},
      {"grid8192.heic", testing::HeifGrid(heicTile, HeifCodec::kHevc, {kSide, kSide, kSide, kSide})},
      {"ispe100000.heic", testing::WithDeclaredSize(heicTile, 0, 100000, 100000)},
      // The second ispe is the alpha item's.
      {"alpha12000.heic",
       testing::WithDeclaredSize(testing::EncodedHeif(HeifCodec::kHevc, 64, 48, true), 1, 12000, 12000)},
      {"40000x1.heic", testing::HeifGrid(heicStrip, HeifCodec::kHevc, {40000, 1, 40000, 1, 10, 1})},
      {"40000x1.avif", testing::EncodedHeif(HeifCodec::kAv1, 40000, 1)},
  };
  for (const auto& file : files) testing::WriteBytes(dir.filePath(QString::fromLatin1(file.name)), file.bytes);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s BOUND_MIB\n", argv[0]);
    return 2;
  }
  const long boundMiB = std::atol(argv[1]);
  // The fixtures are written here, their pixels freed again before any
  // child starts: a child's memory is its own conversion's.
  QTemporaryDir dir;
  try {
    for (const QSize size :
         {QSize(2000, 1), QSize(20000, 1), QSize(1, 20000), QSize(8283, 4051), QSize(kSide, kSide), QSize(1, 1)}) {
      WritePng(dir.filePath(QStringLiteral("%1x%2.png").arg(size.width()).arg(size.height())), size);
    }
    WritePng(dir.filePath(QStringLiteral("8192x4096-16.png")), QSize(kSide, kSide / 2), QImage::Format_RGBX64);
    testing::WriteBytes(dir.filePath(QStringLiteral("20000x20000.jpg")), testing::ProgressiveJpegClaiming(20000));
    testing::WriteBytes(dir.filePath(QStringLiteral("8192x8192-444.jpg")),
                        testing::ProgressiveJpegClaiming(kSide, true));
    WriteHeifFixtures(dir);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  bool ok = true;
  std::printf("%-50s %8s  %s\n", "picture and output", "peak MiB", "outcome");
  for (const Case& c : kCases) {
    const testing::ChildRun run = testing::RunInChild([&] { return ConvertOne(dir.path(), c); });
    const std::string outcome = run.output.toStdString();
    const long peakMiB = run.usage.ru_maxrss / 1024;  // ru_maxrss is in KiB
    const bool expected = run.failed.isEmpty() && outcome == c.expect;
    const bool within = peakMiB <= boundMiB;
    std::printf("%-50s %8ld  %s%s%s\n", c.name, peakMiB, outcome.c_str(),
                expected ? "" : "  <- expected: ", expected ? "" : c.expect);
    if (!within) std::printf("%-50s over the bound of %ld MiB\n", "", boundMiB);
    ok = ok && expected && within;
  }
  std::printf("bound: %ld MiB for each\n", boundMiB);
  return ok ? 0 : 1;
}
