// Writes the seed containers for fuzz_container_unpack into the folder given:
// whole files as the pack writes them and the damaged shapes the reading
// rules name, each a few hundred bytes at most.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "core/container/startupres.h"
#include "core/image_limits.h"

namespace {

using namespace bootpane;
using Bytes = std::vector<std::uint8_t>;

void Int(Bytes& b, std::int32_t v) {
  std::uint8_t field[4];
  EncodeFixed32(field, v);
  b.insert(b.end(), field, field + 4);
}

void Entry(Bytes& b, const EntryHeader& h) {
  std::uint8_t field[kEntryHeaderSize];
  EncodeEntryHeader(field, h);
  b.insert(b.end(), field, field + kEntryHeaderSize);
}

void Words(Bytes& b, int count, std::uint16_t first) {
  for (int k = 0; k < count; ++k) {
    std::uint8_t word[2];
    EncodeFixed16(word, std::uint16_t(first + k * 0x0841));
    b.insert(b.end(), word, word + 2);
  }
}

// The header, then for each slot a picture of the given size or an absent entry.
Bytes Container(const std::vector<std::pair<int, int>>& sizes) {
  Bytes b;
  Int(b, kWrittenEntryCount);
  for (int i = 0; i < kSlotCount; ++i) {
    const auto [w, h] = i < int(sizes.size()) ? sizes[std::size_t(i)] : std::pair{0, 0};
    if (w > 0 && h > 0) {
      Entry(b, PresentEntry(i, w, h));
      Words(b, w * h, std::uint16_t(i * 0x1234));
    } else {
      Entry(b, AbsentEntry(i));
    }
  }
  return b;
}

Bytes Cut(Bytes b, std::size_t size) {
  b.resize(size);
  return b;
}

// One present entry with the fields given and `words` words after it.
Bytes Single(std::int32_t width, std::int32_t height, std::int32_t dataSize, int words) {
  Bytes b;
  Int(b, kWrittenEntryCount);
  Entry(b, {KindOfEntry(0), width, height, dataSize, 1});
  Words(b, words, 0xF800);
  return b;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
    return 2;
  }
  const Bytes twoImages = Container({{2, 2}, {0, 0}, {0, 0}, {3, 1}});
  // clang-format off
  const std::vector<std::pair<std::string, Bytes>> seeds = {
      {"header-only", Cut(Container({}), kFileHeaderSize)},
      {"all-absent", Container({})},
      {"two-images", twoImages},
      {"eight-images", Container({{1, 1}, {2, 3}, {3, 2}, {5, 1}, {1, 5}, {4, 4}, {7, 3}, {2, 2}})},
      {"cut-inside-header", Cut(twoImages, kFileHeaderSize + kEntryHeaderSize + 8 + 10)},
      {"cut-inside-pixels", Cut(twoImages, kFileHeaderSize + kEntryHeaderSize + 4)},
      {"cut-on-odd-byte", Cut(twoImages, kFileHeaderSize + kEntryHeaderSize + 5)},
      {"odd-data-size", Single(2, 2, 7, 4)},
      {"data-beyond-picture", Single(2, 2, 20, 10)},
      {"negative-data-size", Single(2, 2, -8, 4)},
      {"width-zero-with-words", Single(0, 4, 8, 4)},
      {"height-zero", Single(5, 0, 10, 5)},
      {"huge-sides", Single(100000, 100000, 16, 8)},
      {"long-thin", Single(1, 100000, 200000, 16)},
      {"data-size-near-2-31", Single(64, 64, 0x7FFFFFFE, 16)},
      // At the build's picture limit and one row beyond it: the fuzz build
      // sets the limit small, so that these cost little to try.
      {"at-the-limit", Single(64, std::int32_t(kMaxImagePixels / 64), std::int32_t(kMaxImagePixels * 2), 16)},
      {"beyond-the-limit", Single(64, std::int32_t(kMaxImagePixels / 64 + 1), 16, 8)},
  };
  // clang-format on
  for (const auto& [name, bytes] : seeds) {
    const std::string path = std::string(argv[1]) + "/" + name + ".dll";
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file || std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size() || std::fclose(file) != 0) {
      std::perror(path.c_str());
      return 1;
    }
  }
  return 0;
}
