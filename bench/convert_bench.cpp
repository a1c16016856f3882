// Pictures to device colours: the speed of the whole job beside ImageMagick's,
// and how much of truncation's error each dither takes away.
//
// convert/jpeg_4000x3000_to_800x480/DITHER
//   A 4000 x 3000 JPEG (a corpus photo enlarged, with grain so it decodes like
//   a camera's) read, cropped to 800 x 480 and written as a BMP, exactly as
//   the command does it. The photo carries an Adobe RGB profile, which ours
//   converts to sRGB and ImageMagick, not asked to, ignores. In the same
//   iterations ImageMagick does the same job:
//     convert IN -resize 800x480^ -gravity center -extent 800x480 BMP3:OUT
//   run as a process, and `bootpane-cli convert IN --size 800x480 -o OUT`,
//   run as a process too, so that both pay for starting a program. The row's
//   time is the job in this process. Counters: cli_ms and magick_ms, the two
//   programs' mean times; x_magick_cli, bootpane-cli's over ImageMagick's
//   (below 1: ours is faster); x_magick, this process's over ImageMagick's.
//   Without `convert` on the PATH the row says so and has no magick counters.
//
// dither/PICTURE
//   The error a 5 x 5 box blur leaves, against the sized picture, for each
//   dither (none_err, ordered_err, diffusion_err, in 8-bit levels) and
//   truncation's over each dither's (ordered_gain, goal at least 4;
//   diffusion_gain, goal at least 8). The row's time means nothing.
//
// The rows register themselves, so they run in the same program as the pack
// and unpack rows: `./dev bench '--benchmark_filter=convert|dither'`.

#include <benchmark/benchmark.h>

#include <QFileInfo>
#include <QImageWriter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <optional>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "core/error.h"
#include "qt/picture_image.h"
#include "convert/convert.h"
#include "system/linux/file_io.h"
#include "system/linux/picture_memory.h"
#include "core/pixels/dither_measure.h"
#include "core/commands/working_image.h"
#include "qt/paths.h"

