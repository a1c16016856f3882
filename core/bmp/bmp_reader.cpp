// The BMP reader. Every file reads as it did when Qt's reader (Qt 6.4) read
// BMP files for the program, with the program's rules on top, so that a
// slot file looks the same in every edition: where Qt's reader has a quirk
// that a stored file can meet, the quirk is kept, and said where it is kept.
//
// The order of the work: the first bytes are read once and every header
// check is made on them, the masks and palette are read and checked, and
// only then is the picture's memory taken; the pixels follow, through one
// block buffer of at most kBlockBytes.
#include "core/bmp/bmp_reader.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <memory>
#include <new>

#include "core/bmp/bmp_format.h"
#include "core/container/little_endian.h"
#include "core/error.h"
#include "core/image_limits.h"
#include "core/pixels/pixel_rows.h"

namespace bootpane {

namespace {

// One read of the pixels moves at most this much: a block of whole rows, or
// a piece of a row longer than a block. It is the only buffer the reader
// holds beside the picture, so a row of any length costs no more.
constexpr std::size_t kBlockBytes = 256 * 1024;

// The block buffer; its bytes are not set before they are read into. A
// shortage is the program's "Out of memory", as the picture's is.
struct Buffer {
  explicit Buffer(std::size_t bytesWanted) : bytes(new (std::nothrow) std::uint8_t[bytesWanted]), size(bytesWanted) {
    if (!bytes) throw Error(texts::kOutOfMemory);
  }
  std::uint8_t* data() const { return bytes.get(); }
  std::unique_ptr<std::uint8_t[]> bytes;
  std::size_t size;
};

constexpr std::uint32_t kPaletteFallback = 0xFF000000u;  // what Qt gives an index beyond an 8-bit palette

[[noreturn]] void Refuse() { throw Error(texts::kBitmapNotValid); }

// ---- Integers, one helper per width; offsets are bmp_format.h's ----

std::uint16_t U16(const std::uint8_t* bytes, std::size_t offset) { return DecodeFixed16(bytes + offset); }
std::int16_t S16(const std::uint8_t* bytes, std::size_t offset) { return std::int16_t(DecodeFixed16(bytes + offset)); }
std::uint32_t U32(const std::uint8_t* bytes, std::size_t offset) {
  return std::uint32_t(DecodeFixed32(bytes + offset));
}
std::int32_t S32(const std::uint8_t* bytes, std::size_t offset) { return DecodeFixed32(bytes + offset); }

// ---- The headers ----

// The file header and the largest info header, as far as the file has them.
struct Head {
  std::uint8_t bytes[bmp::kFileHeaderSize + bmp::kV5InfoHeaderSize] = {};
  std::size_t count = 0;
  std::uint64_t fileSize = 0;

