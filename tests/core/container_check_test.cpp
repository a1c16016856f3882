// The pass the unpack makes before it writes anything: it meets the same
// first error as the unpack itself would, at the same slot, and lets every
// file through that the unpack reads to its end.
#include <gtest/gtest.h>

#include <string>

#include "core/container/container_check.h"
#include "core/error.h"
#include "tests/support/container_bytes.h"

namespace bootpane {
namespace {

using testing::ContainerBytes;

struct CheckCase {
  const char* name;
  ContainerBytes bytes;
  const char* error;  // "" when the walk succeeds
  int slot;           // where it stops: -1 in the file header, else the entry index (8 after all eight)
};

ContainerBytes Whole() {
  ContainerBytes b;
  b.Header().Image(0, 2, 2).Absent(1).Image(2, 3, 1);
  for (int i = 3; i < 8; ++i) b.Absent(i);
  return b;
}

std::vector<CheckCase> Cases() {
  const std::size_t entry3 = 4 + 28 + 20 + 26;  // where slot 4's header starts
  return {
      {"eight entries", Whole(), "", 8},
      {"three entries, then the end", ContainerBytes(Whole()).Cut(entry3), "", 3},
      {"header only", ContainerBytes().Header(), "", 0},
      {"three bytes", ContainerBytes().Header().Cut(3), "Read beyond end of file", -1},
      {"cut inside slot 4's header", ContainerBytes(Whole()).Cut(entry3 + 7), "Read beyond end of file", 3},
      {"a lone byte where a word of slot 3 should be", ContainerBytes(Whole()).Cut(entry3 - 3),
       "Read beyond end of file", 2},
      {"cut inside slot 3's words, on a word: the entry just ends", ContainerBytes(Whole()).Cut(entry3 - 2), "", 3},
      {"width 0 with words", ContainerBytes().Header().Entry(1, 0, 5, 4, 1).Words({1, 2}), "Division by zero", 0},
      {"width 0 without words", ContainerBytes().Header().Entry(1, 0, 5, 0, 1), "", 1},
      {"a size beyond the limit, slot 2", ContainerBytes().Header().Absent(0).Entry(2, 100000, 100000, 8, 1),
       "Slot 2: an image of 100000 x 100000 pixels cannot be held (at most 67108864 pixels)", 1},
      {"the size refused before its words are missed", ContainerBytes().Header().Entry(1, 100000, 100000, 8, 1).Byte(1),
       "Slot 1: an image of 100000 x 100000 pixels "
       "cannot be held (at most 67108864 pixels)",
       0},
  };
}

TEST(CheckContainer, MeetsTheUnpacksFirstErrorWhereItMeetsIt) {
  for (const CheckCase& c : Cases()) {
    MemorySource source(c.bytes.bytes);
    BufferedReader in(source);
    int slot = -2;
    std::string error;
    try {
      CheckContainer(in, slot);
    } catch (const Error& e) {
      error = e.what();
    }
    EXPECT_EQ(error, c.error) << c.name;
    EXPECT_EQ(slot, c.slot) << c.name;
  }
}

}  // namespace
}  // namespace bootpane
