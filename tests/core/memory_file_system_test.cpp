// The in-memory file system behaves as the program's files do: replacements
// appear whole on Commit or not at all, readers keep what they opened, and
// both kinds of read give the same bytes.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "core/error.h"
#include "core/files/byte_stream.h"
#include "core/files/memory_file_system.h"

namespace bootpane {
namespace {

using Bytes = std::vector<std::uint8_t>;

// It reads in pieces of at most three bytes until ReadSome returns 0. A seven-byte file then takes
// calls of 3, 3 and 1, so a short final read is exercised.
Bytes ReadAll(ByteSource& source) {
  Bytes bytes;
  std::uint8_t buffer[3];
  while (const std::size_t count = source.ReadSome(buffer, sizeof buffer))
    bytes.insert(bytes.end(), buffer, buffer + count);
  return bytes;
}

TEST(MemoryFileSystem, ReplacementAppearsOnlyWhenCommitted) {
  MemoryFileSystem files;
  files.Put("out/a.bmp", {1, 2, 3});
  {
    // The replacement is destroyed at the end of this block without Commit.
    auto replacement = files.CreateReplacement("out/a.bmp");
    const std::uint8_t bytes[] = {9, 9};
    replacement->Write(bytes, sizeof bytes);
  }  // dropped without Commit: the old file stays whole
  EXPECT_EQ(*files.Find("out/a.bmp"), (Bytes{1, 2, 3}));
  auto replacement = files.CreateReplacement("out/a.bmp");
  const std::uint8_t bytes[] = {7, 8};
  replacement->Write(bytes, sizeof bytes);
  // Written bytes stay invisible until Commit, even while the replacement is still alive.
  EXPECT_EQ(*files.Find("out/a.bmp"), (Bytes{1, 2, 3}));
  // Commit swaps in the whole new content at once, never a mix of old and new bytes.
  replacement->Commit();
  EXPECT_EQ(*files.Find("out/a.bmp"), (Bytes{7, 8}));
}

TEST(MemoryFileSystem, ReadsForwardsAndAtOffsetsAgree) {
  MemoryFileSystem files;
  const Bytes bytes = {10, 11, 12, 13, 14, 15, 16};
  files.Put("c.dll", bytes);
  auto sequential = files.OpenForReading("c.dll");
  EXPECT_EQ(ReadAll(*sequential), bytes);
  auto random = files.OpenForRandomAccess("c.dll");
  EXPECT_EQ(random->Size(), bytes.size());
  std::uint8_t got[4] = {};
  // From offset 5 of a 7-byte file only 2 bytes remain. ReadAt returns 2 and fills got[0] and
  // got[1] only.
  EXPECT_EQ(random->ReadAt(5, got, 4), 2u);  // short only at the end
  EXPECT_EQ(got[0], 15);
  EXPECT_EQ(got[1], 16);
  // An offset at the end or past it gives 0 bytes rather than an error.
  EXPECT_EQ(random->ReadAt(7, got, 4), 0u);
  EXPECT_EQ(random->ReadAt(100, got, 4), 0u);
}

TEST(MemoryFileSystem, AnOpenFileKeepsItsBytesWhenReplacedOrDeleted) {
  MemoryFileSystem files;
  files.Put("1.bmp", {1, 2, 3});
  // This reader is opened before the Put and the Delete, so it must still see {1, 2, 3}.
  auto reader = files.OpenForRandomAccess("1.bmp");
  files.Put("1.bmp", {4});
  // Delete reports true only when the file was there, so a second call returns false.
  EXPECT_TRUE(files.Delete("1.bmp"));
  EXPECT_FALSE(files.Delete("1.bmp"));
  EXPECT_FALSE(files.Exists("1.bmp"));
  std::uint8_t got[3] = {};
  ASSERT_EQ(reader->ReadAt(0, got, 3), 3u);
  EXPECT_EQ(got[2], 3);
}

TEST(MemoryFileSystem, AMissingFileIsFileNotFound) {
  MemoryFileSystem files;
  // Both ways of opening must fail the same way.
  for (const bool random : {false, true}) {
    try {
      if (random) {
        (void)files.OpenForRandomAccess("nowhere.bmp");
      } else {
        (void)files.OpenForReading("nowhere.bmp");
      }
      // This is reached only if opening did not throw.
      FAIL() << "opened a file that is not there";
    } catch (const IoError& e) {
      EXPECT_EQ(e.code(), kIoFileNotFound);
      EXPECT_STREQ(e.what(), "File not found");
    }
  }
}

}  // namespace
}  // namespace bootpane