  bool Has(std::size_t end) const { return count >= end; }
  bool Signed() const { return count >= 2 && bytes[bmp::kSignature] == 'B' && bytes[bmp::kSignature + 1] == 'M'; }
};

bool IsInfoHeaderOfFields(std::int32_t infoSize) {
  return infoSize == std::int32_t(bmp::kInfoHeaderSize) || infoSize == std::int32_t(bmp::kOs2InfoHeaderSize) ||
         infoSize == std::int32_t(bmp::kV4InfoHeaderSize) || infoSize == std::int32_t(bmp::kV5InfoHeaderSize);
}

// Uncompressed rows must all be in the file: a file cut short is refused,
// not shown with rows missing. This is decided before the headers are
// checked, on the fields as the 40-byte header lays them out whatever the
// header's size (the 12-byte header's sides as unsigned), the way the
// program always has; the picture's size is checked first, so a header that
// claims more than the limit is refused for its size whatever follows it.
//
// Returns whether the rows are long (longer than a block, at 16 bits or
// more, in an info header of 40 to 124 bytes): such rows are read from
// dataOffset itself, even where that lies inside the headers, and their
// 32-bit pixels whatever the alpha mask (ReadBmp).
bool CheckRowsPresent(const Head& head) {
  if (!head.Has(bmp::kBitCount + 2) || !head.Signed()) return false;
  const std::int64_t dataOffset = U32(head.bytes, bmp::kDataOffset);
  const std::uint32_t infoSize = U32(head.bytes, bmp::kInfoSize);
  std::int64_t width, height, bitCount;
  std::uint32_t compression = bmp::kUncompressed;
  if (infoSize == bmp::kCoreInfoHeaderSize) {
    width = U16(head.bytes, bmp::kCoreWidth);
    height = U16(head.bytes, bmp::kCoreHeight);
    bitCount = U16(head.bytes, bmp::kCoreBitCount);
  } else {
    width = S32(head.bytes, bmp::kWidth);
    height = std::abs(std::int64_t{S32(head.bytes, bmp::kHeight)});
    bitCount = U16(head.bytes, bmp::kBitCount);
    // An OS/2 2.x info header may stop before the compression field.
    const bool hasCompression =
        infoSize >= bmp::kCompression + 4 - bmp::kFileHeaderSize && head.Has(bmp::kCompression + 4);
    if (hasCompression) compression = U32(head.bytes, bmp::kCompression);
  }
  const bool uncompressed =
      compression == bmp::kUncompressed || compression == bmp::kBitFields || compression == bmp::kAlphaBitFields;
  const bool plainDepth = bitCount == 1 || bitCount == 2 || bitCount == 4 || bitCount == 8 || bitCount == 16 ||
                          bitCount == 24 || bitCount == 32;
  if (!uncompressed || !plainDepth || width <= 0 || height == 0) return false;
  CheckImageSize(width, height);
  const std::int64_t rowBytes = bmp::RowBytes(width, bitCount);  // both sides within the limit: no overflow
  if (std::uint64_t(dataOffset + rowBytes * height) > head.fileSize) throw Error(texts::kStreamReadError);
  return rowBytes > std::int64_t(kBlockBytes) && bitCount >= 16 && infoSize >= bmp::kInfoHeaderSize &&
         infoSize <= bmp::kV5InfoHeaderSize;
}

// What the file and info headers say, read as Qt's reader reads them: every
// field signed, and an info header whose size is not one of the four with
// fields read as the 12-byte core header, compression none.
struct Header {
  std::int32_t infoSize = 0;
  bool coreFields = false;
  std::int32_t dataOffset = 0;
  std::int32_t width = 0, height = 0;
  int bitCount = 0;
  std::int32_t compression = 0;
  std::int32_t pixelsPerMetreX = 0, pixelsPerMetreY = 0;
  std::int32_t colorsUsed = 0;
  // V4 and V5 only; zero elsewhere. (Qt's reader takes them from memory it
  // never set for a core header that claims 108 bytes or more; they matter
  // there only for an alpha mask of exactly 0xff000000 at 32 bits.)
  std::uint32_t masks[4] = {};

