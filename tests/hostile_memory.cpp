// How much memory an unpack takes when a container's headers lie.
//
//   bootpane_hostile_memory BOUND_MIB
//
// Unpacks, through the real command, containers whose entries claim sides at
// and beyond the working image's limit (2^26 pixels), a dataSize near 2^31
// over a file of a few bytes, and 100000 x 100000. Each runs in a child
// process of its own, whose peak resident memory (ru_maxrss) is reported;
// the program fails when any exceeds BOUND_MIB. The bound is on memory, not
// time: whatever a header claims, an unpack holds at most two pictures at the
// limit (256 MiB each: the one shown and the one a reload fills) and buffers.
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "file_io.h"
#include "working_image.h"
#include "commands.h"
#include "container_bytes.h"
#include "child_process.h"
#include "fake_window.h"
#include "test_files.h"

namespace {

using namespace bootpane;
using testing::ContainerBytes;

struct Entry {
  std::int32_t width, height, dataSize;
  int words;  // how many words the file really holds after the header
};

struct Case {
  const char* name;
  std::vector<Entry> entries;  // the rest of the eight are absent
  const char* expect;          // what the unpack must end with: "done" or the start of the error
};

constexpr std::int32_t kSide = 8192;  // 8192 x 8192 = 2^26 pixels, the limit
constexpr std::int32_t kLimit = std::int32_t(kMaxImagePixels);

const std::vector<Case> kCases = {
    {"8192 x 8192, at the limit, 16 words", {{kSide, kSide, kSide * 2 * kSide, 16}}, "done"},
    {"8192 x 8193, beyond the limit", {{kSide, kSide + 1, 64, 32}}, "Slot 1: an image of 8192 x 8193"},
    {"1 x 2^26, at the limit", {{1, kLimit, 16, 8}}, "done"},
    {"1 x (2^26 + 1), beyond the limit", {{1, kLimit + 1, 16, 8}}, "Slot 1: an image of 1 x 67108865"},
    {"100000 x 100000, a few bytes", {{100000, 100000, 16, 8}}, "Slot 1: an image of 100000 x 100000"},
    {"1 x 100000, long and thin", {{1, 100000, 200000, 100000}}, "done"},
    {"4096 x 4096, dataSize 2^31 - 2 over 8 words", {{4096, 4096, 0x7FFFFFFE, 8}}, "done"},
    {"1 x 1, dataSize 2^31 - 2 over 8 words", {{1, 1, 0x7FFFFFFE, 8}}, "done"},
    {"-1 x 5, a negative side", {{-1, 5, 16, 8}}, "Slot 1: an image of -1 x 5"},
    {"two pictures at the limit, of different shapes", {{kSide, kSide, 16, 8}, {2 * kSide, kSide / 2, 16, 8}}, "done"},
};

// In the child: writes the container, unpacks it into a folder of its own,
// and tells how it ended: "done" or the error's text.
QByteArray UnpackOne(const Case& c) {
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
  WorkingImage image;
  PosixFileSystem files;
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
  std::printf("%-50s %8s  %s\n", "container", "peak MiB", "outcome");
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
