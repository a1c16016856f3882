// Files that are plainly something else are told by their first bytes; no
// container the writer makes is ever one of them.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/container/container_writer.h"
#include "core/container/file_kind.h"
#include "core/files/byte_stream.h"

namespace bootpane {
namespace {

// Copies each char of `text` into a byte. Zero bytes inside a signature survive only when the
// caller builds the std::string with an explicit length, as the first and the entry-count cases
// do.
std::vector<std::uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

struct KindCase {
  const char* name;
  std::string start;
  // A null `kind` means ForeignFileKind must return nothing for these bytes. Otherwise it must
  // return exactly this name.
  const char* kind;  // nullptr: may be a container
};

// clang-format off
const KindCase kKinds[] = {
    {"a Windows library's DOS header", std::string("MZ\x90\x00\x03\x00\x00\x00", 8), "a Windows program file"},
    {"PNG", "\x89PNG\r\n\x1a\n", "a PNG picture"},
    {"JPEG (JFIF)", "\xff\xd8\xff\xe0", "a JPEG picture"},
    {"GIF 89a", "GIF89a", "a GIF picture"},
    {"BMP", "BM6\x10", "a BMP picture"},
    {"ZIP", "PK\x03\x04\x14", "a ZIP archive"},
    {"an empty ZIP", "PK\x05\x06", "a ZIP archive"},
    {"RAR", "Rar!\x1a\x07\x01", "a RAR archive"},
    {"7z", "7z\xbc\xaf\x27\x1c", "a 7z archive"},
    {"gzip", "\x1f\x8b\x08", "a gzip file"},
    {"a JPEG cut after two bytes", "\xff\xd8", nullptr},
    {"a PNG signature cut short", "\x89PNG", nullptr},
    {"an entry count of 1", std::string("\x01\x00\x00\x00", 4), nullptr},
    {"nothing at all", "", nullptr},
};
// clang-format on

TEST(FileKind, SignaturesNameTheirKind) {
  for (const KindCase& c : kKinds) {
    const std::vector<std::uint8_t> start = Bytes(c.start);
    const std::optional<std::string> kind = ForeignFileKind(start);
    if (c.kind == nullptr) {
      // gtest streams the message only when the expectation fails, so `*kind` is evaluated only
      // when a kind was returned.
      EXPECT_FALSE(kind) << c.name << ": taken for " << *kind;
    } else {
      // value_or turns a missing result into a string that no expected kind equals, so the case
      // fails with a message instead of throwing from value().
      EXPECT_EQ(kind.value_or("nothing"), c.kind) << c.name;
    }
  }
  // The refusal text is the kind's name placed after a fixed prefix.
  EXPECT_EQ(ForeignFileRefusal("a PNG picture"), "not a picture container: it is a PNG picture");
}

TEST(FileKind, NoContainerTheWriterMakesIsTakenForAnything) {
  std::vector<std::uint8_t> bytes;
  struct Collect final : ByteSink {
    // The sink holds a reference to `bytes`, which must outlive it.
    explicit Collect(std::vector<std::uint8_t>& to) : to_(to) {}
    void Write(const std::uint8_t* src, std::size_t size) override { to_.insert(to_.end(), src, src + size); }
    std::vector<std::uint8_t>& to_;
  } sink(bytes);
  BufferedWriter out(sink);
  ContainerWriter writer(out);
  writer.WriteFileHeader();
  // Without the flush, BufferedWriter may still hold the header, and `bytes` could be empty when
  // it is checked.
  out.Flush();
  // This guards the real check: the table shows that inputs which are too short return nothing
  // anyway, so a pass on them would prove nothing.
  ASSERT_GE(bytes.size(), 4u);
  EXPECT_FALSE(ForeignFileKind(bytes));
}

}  // namespace
}  // namespace bootpane