  // How many bytes of the info header Qt's reader reads as fields: an OS/2
  // 2.x header's last 24 bytes are not read at all.
  std::size_t FieldBytes() const {
    if (coreFields) return bmp::kCoreInfoHeaderSize;
    return infoSize == std::int32_t(bmp::kOs2InfoHeaderSize) ? bmp::kInfoHeaderSize : std::size_t(infoSize);
  }
  bool TopDown() const { return height < 0; }
  int Rows() const { return height < 0 ? -height : height; }
  bool HasHeaderMasks() const { return infoSize >= std::int32_t(bmp::kV4InfoHeaderSize); }
};

Header ReadFields(const Head& head) {
  if (!head.Signed() || !head.Has(bmp::kInfoSize + 4)) Refuse();
  Header h;
  h.dataOffset = S32(head.bytes, bmp::kDataOffset);
  h.infoSize = S32(head.bytes, bmp::kInfoSize);
  h.coreFields = !IsInfoHeaderOfFields(h.infoSize);
  if (h.coreFields) {
    if (!head.Has(bmp::kCoreBitCount + 2)) Refuse();
    h.width = S16(head.bytes, bmp::kCoreWidth);
    h.height = S16(head.bytes, bmp::kCoreHeight);
    if (S16(head.bytes, bmp::kCorePlanes) != 1) Refuse();
    h.bitCount = S16(head.bytes, bmp::kCoreBitCount);
    return h;
  }
  if (!head.Has(bmp::kFileHeaderSize + h.FieldBytes())) Refuse();
  h.width = S32(head.bytes, bmp::kWidth);
  h.height = S32(head.bytes, bmp::kHeight);
  if (S16(head.bytes, bmp::kPlanes) != 1) Refuse();
  h.bitCount = S16(head.bytes, bmp::kBitCount);
  h.compression = S32(head.bytes, bmp::kCompression);
  h.pixelsPerMetreX = S32(head.bytes, bmp::kXPelsPerMeter);
  h.pixelsPerMetreY = S32(head.bytes, bmp::kYPelsPerMeter);
  h.colorsUsed = S32(head.bytes, bmp::kColorsUsed);
  if (h.HasHeaderMasks()) {
    for (std::size_t i = 0; i < 4; ++i) h.masks[i] = U32(head.bytes, bmp::kRedMask + i * bmp::kMaskSize);
  }
  return h;
}

// The depths, compressions and sides Qt's reader takes. Its own limit,
// 16384 x 16384 pixels, is above the program's, which is checked after it.
void CheckFields(const Header& h) {
  const int bits = h.bitCount;
  const bool depth = bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
  const std::int32_t c = h.compression;
  const bool compression = c == std::int32_t(bmp::kUncompressed) || (bits == 4 && c == std::int32_t(bmp::kRle4)) ||
                           (bits == 8 && c == std::int32_t(bmp::kRle8)) ||
                           ((bits == 16 || bits == 32) && c == std::int32_t(bmp::kBitFields));
  if (!depth || !compression) Refuse();
  if (h.width <= 0 || h.height == 0 || h.height == std::numeric_limits<std::int32_t>::min()) Refuse();
  if (std::uint64_t(h.width) * std::uint64_t(h.Rows()) > std::uint64_t{16384} * 16384) Refuse();
}

// ---- Masks and palette ----

// One channel of a pixel: (bits & mask) >> shift, times scale. Qt's reader
// shifts by the mask's trailing zeros and scales by 256 / (the shifted mask
// + 1), so a channel of n bits reaches 256 - 2^(8-n) at most, and one of more
// than 8 bits always reads 0; the program keeps those colours.
struct Channel {
  std::uint32_t mask = 0;
  int shift = 0;
  std::uint32_t scale = 0;

  std::uint32_t Of(std::uint32_t bits) const { return (((bits & mask) >> shift) * scale) & 0xFF; }
};

Channel ChannelOfMask(std::uint32_t mask) {
  Channel c{mask, 0, 0};
  while (mask != 0 && (mask & 1) == 0) {
    ++c.shift;
    mask >>= 1;
  }
  if (mask == 0xFFFFFFFFu) Refuse();  // 256 / (mask + 1) would divide by zero
  c.scale = 256 / (mask + 1);
  return c;
}

// How the pixels become colours.
struct Pixels {
  // 1 to 8 bits: the colour of every index, those beyond the palette
  // included (Qt's conversion gives them white at 1 bit, black at 4 and 8).
  std::array<std::uint32_t, 256> colours{};
  // 16 to 32 bits: the channels, or the plain blue-green-red(-x) bytes.
  Channel red, green, blue;
  bool plainBytes = false;
  // Qt's reader would make an ARGB32 picture of this 32-bit file, and the
  // program refuses it (below).
  bool alphaPicture = false;
  std::int64_t dataStart = 0;  // where the rows or the RLE stream begin
};

// The file read forwards from a position, a byte or a run at a time, as Qt's
// reader reads its device: nothing past the end, and a read there gives
// what there was. The window onto the file is the block buffer.
class Cursor {
 public:
  Cursor(RandomAccessFile& file, Buffer& buffer, std::uint64_t position)
      : file_(file), buffer_(buffer), size_(file.Size()), position_(position) {}

  // False at the end, `byte` untouched, as Qt's getChar leaves it.
  bool Next(std::uint8_t& byte) {
    if (position_ < start_ || position_ >= end_) Fill();
    if (position_ >= end_) return false;
    byte = buffer_.data()[position_ - start_];
    ++position_;
    return true;
  }
  void Skip() {
    std::uint8_t ignored;
    Next(ignored);
  }
  // Up to `count` bytes; fewer only at the end.
  std::size_t Read(std::uint8_t* to, std::size_t count) {
    std::size_t done = 0;
    while (done < count && Next(to[done])) ++done;
    return done;
  }

