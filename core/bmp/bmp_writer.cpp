#include "core/bmp/bmp_writer.h"

#include <algorithm>
#include <cstdint>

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

void WriteHeaders(BufferedWriter& out, int width, int height) {
  const std::uint32_t dataSize = std::uint32_t(PixelBytes(width, height));
  std::uint8_t header[bmp::kHeadersSize];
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
  out.Write(header, sizeof header);
}

}  // namespace

std::uint64_t Bmp24FileSize(int width, int height) { return bmp::kHeadersSize + PixelBytes(width, height); }

void WriteBmp24(const Picture& picture, BufferedWriter& out) {
  const int width = picture.width(), height = picture.height();
  WriteHeaders(out, width, height);
  const std::size_t padding = std::size_t(bmp::RowBytes(width, kBitsPerPixel)) - std::size_t(width) * 3;
  const std::uint8_t zeros[4] = {};
  const int chunk = int(out.capacity() / 3);  // a row may be longer than the buffer
  for (int y = height - 1; y >= 0; --y) {
    const std::uint32_t* row = picture.Row(y);
    for (int x0 = 0; x0 < width; x0 += chunk) {
      const int count = std::min(chunk, width - x0);
      Bgr24FromPixels(row + x0, std::size_t(count), out.Reserve(std::size_t(count) * 3));
      out.Advance(std::size_t(count) * 3);
    }
    out.Write(zeros, padding);
  }
}

}  // namespace bootpane
