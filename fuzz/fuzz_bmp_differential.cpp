// Arbitrary bytes read as a BMP file by the core reader and by Qt's reader
// as the program read slot files before it (tests/support/qt_bmp_oracle.h);
// they must agree: the same pixels at the same size, or the same refusal
// text (two refusals for size count alike whatever size they name). A
// refusal from one and pixels from the other differ. A difference aborts,
// with both outcomes printed, unless it is one of the departures made on
// purpose, both where Qt's reader reads memory it never set:
//
//   Where an RLE stream ends inside a run's colour byte (8 bits) or a
//   literal run's odd last byte (4 bits), Qt's reader paints with a byte it
//   never set, whatever its stack held; the core reader reads the missing
//   byte as 0. So every pixel where the two differ is one Qt's reader gives
//   as the core reader does when the file goes on with zeros (which, read
//   as RLE, fill the run and then only end lines).
//
//   An info header whose size is not 40, 64, 108 or 124 is read as a core
//   header; where its size is 108 or more, Qt's reader takes the V4 masks
//   from fields it never read, often those of the file it read before, and
//   at 32 bits an alpha mask of 0xff000000 there makes it refuse the file.
//   The core reader takes those masks as 0 and reads it.
#include <unistd.h>

#include <QFile>
#include <QString>
#include <QtGlobal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/bmp/bmp_format.h"
#include "core/container/little_endian.h"
#include "core/error.h"
#include "tests/support/bmp_outcome.h"

namespace {

using namespace bootpane;

// Qt's reader reads a QFile, so each input is written to one file per
// fuzzing process, removed at exit.
struct InputFile {
  InputFile() {
    const char* dir = std::getenv("TMPDIR");
    path = std::string(dir && *dir ? dir : "/tmp") + "/bootpane-differential-" + std::to_string(::getpid()) + ".bmp";
  }
  ~InputFile() { ::unlink(path.c_str()); }
  std::string path;
};

const QString& InputPath() {
  static const InputFile file;
  static const QString path = QString::fromStdString(file.path);
  return path;
}

void WriteInput(const std::vector<std::uint8_t>& bytes) {
  QFile file(InputPath());
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
      file.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size())) != qint64(bytes.size())) {
    std::perror("writing the fuzz input");
    std::abort();
  }
}

BmpOutcome QtOutcomeOf(const std::vector<std::uint8_t>& bytes) {
  WriteInput(bytes);
  return QtOutcome(InputPath());
}

bool IsRle(const std::vector<std::uint8_t>& bytes) {
  if (bytes.size() < bmp::kCompression + 4) return false;
  const std::int32_t compression = DecodeFixed32(bytes.data() + bmp::kCompression);
  return compression == std::int32_t(bmp::kRle8) || compression == std::int32_t(bmp::kRle4);
}

// The departure above: both read at one size, and where they differ Qt's
// reader, given the missing bytes as zeros, agrees with the core reader.
bool IsMissingRleByte(const std::vector<std::uint8_t>& bytes, const BmpOutcome& ours, const BmpOutcome& theirs) {
  if (!IsRle(bytes) || !ours.read() || !theirs.read() || ours.pixels.size() != theirs.pixels.size()) return false;
  constexpr std::size_t kLongestRun = 255 / 2 + 2;  // a literal run's bytes at 4 bits and its padding
  std::vector<std::uint8_t> padded = bytes;
  padded.resize(bytes.size() + kLongestRun, 0);
  const BmpOutcome zeros = QtOutcomeOf(padded);
  if (!zeros.read() || zeros.pixels.size() != ours.pixels.size()) return false;
  for (std::size_t i = 0; i < ours.pixels.size(); ++i) {
    if (ours.pixels[i] != theirs.pixels[i] && ours.pixels[i] != zeros.pixels[i]) return false;
  }
  return true;
}

// The second departure: a core header claiming 108 bytes or more, at 32
// bits, read by the core reader and refused by Qt's.
bool IsCoreHeaderWithStaleMasks(const std::vector<std::uint8_t>& bytes, const BmpOutcome& ours,
                                const BmpOutcome& theirs) {
  if (bytes.size() < bmp::kCoreBitCount + 2 || !ours.read() || theirs.refusal != texts::kBitmapNotValid) return false;
  const std::int32_t infoSize = DecodeFixed32(bytes.data() + bmp::kInfoSize);
  const bool readAsCore =
      infoSize != std::int32_t(bmp::kInfoHeaderSize) && infoSize != std::int32_t(bmp::kOs2InfoHeaderSize) &&
      infoSize != std::int32_t(bmp::kV4InfoHeaderSize) && infoSize != std::int32_t(bmp::kV5InfoHeaderSize);
  return readAsCore && infoSize >= std::int32_t(bmp::kV4InfoHeaderSize) &&
         DecodeFixed16(bytes.data() + bmp::kCoreBitCount) == 32;
}

}  // namespace

// Qt's warnings about damaged files would bury the fuzzer's own output.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::uint8_t> bytes(data, data + size);
  if (bytes.empty()) return 0;  // an empty slot file is no BMP; the caller gives it an empty picture
  const BmpOutcome ours = CoreOutcome(bytes);
  const BmpOutcome theirs = QtOutcomeOf(bytes);
  const std::string difference = OutcomeDifference(ours, theirs, /*sizeRefusalsAlike=*/true);
  if (difference.empty() || IsMissingRleByte(bytes, ours, theirs) || IsCoreHeaderWithStaleMasks(bytes, ours, theirs)) {
    return 0;
  }
  std::fprintf(stderr, "The readers differ: %s\n", difference.c_str());
  std::abort();
}