 private:
  void Fill() {
    start_ = end_ = position_;
    if (position_ >= size_) return;
    const std::size_t wanted = std::size_t(std::min<std::uint64_t>(buffer_.size, size_ - position_));
    end_ = start_ + file_.ReadAt(position_, buffer_.data(), wanted);
  }

  RandomAccessFile& file_;
  Buffer& buffer_;
  std::uint64_t size_, position_;
  std::uint64_t start_ = 0, end_ = 0;
};

bool IsPaletteDepth(int bitCount) { return bitCount <= 8; }

// Where Qt's reader looks for the masks or palette: the end of the info
// header by its size, not where the fields stopped; a size that would seek
// before the file's start fails to move it from there.
std::int64_t MasksAndPaletteStart(const Header& h, std::uint64_t fileSize) {
  const std::int64_t fieldsEnd = std::int64_t(bmp::kFileHeaderSize + h.FieldBytes());
  if (std::uint64_t(fieldsEnd) >= fileSize) Refuse();  // nothing after the headers
  const std::int64_t byItsSize = std::int64_t{bmp::kFileHeaderSize} + h.infoSize;
  return byItsSize >= 0 ? byItsSize : fieldsEnd;
}

// The three masks a 40- or 64-byte header with kBitFields has after it.
void ReadMasksAfterHeader(RandomAccessFile& file, std::int64_t& position, std::uint32_t masks[3]) {
  std::uint8_t bytes[3 * bmp::kMaskSize];
  if (std::uint64_t(position) + sizeof bytes > file.Size() ||
      file.ReadAt(std::uint64_t(position), bytes, sizeof bytes) != sizeof bytes) {
    Refuse();
  }
  for (std::size_t i = 0; i < 3; ++i) masks[i] = U32(bytes, i * bmp::kMaskSize);
  position += std::int64_t(sizeof bytes);
}

// The palette's colours, and past it for the indices beyond it.
void ReadPalette(RandomAccessFile& file, const Header& h, std::int64_t& position, Pixels& px) {
  const std::int64_t entries = h.colorsUsed != 0 ? h.colorsUsed : std::int64_t{1} << h.bitCount;
  if (entries < 1 || entries > bmp::kMaxPaletteEntries) Refuse();
  const std::size_t entrySize =
      h.infoSize == std::int32_t(bmp::kCoreInfoHeaderSize) ? bmp::kCorePaletteEntrySize : bmp::kPaletteEntrySize;
  const std::size_t paletteBytes = std::size_t(entries) * entrySize;
  // Qt's reader stops at a palette that ends the file, even a whole one.
  if (std::uint64_t(position) + paletteBytes >= file.Size()) Refuse();
  std::uint8_t palette[bmp::kMaxPaletteEntries * bmp::kPaletteEntrySize];
  if (file.ReadAt(std::uint64_t(position), palette, paletteBytes) != paletteBytes) Refuse();
  const std::uint32_t beyond = h.bitCount == 1 ? kWhitePixel : kPaletteFallback;
  for (std::size_t i = 0; i < px.colours.size(); ++i) {
    const std::uint8_t* e = palette + i * entrySize;
    px.colours[i] =
        i < std::size_t(entries) ? kOpaque | (std::uint32_t{e[2]} << 16) | (std::uint32_t{e[1]} << 8) | e[0] : beyond;
  }
  position += std::int64_t(paletteBytes);
}

// Reads what lies between the info header and the pixels, as Qt's reader
// does: the masks of a 40- or 64-byte header with kBitFields, or the
// palette; and finds where the pixels start.
Pixels ReadMasksAndPalette(RandomAccessFile& file, const Header& h) {
  std::int64_t position = MasksAndPaletteStart(h, file.Size());
  Pixels px;
  const bool bitFields = h.compression == std::int32_t(bmp::kBitFields);
  std::uint32_t masks[4] = {h.masks[0], h.masks[1], h.masks[2], h.masks[3]};
  if (!h.HasHeaderMasks() && bitFields) ReadMasksAfterHeader(file, position, masks);
  px.alphaPicture = h.bitCount == 32 && h.compression == std::int32_t(bmp::kUncompressed) && masks[3] == 0xFF000000u;
  if (IsPaletteDepth(h.bitCount)) {
    ReadPalette(file, h, position, px);
  } else if (bitFields) {
    px.red = ChannelOfMask(masks[0]);
    px.green = ChannelOfMask(masks[1]);
    px.blue = ChannelOfMask(masks[2]);
    ChannelOfMask(masks[3]);  // alpha is dropped, but a mask of all ones is refused all the same
  } else if (h.bitCount == 16) {
    // 5-5-5, each channel's five bits made the top of a byte.
    px.red = {0x7C00, 7, 1};
    px.green = {0x03E0, 2, 1};
    px.blue = {0x001F, 0, 8};
  } else {
    px.plainBytes = true;
  }
  // A dataOffset inside what was read already is not followed backwards.
  px.dataStart = h.dataOffset >= 0 && h.dataOffset > position ? h.dataOffset : position;
  return px;
}

// ---- The picture ----

// `target` as a width x height picture: kept when it is one, else let go of
// before new memory is taken, so a load never holds more than the picture
// shown and this one.
void TakePicture(Picture& target, int width, int height, PictureMemory& memory) {
  if (!target.empty() && target.width() == width && target.height() == height) return;
  target = Picture();
  target = Picture(width, height, memory);
}

// Where the rows land: file row r is picture row height - 1 - r, or r when
// the rows run top-down.
struct RowMap {
  Picture& picture;
  bool topDown;

