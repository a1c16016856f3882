// Arbitrary bytes as a HEIC or AVIF photo, read as `convert` reads one: the
// file's boxes walked for every size the decode allocates for, each held to
// the picture limit, then libheif's parse and decode. libheif and its codecs
// are not instrumented, so the coverage that steers the mutations is the
// walk's and the reader's; their allocations go through the sanitizer's
// allocator all the same, so a file that makes libheif take memory without
// bound (a grid far larger than it declares) is a finding.
//
// A failure must be one of the program's errors, and a picture read must be
// of a size the program holds, with every row there.
#include <sanitizer/common_interface_defs.h>
#include <unistd.h>

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QString>
#include <QtGlobal>
#include <cstdint>
#include <cstdlib>

#include "convert/heif_reader.h"
#include "core/error.h"
#include "core/image_limits.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
  if (const int fd = ::dup(STDERR_FILENO); fd >= 0)
    __sanitizer_set_report_fd(reinterpret_cast<void*>(std::intptr_t{fd}));
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
  QBuffer file(&bytes);
  file.open(QIODevice::ReadOnly);
  QImage picture;
  try {
    picture = bootpane::ReadHeif(file, QStringLiteral("picture.heic"));
  } catch (const bootpane::Error&) {
    return 0;
  }
  if (picture.isNull() || !bootpane::ImageSizeFits(picture.width(), picture.height())) std::abort();
  if (picture.constScanLine(picture.height() - 1) == nullptr) std::abort();
  return 0;
}
