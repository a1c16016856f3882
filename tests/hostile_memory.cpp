// How much memory an unpack or a pack takes when a file's headers lie.
//
//   bootpane_hostile_memory BOUND_MIB
//
// Unpacks, through the real command, containers whose entries claim sides at
// and beyond the working image's limit (2^26 pixels), a dataSize near 2^31
// over a file of a few bytes, and 100000 x 100000; and packs slot BMPs at the
// limit one after the other, of the depths that are decoded at their own
// depth first (palette, alpha). Each runs in a child process of its own,
// whose peak resident memory (ru_maxrss) is reported; the program fails when
// any exceeds BOUND_MIB. The bound is on memory, not time: whatever a header
// claims, a command holds at most two pictures at the limit (256 MiB each:
// the one shown and the one a load fills) and buffers.
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "system/linux/file_io.h"
#include "system/linux/picture_memory.h"
#include "core/commands/working_image.h"
#include "core/image_limits.h"
#include "slots/commands.h"
#include "tests/support/container_bytes.h"
#include "tests/support/child_process.h"
#include "tests/support/fake_window.h"
#include "tests/support/test_files.h"

namespace {

using namespace bootpane;
using testing::ContainerBytes;

struct Entry {
  std::int32_t width, height, dataSize;
  int words;  // how many words the file really holds after the header
};

// A slot BMP, written in the child a row at a time (a whole file in memory
// would count against the bound).
struct SlotPicture {
  enum Kind { kRle8EndOnly, kRgb16, kRgb24, kArgb32V5 } kind;
  std::int32_t width, height;
};

struct Case {
  const char* name;
  std::vector<Entry> entries;  // the rest of the eight are absent
  const char* expect;          // what the command must end with: "done" or the start of the error
  // When given, a pack of these as slots 1, 2, ... instead of an unpack.
  std::vector<SlotPicture> slotPictures = {};
};

constexpr std::int32_t kSide = 8192;  // 8192 x 8192 = 2^26 pixels, the limit
constexpr std::int32_t kLimit = std::int32_t(kMaxImagePixels);

// clang-format off
const std::vector<Case> kCases = {
    {"8192 x 8192, at the limit, 16 words", {{kSide, kSide, kSide * 2 * kSide, 16}}, "done"},
    {"8192 x 8193, beyond the limit", {{kSide, kSide + 1, 64, 32}}, "Slot 1: an image of 8192 x 8193"},
    {"1 x 2^26, at the limit", {{1, kLimit, 16, 8}}, "done"},
    {"1 x (2^26 + 1), beyond the limit", {{1, kLimit + 1, 16, 8}}, "Slot 1: an image of 1 x 67108865"},
    {"100000 x 100000, a few bytes", {{100000, 100000, 16, 8}}, "Slot 1: an image of 100000 x 100000"},
    {"1 x 100000, long and thin", {{1, 100000, 200000, 100000}}, "done"},
    {"4096 x 4096, dataSize 2^31 - 2 over 8 words", {{4096, 4096, 0x7FFFFFFE, 8}}, "done"},
    {"1 x 1, dataSize 2^31 - 2 over 8 words", {{1, 1, 0x7FFFFFFE, 8}}, "done"},
    {"-1 x 5, a negative side", {{-1, 5, 16, 8}}, "Slot 1: a negative size, -1 x 5"},
    {"two pictures at the limit, of different shapes", {{kSide, kSide, 16, 8}, {2 * kSide, kSide / 2, 16, 8}}, "done"},
    // Its slot file is reloaded at once: a row of 192 MiB in the file.
    {"(2^26 - 1) x 1, the widest row, no words", {{kLimit - 1, 1, 2 * (kLimit - 1), 0}}, "done"},
    {"2^26 x 1, a row wider than a picture holds", {{kLimit, 1, 16, 8}}, "Slot 1: an image of 67108864 x 1"},
    {"RLE8 8192^2 then RLE8 1 x 2^26, end of bitmap only", {}, "done",
     {{SlotPicture::kRle8EndOnly, kSide, kSide}, {SlotPicture::kRle8EndOnly, 1, kLimit}}},
    {"RLE8 1 x 2^26 then RLE8 8192^2, end of bitmap only", {}, "done",
     {{SlotPicture::kRle8EndOnly, 1, kLimit}, {SlotPicture::kRle8EndOnly, kSide, kSide}}},
    {"24-bit 8192^2, then 32-bit V5 8192^2 with alpha", {}, "done",
     {{SlotPicture::kRgb24, kSide, kSide}, {SlotPicture::kArgb32V5, kSide, kSide}}},
    {"RLE8 2^26 x 1 as a slot", {}, "Slot 1: an image of 67108864 x 1", {{SlotPicture::kRle8EndOnly, kLimit, 1}}},
    {"RLE8 8192^2, then 16-bit (2^26 - 1) x 1", {}, "done",
     {{SlotPicture::kRle8EndOnly, kSide, kSide}, {SlotPicture::kRgb16, kLimit - 1, 1}}},
};
// clang-format on

void Put16(QByteArray& b, int v) { b.append(char(v & 0xFF)).append(char((v >> 8) & 0xFF)); }
void Put32(QByteArray& b, std::uint32_t v) {
  Put16(b, int(v & 0xFFFF));
  Put16(b, int(v >> 16));
}

// The headers of a BMP: a 40-byte info header (RLE8 with a grey palette, or
// 24-bit), or a 124-byte V5 header with red, green, blue and alpha masks.
QByteArray BmpHeaders(const SlotPicture& p, std::uint32_t pixelBytes) {
  const bool v5 = p.kind == SlotPicture::kArgb32V5;
  const std::uint32_t infoSize = v5 ? 124 : 40;
  const std::uint32_t paletteBytes = p.kind == SlotPicture::kRle8EndOnly ? 1024 : 0;
  const std::uint32_t dataOffset = 14 + infoSize + paletteBytes;
  QByteArray b("BM");
  Put32(b, dataOffset + pixelBytes);
  Put32(b, 0);
  Put32(b, dataOffset);
  Put32(b, infoSize);
  Put32(b, std::uint32_t(p.width));
  Put32(b, std::uint32_t(p.height));
  Put16(b, 1);
  Put16(b, p.kind == SlotPicture::kRle8EndOnly ? 8 : p.kind == SlotPicture::kRgb16 ? 16 : v5 ? 32 : 24);
  Put32(b, p.kind == SlotPicture::kRle8EndOnly ? 1 : v5 ? 3 : 0);  // RLE8, bit fields, none
  Put32(b, pixelBytes);
  Put32(b, 2835);
  Put32(b, 2835);
  Put32(b, 0);
  Put32(b, 0);
  if (v5) {
    for (std::uint32_t mask : {0x00FF0000u, 0x0000FF00u, 0x000000FFu, 0xFF000000u}) Put32(b, mask);
    Put32(b, 0x73524742);                 // 'sRGB'
    b.append(QByteArray(36 + 12, '\0'));  // end points, gamma
    Put32(b, 4);                          // intent
    b.append(QByteArray(12, '\0'));       // profile offset and size, reserved
  }
  for (std::uint32_t i = 0; i < paletteBytes / 4; ++i) Put32(b, i * 0x010101u);
  return b;
}

bool WriteSlotPicture(const QString& path, const SlotPicture& p) {
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return false;
  if (p.kind == SlotPicture::kRle8EndOnly) {
    return file.write(BmpHeaders(p, 2) + QByteArray("\0\1", 2)) > 0;  // the end of bitmap, nothing before it
  }
  const int bytesPerPixel = p.kind == SlotPicture::kRgb16 ? 2 : p.kind == SlotPicture::kRgb24 ? 3 : 4;
  const qint64 rowBytes = (qint64(p.width) * bytesPerPixel + 3) / 4 * 4;
  if (file.write(BmpHeaders(p, std::uint32_t(rowBytes * p.height))) <= 0) return false;
  QByteArray row(rowBytes, '\0');
  for (qint64 i = 0; i < rowBytes; ++i) row[i] = char(i * 31 + 7);  // alpha bytes too: not all opaque
  for (int y = 0; y < p.height; ++y) {
    if (file.write(row) != rowBytes) return false;
  }
  return true;
}

// In the child: writes the slot files, packs them, and tells how it ended,
// as UnpackOne does.
QByteArray PackSlots(const Case& c) {
  QTemporaryDir dir;
  testing::FakeWindow window(dir.path() + "/");
  window.dialogAnswers.push_back(dir.path() + "/StartUpRes.dll");
  WorkingImage image(SystemPictureMemory());
  LinuxFileSystem files;
  SlotSet slotSet(window, image, files);
  std::string outcome;
  for (std::size_t i = 0; i < c.slotPictures.size(); ++i) {
    slotSet.SlotFiles[i] = dir.path() + "/" + QString::number(i + 1) + ".bmp";
    if (!WriteSlotPicture(slotSet.SlotFiles[i], c.slotPictures[i])) outcome = "cannot write the slot file";
  }
  try {
    if (outcome.empty()) PackCommand(slotSet);
    if (outcome.empty()) outcome = window.messages.isEmpty() ? "no message" : "done";
  } catch (const std::exception& e) {
    outcome = e.what();
  }
  return QByteArray::fromStdString(outcome);
}

// In the child: writes the container, unpacks it into a folder of its own,
// and tells how it ended: "done" or the error's text.
QByteArray UnpackOne(const Case& c) {
  if (!c.slotPictures.empty()) return PackSlots(c);
  QTemporaryDir dir;
  ContainerBytes bytes;
  bytes.Header();
  for (int i = 0; i < int(c.entries.size()); ++i) {
    const Entry& e = c.entries[std::size_t(i)];
    bytes.Entry(KindOfEntry(i), e.width, e.height, e.dataSize, 1);
    for (int k = 0; k < e.words; ++k) bytes.Word(std::uint16_t(0xF800 + k));
  }
  const QString container = dir.path() + "/StartUpRes.dll";
  testing::WriteBytes(container, bytes.bytes);
  testing::FakeWindow window(dir.path() + "/");
  window.dialogAnswers.push_back(container);
  WorkingImage image(SystemPictureMemory());
  LinuxFileSystem files;
  SlotSet slotSet(window, image, files);
  try {
    UnpackCommand(slotSet);
    return window.messages.isEmpty() ? "no message" : "done";
  } catch (const std::exception& e) {
    return e.what();
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s BOUND_MIB\n", argv[0]);
    return 2;
  }
  const long boundMiB = std::atol(argv[1]);
  bool ok = true;
  std::printf("%-50s %8s  %s\n", "container or slot files", "peak MiB", "outcome");
  for (const Case& c : kCases) {
    const testing::ChildRun run = testing::RunInChild([&c] { return UnpackOne(c); });
    const std::string outcome = run.output.toStdString();
    const long peakMiB = run.usage.ru_maxrss / 1024;  // ru_maxrss is in KiB
    const bool expected = run.failed.isEmpty() && outcome.rfind(c.expect, 0) == 0;
    const bool within = peakMiB <= boundMiB;
    std::printf("%-50s %8ld  %s%s%s\n", c.name, peakMiB, outcome.c_str(),
                expected ? "" : "  <- expected: ", expected ? "" : c.expect);
    if (!within) std::printf("%-50s over the bound of %ld MiB\n", "", boundMiB);
    ok = ok && expected && within;
  }
  std::printf("bound: %ld MiB for each\n", boundMiB);
  return ok ? 0 : 1;
}
