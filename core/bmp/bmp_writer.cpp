#include "core/bmp/bmp_writer.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>

#include "core/container/little_endian.h"
#include "core/bmp/bmp_format.h"
#include "core/pixels/pixel_rows.h"

namespace bootpane {

namespace {

constexpr int kBitsPerPixel = 24;
constexpr std::int32_t kPixelsPerMetre = 2835;  // 72 dpi

void PutField16(std::uint8_t* header, std::size_t offset, std::uint32_t value) {
  EncodeFixed16(header + offset, static_cast<std::uint16_t>(value));
}
void PutField32(std::uint8_t* header, std::size_t offset, std::uint32_t value) {
  EncodeFixed32(header + offset, static_cast<std::int32_t>(value));
}

std::uint64_t PixelBytes(int width, int height) { return std::uint64_t(bmp::RowBytes(width, kBitsPerPixel)) * height; }

void EncodeHeaders(std::uint8_t (&header)[bmp::kHeadersSize], int width, int height) {
  const std::uint32_t dataSize = std::uint32_t(PixelBytes(width, height));
  header[bmp::kSignature] = 'B';
  header[bmp::kSignature + 1] = 'M';
  PutField32(header, bmp::kFileSize, std::uint32_t(bmp::kHeadersSize) + dataSize);
  PutField32(header, bmp::kReserved, 0);
  PutField32(header, bmp::kDataOffset, bmp::kHeadersSize);
  PutField32(header, bmp::kInfoSize, bmp::kInfoHeaderSize);
  PutField32(header, bmp::kWidth, std::uint32_t(width));
  PutField32(header, bmp::kHeight, std::uint32_t(height));  // positive: rows run bottom-up
  PutField16(header, bmp::kPlanes, 1);
  PutField16(header, bmp::kBitCount, kBitsPerPixel);
  PutField32(header, bmp::kCompression, bmp::kUncompressed);
  PutField32(header, bmp::kImageSize, dataSize);
  PutField32(header, bmp::kXPelsPerMeter, kPixelsPerMetre);
  PutField32(header, bmp::kYPelsPerMeter, kPixelsPerMetre);
  PutField32(header, bmp::kColorsUsed, 0);
  PutField32(header, bmp::kColorsImportant, 0);
}

// Pixels compared at a time: enough for the vector loop to run at speed,
// few enough that a difference ends the comparison soon.
constexpr std::size_t kComparedPixels = 2048;
// Bytes asked of the file at once: few calls, and a buffer the second-level
// cache holds. The first read asks for less: a file that is not the picture
// mostly differs in its first pixels (the pack compares each slot's file
// with the picture of the slot before), and a large read would be wasted.
constexpr std::size_t kComparedBlock = 256 * 1024;
constexpr std::size_t kFirstComparedBlock = 16 * 1024;

// A file read forwards from an offset, handed out in runs of contiguous
// bytes, so that no pixel is split between two reads.
class ForwardBytes {
 public:
  ForwardBytes(RandomAccessFile& file, std::uint64_t offset)
      : file_(file), start_(offset), offset_(offset), buffer_(new std::uint8_t[kComparedBlock]) {}

  // The next `size` bytes (at most kComparedBlock), or nullptr when the file
  // ends first.
  const std::uint8_t* Next(std::size_t size) {
    if (end_ - begin_ < size) {
      std::memmove(buffer_.get(), buffer_.get() + begin_, end_ - begin_);
      end_ -= begin_;
      begin_ = 0;
      const std::size_t room = std::max(size, offset_ == start_ ? kFirstComparedBlock : kComparedBlock) - end_;
      const std::size_t count = file_.ReadAt(offset_, buffer_.get() + end_, room);
      offset_ += count;
      end_ += count;
      if (end_ < size) return nullptr;
    }
    const std::uint8_t* run = buffer_.get() + begin_;
    begin_ += size;
    return run;
  }

 private:
  RandomAccessFile& file_;
  const std::uint64_t start_;
  std::uint64_t offset_;
  std::unique_ptr<std::uint8_t[]> buffer_;  // not cleared: every byte handed out was read
  std::size_t begin_ = 0, end_ = 0;
};

void WriteHeaders(BufferedWriter& out, int width, int height) {
  std::uint8_t header[bmp::kHeadersSize];
  EncodeHeaders(header, width, height);
  out.Write(header, sizeof header);
}

}  // namespace

std::uint64_t Bmp24FileSize(int width, int height) { return bmp::kHeadersSize + PixelBytes(width, height); }

void WriteBmp24(const Picture& picture, BufferedWriter& out) {
  const auto fromPicture = [&picture](int y, int x0, std::size_t count, std::uint8_t* dst) {
    Bgr24FromPixels(picture.Row(y) + x0, count, dst);
  };
  WriteBmp24(picture.width(), picture.height(), fromPicture, out);
}

void WriteBmp24(int width, int height, const Bgr24RunFiller& fill, BufferedWriter& out) {
  WriteHeaders(out, width, height);
  const std::size_t padding = std::size_t(bmp::RowBytes(width, kBitsPerPixel)) - std::size_t(width) * 3;
  const std::uint8_t zeros[4] = {};
  const int chunk = int(out.capacity() / 3);  // a row may be longer than the buffer
  for (int y = height - 1; y >= 0; --y) {
    for (int x0 = 0; x0 < width; x0 += chunk) {
      const std::size_t count = std::size_t(std::min(chunk, width - x0));
      fill(y, x0, count, out.Reserve(count * 3));
      out.Advance(count * 3);
    }
    out.Write(zeros, padding);
  }
}

bool ReadsBackAs(RandomAccessFile& file, const Picture& picture) {
  const int width = picture.width(), height = picture.height();
  const std::size_t rowBytes = std::size_t(bmp::RowBytes(width, kBitsPerPixel));
  if (file.Size() != bmp::kHeadersSize + std::uint64_t(rowBytes) * std::uint64_t(height)) return false;
  std::uint8_t expected[bmp::kHeadersSize], actual[bmp::kHeadersSize];
  EncodeHeaders(expected, width, height);
  if (file.ReadAt(0, actual, sizeof actual) != sizeof actual || std::memcmp(actual, expected, sizeof actual) != 0) {
    return false;
  }
  // Decoded as the reader decodes them, the file's pixels must be the
  // picture's own, top bytes and all: a pixel that is not opaque differs.
  const std::size_t padding = rowBytes - std::size_t(width) * 3;
  ForwardBytes bytes(file, bmp::kHeadersSize);
  for (int y = height - 1; y >= 0; --y) {
    const std::uint32_t* row = picture.Row(y);
    for (std::size_t x = 0; x < std::size_t(width); x += kComparedPixels) {
      const std::size_t count = std::min(kComparedPixels, std::size_t(width) - x);
      const std::uint8_t* run = bytes.Next(count * 3);
      if (!run || !Bgr24MatchesPixels(run, count, row + x)) return false;
    }
    const std::uint8_t* zeros = bytes.Next(padding);
    if (!zeros || std::any_of(zeros, zeros + padding, [](std::uint8_t b) { return b != 0; })) return false;
  }
  return true;
}

}  // namespace bootpane
