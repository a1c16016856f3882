// Arbitrary bytes as the options of `bootpane-cli testcard`, the card's
// size taken from a container's entry (`--like`) or given, then drawn
// (core/sheets/test_card.h) and written as the slot BMP:
//   0  u8  the slot number, drawn in the card's mark (any value; 1 to 8 are
//          drawn), and with --like the entry read is this % 8 + 1
//   1  u8  bit 0 set: --like, the rest of the input is the container;
//          clear: bytes 2 to 5 are the size, u16 le width - 1, height - 1
// A failure must be one of the program's errors. A card drawn must be of
// the size asked, every pixel a device colour, framed white at the very
// edge; its BMP must read back as the same pixels. Anything else is a
// finding, and so is memory beyond -malloc_limit_mb: a size trusted from a
// hostile entry.
#include <QSize>
#include <QString>
#include <QtGlobal>
#include <cstdint>
#include <cstdlib>
#include <optional>

#include "convert/convert.h"
#include "core/error.h"
#include "core/files/memory_file_system.h"
#include "core/image_limits.h"
#include "core/container/startupres.h"
#include "core/pixels/pixel_rows.h"
#include "core/sheets/test_card.h"
#include "core/commands/working_image.h"

namespace {

using namespace bootpane;

constexpr std::size_t kOptionBytes = 2;

std::optional<QSize> GivenSize(const std::uint8_t* data, std::size_t size) {
  if (size < kOptionBytes + 4) return std::nullopt;
  const QSize given(1 + (data[2] | data[3] << 8), 1 + (data[4] | data[5] << 8));
  // bootpane-cli refuses a size past the picture limit as it parses it.
  if (!ImageSizeFits(given.width(), given.height())) return std::nullopt;
  return given;
}

// Left out of the coverage feedback: the loop is the same for every pixel.
__attribute__((no_sanitize("coverage"))) void CheckCard(const WorkingImage& card, QSize size) {
  if (card.Width() != size.width() || card.Height() != size.height()) std::abort();
  for (int y = 0; y < card.Height(); ++y) {
    const std::uint32_t* row = card.ScanLine(y);
    for (int x = 0; x < card.Width(); ++x) {
      const ColorValue c = ColorFromRgb32(row[x]);
      if (Rgb565ToColor(ColorToRgb565(c)) != c) std::abort();
      const bool edge = x == 0 || y == 0 || x == card.Width() - 1 || y == card.Height() - 1;
      if (edge && ColorToRgb565(c) != kCardFrameWord) std::abort();
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < kOptionBytes) return 0;
  static MemoryFileSystem files;
  int slotNumber = data[0];
  QSize cardSize;
  try {
    if (data[1] & 1) {
      files.Put("StartUpRes.dll", MemoryFileSystem::Bytes(data + kOptionBytes, data + size));
      slotNumber = data[0] % 8 + 1;
      cardSize = SizeOfEntry(QStringLiteral("StartUpRes.dll"), slotNumber, files);
    } else {
      const std::optional<QSize> given = GivenSize(data, size);
      if (!given) return 0;
      cardSize = *given;
    }
    WorkingImage card(HeapPictureMemory());
    card.ResizeForOverwrite(cardSize.width(), cardSize.height());
    DrawTestCard(card.view(), slotNumber);
    CheckCard(card, cardSize);
    card.SaveToFile("card.bmp", files);
    WorkingImage back(HeapPictureMemory());
    back.LoadFromFile("card.bmp", files);
    if (back.Width() != card.Width() || back.Height() != card.Height()) std::abort();
    for (int y = 0; y < card.Height(); ++y) {
      for (int x = 0; x < card.Width(); ++x) {
        if (back.ScanLine(y)[x] != card.ScanLine(y)[x]) std::abort();
      }
    }
  } catch (const Error&) {
  }
  return 0;
}