  std::uint32_t* Row(int fileRow) { return picture.Row(topDown ? fileRow : picture.height() - 1 - fileRow); }
  void FillFrom(int fileRow, std::uint32_t pixel) {
    for (int r = fileRow; r < picture.height(); ++r) std::fill_n(Row(r), picture.width(), pixel);
  }
};

// Short only where the file shrank since its size was taken.
void ReadExactly(RandomAccessFile& file, std::uint64_t offset, std::uint8_t* to, std::size_t count) {
  if (file.ReadAt(offset, to, count) != count) throw Error(texts::kStreamReadError);
}

// Converts `count` pixels of a row, held in `src` from the first of them on
// (under 8 bits, that first pixel begins a byte), into `dst`.
using RowConverter = void (*)(const Pixels& px, const std::uint8_t* src, int count, std::uint32_t* dst);

void Palette1(const Pixels& px, const std::uint8_t* src, int count, std::uint32_t* dst) {
  for (int i = 0; i < count; ++i) dst[i] = px.colours[(src[i / 8] >> (7 - i % 8)) & 1];
}
void Palette4(const Pixels& px, const std::uint8_t* src, int count, std::uint32_t* dst) {
  for (int i = 0; i < count; ++i) dst[i] = px.colours[(src[i / 2] >> (i % 2 == 0 ? 4 : 0)) & 0x0F];
}
void Palette8(const Pixels& px, const std::uint8_t* src, int count, std::uint32_t* dst) {
  for (int i = 0; i < count; ++i) dst[i] = px.colours[src[i]];
}
void Bgr24(const Pixels&, const std::uint8_t* src, int count, std::uint32_t* dst) {
  PixelsFromBgr24(src, std::size_t(count), dst);
}
void Bgrx32(const Pixels&, const std::uint8_t* src, int count, std::uint32_t* dst) {
  PixelsFromBgrx32(src, std::size_t(count), dst);
}
std::uint32_t FromChannels(const Pixels& px, std::uint32_t bits) {
  return kOpaque | (px.red.Of(bits) << 16) | (px.green.Of(bits) << 8) | px.blue.Of(bits);
}
void Masked16(const Pixels& px, const std::uint8_t* src, int count, std::uint32_t* dst) {
  for (int i = 0; i < count; ++i) dst[i] = FromChannels(px, DecodeFixed16(src + 2 * i));
}
void Masked32(const Pixels& px, const std::uint8_t* src, int count, std::uint32_t* dst) {
  for (int i = 0; i < count; ++i) dst[i] = FromChannels(px, std::uint32_t(DecodeFixed32(src + 4 * i)));
}

RowConverter ConverterFor(const Header& h, const Pixels& px) {
  switch (h.bitCount) {
    case 1: return Palette1;
    case 4: return Palette4;
    case 8: return Palette8;
    case 16: return Masked16;
    case 24: return Bgr24;  // 24 bits are never masked
    default: return px.plainBytes ? Bgrx32 : Masked32;
  }
}

// Uncompressed rows, `rowBytes` apart from `start`, as many as the file holds
// whole; a block of whole rows per read, or a row longer than a block in
// pieces of whole pixels (whole bytes under 8 bits) without its padding.
struct RowSource {
  RandomAccessFile& file;
  Buffer& buffer;
  std::uint64_t start;
  std::int64_t rowBytes;
  int bitCount;
};

// Converts file rows [first, first + rows), of which only `bytesPerRow`
// bytes each are present (fewer than a row's only for a last, partial one).
void ConvertRows(const RowSource& s, const Pixels& px, RowConverter convert, RowMap& out, int first, int rows,
                 std::int64_t bytesPerRow) {
  const int width = out.picture.width();
  const int pixelsInBytes = int(std::min<std::int64_t>(width, bytesPerRow * 8 / s.bitCount));
  const std::int64_t usedBytes = (std::int64_t(pixelsInBytes) * s.bitCount + 7) / 8;
  if (s.rowBytes <= std::int64_t(s.buffer.size)) {
    const int rowsPerBlock = int(std::int64_t(s.buffer.size) / s.rowBytes);
    for (int done = 0; done < rows;) {
      const int n = std::min(rowsPerBlock, rows - done);
      const std::uint64_t at = s.start + std::uint64_t(first + done) * std::uint64_t(s.rowBytes);
      ReadExactly(s.file, at, s.buffer.data(), std::size_t((n - 1) * s.rowBytes + usedBytes));
      for (int i = 0; i < n; ++i) {
        convert(px, s.buffer.data() + i * s.rowBytes, pixelsInBytes, out.Row(first + done + i));
      }
      done += n;
    }
    return;
  }
  const std::int64_t unitBytes = s.bitCount >= 8 ? s.bitCount / 8 : 1;
  const std::int64_t unitPixels = s.bitCount >= 8 ? 1 : 8 / s.bitCount;
  const std::int64_t pieceBytes = std::int64_t(s.buffer.size) / unitBytes * unitBytes;
  for (int r = first; r < first + rows; ++r) {
    std::uint32_t* row = out.Row(r);
    for (std::int64_t offset = 0; offset < usedBytes; offset += pieceBytes) {
      const std::int64_t bytes = std::min(pieceBytes, usedBytes - offset);
      const std::int64_t firstPixel = offset / unitBytes * unitPixels;
      const int count = int(std::min<std::int64_t>(pixelsInBytes - firstPixel, bytes / unitBytes * unitPixels));
      ReadExactly(s.file, s.start + std::uint64_t(r) * std::uint64_t(s.rowBytes) + std::uint64_t(offset),
                  s.buffer.data(), std::size_t(bytes));
      convert(px, s.buffer.data(), count, row + firstPixel);
    }
  }
}

// Rows the file does not hold are left as Qt's reader leaves them, which the
// program then fills: at 16 bits and more white, in a palette picture index
// 0's colour. Qt's reader takes a last, partial row's bytes at 1 and 8 bits
// (the rest of the row index 0) and drops it at 4, 16, 24 and 32.
void ReadUncompressed(const RowSource& s, const Pixels& px, RowConverter convert, RowMap& out) {
  const int height = out.picture.height();
  const std::uint64_t size = s.file.Size();
  const std::uint64_t available = size > s.start ? size - s.start : 0;
  const int whole = int(std::min<std::uint64_t>(height, available / std::uint64_t(s.rowBytes)));
  ConvertRows(s, px, convert, out, 0, whole, s.rowBytes);
  if (whole == height) return;
  out.FillFrom(whole, IsPaletteDepth(s.bitCount) ? px.colours[0] : kWhitePixel);
  const std::int64_t partBytes = std::int64_t(available - std::uint64_t(whole) * std::uint64_t(s.rowBytes));
  if ((s.bitCount == 1 || s.bitCount == 8) && partBytes > 0) ConvertRows(s, px, convert, out, whole, 1, partBytes);
}

// ---- RLE ----

// Qt's reader decodes an RLE stream into a picture of one byte a pixel, rows
// `stride` bytes apart (the width rounded up to 4) and bottom-up, and turns
// it the right way up afterwards for a negative height. A run is cut only
// where it would pass the end of the last row in memory, so a run that
// passes the end of its own row goes on into the row after it in memory,
// the one decoded before it: the bytes of the padding are lost, and the run
// goes on from that row's first pixel. Positions here are those bytes.
class RleCanvas {
 public:
  RleCanvas(RowMap& out, const Pixels& px)
      : out_(out),
        px_(px),
        width_(out.picture.width()),
        height_(out.picture.height()),
        stride_(bmp::RowBytes(width_, 8)) {}

