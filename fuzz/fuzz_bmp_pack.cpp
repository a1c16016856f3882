// Arbitrary bytes as a slot's BMP file, loaded into the working image and
// converted pixel by pixel the way the pack converts them.
//
// A failure must be one of the program's errors; a crash, a sanitizer report,
// an allocation beyond -malloc_limit_mb or a picture beyond the working
// image's limit is a finding.
#include <unistd.h>

#include <QString>
#include <QtGlobal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/error.h"
#include "core/image_limits.h"
#include "system/linux/file_io.h"
#include "core/commands/working_image.h"

namespace {

using namespace bootpane;

// One file per fuzzing process, rewritten for each input and removed at exit.
struct InputFile {
  InputFile() {
    const char* dir = std::getenv("TMPDIR");
    path = std::string(dir && *dir ? dir : "/tmp") + "/bootpane-fuzz-" + std::to_string(::getpid()) + ".bmp";
  }
  ~InputFile() { ::unlink(path.c_str()); }
  std::string path;
};

const std::string& InputPath() {
  static const InputFile file;
  return file.path;
}

void WriteInput(const std::uint8_t* data, std::size_t size) {
  std::FILE* file = std::fopen(InputPath().c_str(), "wb");
  if (!file || std::fwrite(data, 1, size, file) != size || std::fclose(file) != 0) {
    std::perror(InputPath().c_str());
    std::abort();
  }
}

// Qt's warnings about damaged files ("Index out of bound") would bury the
// fuzzer's own output; they are not findings.
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
  return 0;
}

namespace {

// As the pack does: every pixel as the colour the image reports, to a word,
// from the rows. Left out of the coverage feedback: a picture at the limit
// has 2^26 pixels, and the loop is the same for each.
__attribute__((no_sanitize("coverage"))) std::uint32_t ConvertAll(const WorkingImage& image) {
  std::uint32_t sum = 0;
  for (int y = 0; y < image.Height(); ++y) {
    const std::uint32_t* row = image.ScanLine(y);
    for (int x = 0; x < image.Width(); ++x) sum += ColorToRgb565(ColorFromRgb32(row[x]));
  }
  return sum;
}

// The per-pixel getter reports what the rows hold; first and last row.
void CheckGetter(const WorkingImage& image) {
  for (const int y : {0, image.Height() - 1}) {
    const std::uint32_t* row = image.ScanLine(y);
    for (int x = 0; x < image.Width(); ++x) {
      if (ColorFromRgb32(row[x]) != image.Pixel(x, y)) std::abort();
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  WriteInput(data, size);
  static LinuxFileSystem files;
  WorkingImage image;
  try {
    image.LoadFromFile(InputPath(), files);
  } catch (const Error&) {
    return 0;
  }
  if (!ImageSizeFits(image.Width(), image.Height())) std::abort();
  if (image.picture().empty() != (image.Width() == 0 || image.Height() == 0)) std::abort();
  if (image.picture().empty()) return 0;
  CheckGetter(image);
  static volatile std::uint32_t words;  // keeps the conversion from being optimised away
  words = words + ConvertAll(image);
  return 0;
}
