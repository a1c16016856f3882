#include "core/container/entry_pixels.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "core/bmp/bmp_writer.h"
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

// An entry's words, read from the container a block at a time around the
// runs of pixels the BMP writer asks for: backwards from row to row, forwards
// along a row longer than a block.
class EntryWords {
 public:
  EntryWords(RandomAccessFile& file, const EntryExtent& entry)
      : file_(file), offset_(entry.wordsOffset), words_(entry.words), block_(new std::uint8_t[kBlockBytes]) {}

  // The BMP bytes of the pixels from `first` on.
  void Bgr24(std::int64_t first, std::size_t count, std::uint8_t* dst) {
    const std::int64_t end = first + std::int64_t(count);
    if (first < begin_ || end > end_) Load(first, end);
    const std::size_t known = std::size_t(std::clamp<std::int64_t>(words_ - first, 0, std::int64_t(count)));
    Bgr24FromWordBytes(block_.get() + (first - begin_) * kPixelWordSize, known, dst);
    std::fill(dst + known * 3, dst + count * 3, std::uint8_t{0xFF});  // white
  }

 private:
  static constexpr std::size_t kBlockBytes = 256 * 1024;
  static constexpr std::int64_t kBlockWords = kBlockBytes / kPixelWordSize;
  static_assert(kStreamBufferSize / 3 <= kBlockWords, "a run of the BMP writer fits a block");

  // A block holding words [first, end): the one that goes on forwards from
  // `first` when the run is past the block before, else the one that ends at
  // `end`. The writer's runs fit a block: a third of its buffer of bytes.
  void Load(std::int64_t first, std::int64_t end) {
    begin_ = loaded_ && first >= end_ ? first : std::max<std::int64_t>(0, end - kBlockWords);
    loaded_ = true;
    end_ = begin_ + kBlockWords;
    const std::int64_t readEnd = std::min(end_, words_);
    if (readEnd <= begin_) return;
    const std::size_t wanted = std::size_t(readEnd - begin_) * kPixelWordSize;
    const std::size_t got = file_.ReadAt(offset_ + std::uint64_t(begin_) * kPixelWordSize, block_.get(), wanted);
    if (got < wanted) words_ = begin_ + std::int64_t(got / kPixelWordSize);  // the file is shorter now
  }

  RandomAccessFile& file_;
  const std::uint64_t offset_;
  std::int64_t words_;
  std::unique_ptr<std::uint8_t[]> block_;
  std::int64_t begin_ = 0, end_ = 0;  // the words the block holds, where the file has them
  bool loaded_ = false;
};

}  // namespace

void WriteEntryBmp24(RandomAccessFile& container, const EntryExtent& entry, ByteSink& out) {
  const int width = entry.header.width, height = entry.header.height;
  if (width <= 0 || height <= 0) return;
  EntryWords words(container, entry);
  BufferedWriter writer(out);
  WriteBmp24(
      width, height,
      [&](int y, int x0, std::size_t count, std::uint8_t* dst) {
        words.Bgr24(std::int64_t(y) * width + x0, count, dst);
      },
      writer);
  writer.Flush();
}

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
