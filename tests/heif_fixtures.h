// Small HEIC and AVIF files, some made to cost the most to decode. A picture
// is coded by libheif's own encoder (x265, aom); a grid is written here box
// by box around a tile taken from such a file, as Debian's libheif writes no
// grid, and a declared size is set by patching the `ispe` boxes of an
// encoded file where they stand.
#pragma once

#include <QByteArray>
#include <cstdint>

namespace bootpane::testing {

enum class HeifCodec { kHevc, kAv1 };

// A whole file of one picture, `width` x `height`, coded by libheif (a
// colour gradient; with an alpha plane of its own where `alpha`). Throws
// std::runtime_error where libheif has no encoder for the codec.
QByteArray EncodedHeif(HeifCodec codec, int width, int height, bool alpha = false);

// A whole file of one flat colour, `rgb` (0xRRGGBB) as the coded values,
// with an nclx colour box naming `primaries` (H.273's numbers: 1 BT.709,
// 12 Display P3), sRGB's transfer curve, BT.601's matrix and full range.
QByteArray EncodedHeifOfColour(HeifCodec codec, int width, int height, std::uint32_t rgb, int primaries);

// `encoded` (an EncodedHeif file) with the `ispe` box of item `index`
// (counted from 0 in the order they stand) declaring `width` x `height`;
// the coded pixels stay as they are.
QByteArray WithDeclaredSize(QByteArray encoded, int index, std::uint32_t width, std::uint32_t height);

struct HeifGridShape {
  std::uint32_t declaredWidth, declaredHeight;  // the grid item's `ispe`
  std::uint32_t outputWidth, outputHeight;      // the grid's own size, which libheif decodes at
  int columns = 1, rows = 1;
};

// A file whose primary item is a grid of columns x rows tiles, each the
// picture of `encoded` (an EncodedHeif file without alpha), all of them one
// copy of its coded bytes.
QByteArray HeifGrid(const QByteArray& encoded, HeifCodec codec, const HeifGridShape& shape);

}  // namespace bootpane::testing
