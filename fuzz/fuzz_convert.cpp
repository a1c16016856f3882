// Arbitrary bytes as a picture for `convert`: read by Qt's decoders (every
// format it has a plugin for), its declared size checked against the
// picture limit, fitted, scaled and put into device colours, as
// `bootpane-cli convert` does.
//
// The first 8 bytes are the options, the rest the picture's file:
//   0  u16 le  the output's width - 1     4  u8  fit (% 3)
//   2  u16 le  the output's height - 1    5  u8  dither (% 3)
//                                         6  u8  the background's grey
//                                         7  u8  unused
// A failure must be one of the program's errors, and a picture made must be
// the size asked with every pixel a device colour. Anything else is a
// finding: a crash, a sanitizer report, or memory beyond -malloc_limit_mb or
// -rss_limit_mb. Qt's decoders are not instrumented, but their allocations
// go through the sanitizer's allocator like any other, so a picture that
// takes memory without bound (a bomb) is a finding all the same.
#include <sanitizer/common_interface_defs.h>
#include <unistd.h>

#include <QString>
#include <QtGlobal>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "convert/convert.h"
#include "core/error.h"
#include "core/files/memory_file_system.h"
#include "core/commands/working_image.h"

namespace {

using namespace bootpane;

constexpr std::size_t kOptionBytes = 8;

ConvertOptions OptionsOf(const std::uint8_t* b) {
  ConvertOptions options;
  options.size = QSize(1 + (b[0] | b[1] << 8), 1 + (b[2] | b[3] << 8));
  options.fit = Fit(b[4] % 3);
  options.dither = Dither(b[5] % 3);
  options.background = QColor(b[6], b[6], b[6]);
  return options;
}

// Left out of the coverage feedback: the loop is the same for every pixel.
__attribute__((no_sanitize("coverage"))) void CheckOutput(const WorkingImage& out, const ConvertOptions& options) {
  if (out.Width() != options.size.width() || out.Height() != options.size.height()) std::abort();
  for (int y = 0; y < out.Height(); ++y) {
    const std::uint32_t* row = out.ScanLine(y);
    for (int x = 0; x < out.Width(); ++x) {
      const ColorValue c = ColorFromRgb32(row[x]);
      if (Rgb565ToColor(ColorToRgb565(c)) != c) std::abort();
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Messages outside a read (none are expected) would bury the fuzzer's own.
  qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
  // convert holds standard error back while Qt reads a picture (the lines
  // libpng prints itself); a sanitizer's report of a fault in that moment
  // goes to the real one all the same.
  if (const int fd = ::dup(STDERR_FILENO); fd >= 0)
    __sanitizer_set_report_fd(reinterpret_cast<void*>(std::intptr_t{fd}));
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < kOptionBytes) return 0;
  const ConvertOptions options = OptionsOf(data);
  static MemoryFileSystem files;
  files.Put("picture", MemoryFileSystem::Bytes(data + kOptionBytes, data + size));
  WorkingImage out;
  try {
    ConvertPicture(QStringLiteral("picture"), options, files, out);
  } catch (const Error&) {
    return 0;
  }
  CheckOutput(out, options);
  return 0;
}