  // Where the stream's row y (0 first) starts in memory.
  std::int64_t RowStart(int y) const { return std::int64_t(height_ - y - 1) * stride_; }
  // The end of the last row in memory, the stream's first.
  std::int64_t End() const { return RowStart(0) + width_; }

  void Put(std::int64_t at, std::uint8_t index) {
    const int memoryRow = int(at / stride_), column = int(at % stride_);
    if (column >= width_) return;  // padding
    // Memory row m holds file row height - 1 - m.
    out_.Row(height_ - 1 - memoryRow)[column] = px_.colours[index];
  }

 private:
  RowMap& out_;
  const Pixels& px_;
  int width_, height_;
  std::int64_t stride_;
};

// The decoding state both depths share, and their common escapes.
struct RleState {
  int x = 0, y = 0;
  std::int64_t p = 0;
};

// End of line and delta, as Qt's reader moves: a jump is held inside the
// picture (past the right edge to the last column, past the top to the last
// row), so a jump never ends the stream.
void RleEndOfLine(RleState& s, const RleCanvas& canvas) {
  s.x = 0;
  ++s.y;
  s.p = canvas.RowStart(s.y);
}
void RleDelta(RleState& s, const RleCanvas& canvas, Cursor& in, int width, int height) {
  std::uint8_t step = 0;  // a jump cut off by the end of the file moves nowhere that matters: nothing follows
  in.Next(step);
  s.x += step;
  in.Next(step);
  s.y += step;
  if (unsigned(s.x) >= unsigned(width)) s.x = width - 1;
  if (unsigned(s.y) >= unsigned(height)) s.y = height - 1;
  s.p = canvas.RowStart(s.y) + s.x;
}
// A run's length, cut where it would pass the end of the last row in memory.
std::uint8_t RleCut(std::uint8_t length, const RleState& s, const RleCanvas& canvas) {
  return s.p + length > canvas.End() ? std::uint8_t(canvas.End() - s.p) : length;
}

// Where the stream ends inside a run's colour byte (at 8 bits) or a literal
// run's odd last byte (at 4 bits), Qt's reader paints with a byte it never
// set; here the missing byte reads as 0, as if the file had one more zero.
void DecodeRle8(Cursor& in, RleCanvas& canvas, int width, int height) {
  RleState s;
  s.p = canvas.RowStart(0);
  std::uint8_t literal[255];
  while (s.y < height) {
    std::uint8_t b;
    if (!in.Next(b)) break;
    if (b != 0) {  // a run of one colour
      const std::uint8_t length = RleCut(b, s, canvas);
      std::uint8_t index = 0;
      in.Next(index);
      for (int i = 0; i < length; ++i) canvas.Put(s.p + i, index);
      s.x += length;
      s.p += length;
      continue;
    }
    if (!in.Next(b) || b == bmp::kRleEndOfBitmap) break;
    if (b == bmp::kRleEndOfLine) {
      RleEndOfLine(s, canvas);
    } else if (b == bmp::kRleDelta) {
      RleDelta(s, canvas, in, width, height);
    } else {  // literal pixels; the padding follows the cut length, not the stored one
      const std::uint8_t length = RleCut(b, s, canvas);
      if (in.Read(literal, length) != length) Refuse();
      for (int i = 0; i < length; ++i) canvas.Put(s.p + i, literal[i]);
      if (length & 1) in.Skip();
      s.x += length;
      s.p += length;
    }
  }
}

// At 4 bits a byte missing from a run leaves the byte before it in its place
// (for the first one, the run's length), as Qt's reader does.
void DecodeRle4(Cursor& in, RleCanvas& canvas, int width, int height) {
  RleState s;
  s.p = canvas.RowStart(0);
  while (s.y < height) {
    std::uint8_t b;
    if (!in.Next(b)) break;
    if (b != 0) {  // a run of two alternating colours
      const int length = RleCut(b, s, canvas);
      b = std::uint8_t(length);
      in.Next(b);
      for (int i = 0; i < length; ++i) canvas.Put(s.p + i, i % 2 == 0 ? b >> 4 : b & 0x0F);
      s.x += length;
      s.p += length;
      continue;
    }
    if (!in.Next(b) || b == bmp::kRleEndOfBitmap) break;
    if (b == bmp::kRleEndOfLine) {
      RleEndOfLine(s, canvas);
    } else if (b == bmp::kRleDelta) {
      RleDelta(s, canvas, in, width, height);
    } else {  // literal pixels, two a byte, the bytes padded to 16 bits
      const int length = RleCut(b, s, canvas);
      b = std::uint8_t(length);
      for (int i = 0; i + 1 < length; i += 2) {
        in.Next(b);
        canvas.Put(s.p + i, b >> 4);
        canvas.Put(s.p + i + 1, b & 0x0F);
      }
      if (length & 1) {
        std::uint8_t last = 0;
        in.Next(last);
        canvas.Put(s.p + length - 1, last >> 4);
      }
      if ((((length & 3) + 1) & 2) == 2) in.Skip();
      s.x += length;
      s.p += length;
    }
  }
}

// The file's first bytes, as many as the largest headers take.
Head ReadHead(RandomAccessFile& file) {
  Head head;
  head.fileSize = file.Size();
  if (head.fileSize < bmp::kFileHeaderSize) throw Error(texts::kStreamReadError);
  head.count = file.ReadAt(0, head.bytes, std::size_t(std::min<std::uint64_t>(sizeof head.bytes, head.fileSize)));
  return head;
}

}  // namespace

void ReadBmp(RandomAccessFile& file, Picture& target, PictureMemory& memory) {
  const Head head = ReadHead(file);
  const bool longRows = CheckRowsPresent(head);
  const Header h = ReadFields(head);
  CheckFields(h);
  CheckImageSize(h.width, h.Rows());
  Pixels px = ReadMasksAndPalette(file, h);
  // Qt's reader would make an ARGB32 picture where the program asked for
  // RGB32, which the program refused; rows read in pieces never met that.
  if (px.alphaPicture && !longRows) Refuse();
  if (longRows) px.dataStart = std::uint32_t(h.dataOffset);

  TakePicture(target, h.width, h.Rows(), memory);
  target.pixelsPerMetreX = h.pixelsPerMetreX;
  target.pixelsPerMetreY = h.pixelsPerMetreY;
  Buffer buffer(std::size_t(std::min<std::uint64_t>(kBlockBytes, head.fileSize)));
  RowMap out{target, h.TopDown()};
  if (h.compression == std::int32_t(bmp::kRle8) || h.compression == std::int32_t(bmp::kRle4)) {
    target.Fill(px.colours[0]);  // what the stream never reaches
    Cursor in(file, buffer, std::uint64_t(px.dataStart));
    RleCanvas canvas(out, px);
    if (h.compression == std::int32_t(bmp::kRle8)) {
      DecodeRle8(in, canvas, h.width, h.Rows());
    } else {
      DecodeRle4(in, canvas, h.width, h.Rows());
    }
    return;
  }
  const RowSource rows{file, buffer, std::uint64_t(px.dataStart), bmp::RowBytes(h.width, h.bitCount), h.bitCount};
  ReadUncompressed(rows, px, ConverterFor(h, px), out);
}

std::optional<Size> ReadBmpSize(RandomAccessFile& file) {
  try {
    const Head head = ReadHead(file);
    CheckRowsPresent(head);
    const Header h = ReadFields(head);
    CheckFields(h);
    if (!ImageSizeFits(h.width, h.Rows())) return std::nullopt;
    return Size{h.width, h.Rows()};
  } catch (const Error&) {
    return std::nullopt;
  }
}

}  // namespace bootpane
