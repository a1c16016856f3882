// Arbitrary bytes as a StartUpRes.dll, read the way the unpack reads one: the
// file header, then up to eight entries, the words of each present one placed
// into the one working image by ReadEntryImage.
//
// A failure must be one of the program's errors. Anything else is a finding:
// a crash, a sanitizer report, an allocation beyond -malloc_limit_mb (a
// reader that trusts a hostile header), or a second reading that disagrees
// with the first. The second reading goes through a 7-byte buffer, so words
// straddle buffer ends and every refill path runs on every input.
#include <QCryptographicHash>
#include <QtGlobal>
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>

#include "container/container_reader.h"
#include "container/error.h"
#include "platform/working_image.h"
#include "slots/commands.h"

namespace {

using namespace bootpane;

// Everything the unpack would act on: each entry's header and picture, and
// the text it would show.
std::string ReadAsUnpackDoes(std::span<const std::uint8_t> bytes, std::size_t bufferSize) {
  MemorySource source(bytes);
  BufferedReader in(source, bufferSize);
  ContainerReader reader(in);
  WorkingImage image;
  QCryptographicHash digest(QCryptographicHash::Sha256);
  try {
    reader.ReadFileHeader();
    while (const std::optional<EntryHeader> entry = reader.NextEntry()) {
      const int index = reader.entriesRead() - 1;
      digest.addData(QByteArrayView(reinterpret_cast<const char*>(&*entry), sizeof *entry));
      if (!entry->HasImage()) continue;
      ReadEntryImage(reader, *entry, index, image);
      if (image.Width() != entry->width || image.Height() != entry->height) std::abort();
      // Words land in the top rows only, and there are at most size / 2 of
      // them: hashing those rows compares all that was read, without going
      // over the white rest of a picture a short header claims huge.
      const std::int64_t rowsReached = std::int64_t(bytes.size() / 2) / std::max(image.Width(), 1) + 1;
      for (int y = 0; y < std::min<std::int64_t>(image.Height(), rowsReached); ++y) {
        digest.addData(QByteArrayView(reinterpret_cast<const char*>(image.ScanLine(y)),
                                      qsizetype(image.Width()) * 4));
      }
    }
    return digest.result().toHex().toStdString();
  } catch (const Error& e) {
    return digest.result().toHex().toStdString() + " " + e.what();
  }
}

}  // namespace

// Qt's warnings about damaged files ("Index out of bound") would bury the
// fuzzer's own output; they are not findings.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  const std::string whole = ReadAsUnpackDoes(bytes, kStreamBufferSize);
  const std::string straddled = ReadAsUnpackDoes(bytes, 7);
  if (whole != straddled) {
    std::fprintf(stderr, "buffer size changes the result:\n  %s\n  %s\n", whole.c_str(), straddled.c_str());
    std::abort();
  }
  return 0;
}