namespace bootpane {
namespace {

constexpr QSize kCameraSize(4000, 3000);
constexpr QSize kDeviceSize(800, 480);

LinuxFileSystem& Files() {
  static LinuxFileSystem files;
  return files;
}

QString Photo(const char* name) { return QStringLiteral(BOOTPANE_PHOTOS_DIR "/") + QLatin1String(name); }

// The grain a camera's sensor leaves: without it the enlarged photo would be
// smoother than any real one, and its JPEG would decode faster.
QImage WithGrain(QImage image) {
  std::uint32_t state = 12345;
  for (int y = 0; y < image.height(); ++y) {
    auto* row = reinterpret_cast<std::uint32_t*>(image.scanLine(y));
    for (int x = 0; x < image.width(); ++x) {
      state = state * 1664525u + 1013904223u;
      const int grain = int(state >> 28) - 8;
      const auto shift = [&](int v) { return std::clamp(v + grain, 0, 255); };
      const QRgb p = row[x];
      row[x] = qRgb(shift(qRed(p)), shift(qGreen(p)), shift(qBlue(p)));
    }
  }
  return image;
}

void WriteCameraJpeg(const QString& path) {
  QImage photo(Photo("rocket.jpg"));
  if (photo.isNull()) throw std::runtime_error("cannot read the corpus photo rocket.jpg");
  photo = WithGrain(
      photo.convertToFormat(QImage::Format_RGB32).scaled(kCameraSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
  QImageWriter writer(path, "jpeg");
  writer.setQuality(90);
  if (!writer.write(photo)) throw std::runtime_error("cannot write " + path.toStdString());
}

double MillisecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

class CameraJpeg : public benchmark::Fixture {
 public:
  // Made once, at the first row's start, and kept for the others.
  void SetUp(const benchmark::State&) override {
    if (!dir) dir.emplace();
    input = dir->filePath(QStringLiteral("camera.jpg"));
    if (!QFileInfo::exists(input)) WriteCameraJpeg(input);
    magick = QStandardPaths::findExecutable(QStringLiteral("convert"));
  }

  // ImageMagick's time for the same job, in ms; throws if it fails.
  double RunImageMagick() const {
    return RunProgram(magick, {input, QStringLiteral("-resize"), QStringLiteral("800x480^"), QStringLiteral("-gravity"),
                               QStringLiteral("center"), QStringLiteral("-extent"), QStringLiteral("800x480"),
                               QStringLiteral("BMP3:") + dir->filePath(QStringLiteral("magick.bmp"))});
  }

  // bootpane-cli's time for the same job, in ms; throws if it fails.
  double RunBootpaneCli(const char* dither) const {
    return RunProgram(QStringLiteral(BOOTPANE_CLI_PATH),
                      {QStringLiteral("convert"), input, QStringLiteral("--size"), QStringLiteral("800x480"),
                       QStringLiteral("--dither"), QLatin1String(dither), QStringLiteral("-q"), QStringLiteral("-o"),
                       dir->filePath(QStringLiteral("cli.bmp"))});
  }

  static double RunProgram(const QString& program, const QStringList& arguments) {
    QProcess process;
    const auto start = std::chrono::steady_clock::now();
    process.start(program, arguments);
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
      throw std::runtime_error(program.toStdString() + " failed: " + process.readAllStandardError().toStdString());
    }
    return MillisecondsSince(start);
  }

  std::optional<QTemporaryDir> dir;
  QString input;
  QString magick;
};

BENCHMARK_DEFINE_F(CameraJpeg, Convert)(benchmark::State& state) {
  const ConvertOptions options{kDeviceSize, Fit::kCover, Qt::black, Dither(state.range(0))};
  const QString output = dir->filePath(QStringLiteral("ours.bmp"));
  const char* const ditherNames[] = {"none", "ordered", "diffusion"};
  double oursTotal = 0, cliTotal = 0, magickTotal = 0;
  LinuxFileSystem files;
  try {
    for (auto _ : state) {
      const auto start = std::chrono::steady_clock::now();
      WorkingImage image(SystemPictureMemory());
      ConvertPicture(input, options, Files(), image);
      image.SaveToFile(ToPath(output), files);
      const double ours = MillisecondsSince(start);
      state.SetIterationTime(ours / 1000);
      oursTotal += ours;
      cliTotal += RunBootpaneCli(ditherNames[state.range(0)]);
      if (!magick.isEmpty()) magickTotal += RunImageMagick();
    }
  } catch (const std::exception& e) {
    state.SkipWithError(e.what());
    return;
  }
  state.counters["cli_ms"] = cliTotal / double(state.iterations());
  if (magick.isEmpty()) {
    state.SetLabel("ImageMagick's convert is not on the PATH: not compared");
    return;
  }
  state.counters["magick_ms"] = magickTotal / double(state.iterations());
  state.counters["x_magick_cli"] = cliTotal / magickTotal;
  state.counters["x_magick"] = oursTotal / magickTotal;
}

void DitherErrors(benchmark::State& state, const QString& input, QSize size) {
  const QImage sized = SizePicture(input, {size, Fit::kCover, Qt::black, Dither::kNone}, Files());
  double errors[3] = {};
  for (auto _ : state) {
    for (Dither dither : {Dither::kNone, Dither::kOrdered, Dither::kDiffusion}) {
      WorkingImage out(SystemPictureMemory());
      ToDeviceColours(sized, dither, out);
      errors[int(dither)] = BlurredMeanError(ViewOf(sized), out.picture().view());
    }
  }
  state.counters["none_err"] = errors[0];
  state.counters["ordered_err"] = errors[1];
  state.counters["diffusion_err"] = errors[2];
  state.counters["ordered_gain"] = errors[0] / errors[1];
  state.counters["diffusion_gain"] = errors[0] / errors[2];
  const bool met = errors[1] * 4 <= errors[0] && errors[2] * 8 <= errors[0];
  state.SetLabel(met ? "goals met" : "GOAL MISSED");
}

// Smooth gradients, the pictures that band on the device: a sky, a dark
// ramp across the full width, and a soft round shadow.
QImage Gradient(const std::string& kind) {
  QImage image(kDeviceSize, QImage::Format_RGB32);
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      const double u = double(x) / (image.width() - 1), v = double(y) / (image.height() - 1);
      if (kind == "sky") {
        image.setPixel(x, y, qRgb(int(70 + 110 * v), int(130 + 90 * v), int(235 - 20 * u)));
      } else if (kind == "dark_ramp") {
        image.setPixel(x, y, qRgb(int(16 + 48 * u), int(16 + 48 * u), int(24 + 48 * u)));
      } else {
        const double d = std::hypot(u - 0.5, (v - 0.5) * 0.6) * 2;
        const int grey = int(250 - 90 * std::exp(-d * d * 4));
        image.setPixel(x, y, qRgb(grey, grey, grey));
      }
    }
  }
  return image;
}

void DitherOnGradient(benchmark::State& state, const char* kind) {
  const QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("gradient.png"));
  if (!Gradient(kind).save(path)) {
    state.SkipWithError("cannot write the gradient");
    return;
  }
  DitherErrors(state, path, kDeviceSize);
}

// The photos reduced to a device-like 400 x 240, so the sized picture is
// smooth the way a reduced photo is.
void DitherOnPhoto(benchmark::State& state, const char* name) { DitherErrors(state, Photo(name), QSize(400, 240)); }

// One row a picture, named after it: dither/sky, dither/astronaut.png, ...
const bool kDitherRowsRegistered = [] {
  const auto row = [](const std::string& name, auto measure, const char* picture) {
    benchmark::RegisterBenchmark(("dither/" + name).c_str(), measure, picture)
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
  };
  for (const char* gradient : {"sky", "dark_ramp", "soft_shadow"}) row(gradient, DitherOnGradient, gradient);
  for (const char* photo : {"astronaut.png", "chelsea.png", "coffee.png", "rocket.jpg"})
    row(photo, DitherOnPhoto, photo);
  return true;
}();

}  // namespace

BENCHMARK_REGISTER_F(CameraJpeg, Convert)
    ->Name("convert/jpeg_4000x3000_to_800x480")
    ->ArgName("dither")
    ->Arg(int(Dither::kNone))
    ->Arg(int(Dither::kOrdered))
    ->Arg(int(Dither::kDiffusion))
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

}  // namespace bootpane
