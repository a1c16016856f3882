#include "core/container/entry_pixels.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "core/error.h"
#include "core/pixels/pixel_rows.h"

namespace bootpane {

namespace {

// Words are decoded a chunk at a time into a buffer on the stack, small
// enough to stay in cache between decoding and converting.
constexpr std::size_t kWordChunk = 8 * 1024;

// Whitens pixel (x, y) and every pixel after it in row-major order.
void WhitenFrom(PictureView picture, int x, int y) {
  if (y >= picture.height) return;
  if (x > 0) {
    std::fill(picture.Row(y) + x, picture.Row(y) + picture.width, kWhitePixel);
    ++y;
  }
  for (; y < picture.height; ++y) std::fill(picture.Row(y), picture.Row(y) + picture.width, kWhitePixel);
}

}  // namespace

std::optional<std::string> WordPlacementRefusal(const EntryHeader& entry) {
  if (entry.width != 0) return std::nullopt;
  return texts::kDivisionByZero;
}

std::int64_t ReadEntryPixels(ContainerReader& reader, const EntryHeader& entry, PictureView picture) {
  // Every pixel is set once: by its word, or white when the words end first
  // (or the file does, or reading fails), never whitened and then overwritten.
  std::uint16_t words[kWordChunk];
  int x = 0, y = 0;  // where the next word lands
  std::int64_t wordsRead = 0;
  try {
    while (const std::size_t count = reader.ReadWords(words, kWordChunk)) {
      wordsRead += std::int64_t(count);
      if (const std::optional<std::string> refusal = WordPlacementRefusal(entry)) throw Error(*refusal);
      for (std::size_t i = 0; i < count && y < picture.height;) {
        const std::size_t run = std::min<std::size_t>(count - i, std::size_t(picture.width - x));
        PixelsFromWords(words + i, run, picture.Row(y) + x);
        i += run;
        x += int(run);
        if (x == picture.width) x = 0, ++y;
      }
    }
  } catch (...) {
    WhitenFrom(picture, x, y);
    throw;
  }
  WhitenFrom(picture, x, y);
  return wordsRead;
}

void WritePictureWords(ContainerWriter& writer, ConstPictureView picture) {
  for (int y = 0; y < picture.height; ++y) {
    const std::uint32_t* row = picture.Row(y);
    writer.WriteWordsWith(std::size_t(picture.width), [row](std::size_t first, std::size_t n, std::uint8_t* dst) {
      WordBytesFromPixels(row + first, n, dst);
    });
  }
}

}  // namespace bootpane
