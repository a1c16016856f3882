// What each dither buys, in one picture: the sized picture and its three
// versions in device colours side by side, and under each the same crop
// enlarged, taken where plain truncation bands most, with the blurred error
// of each (core/pixels/dither_measure.h) written over its column.
//
//   ORIGINAL        NONE 3.52       ORDERED 1.10    DIFFUSION 0.63
//   [picture]       [picture]       [picture]       [picture]      each fitted
//   [crop x zoom]   [crop x zoom]   [crop x zoom]   [crop x zoom]  into a box
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "core/image_limits.h"
#include "core/pixels/dithers.h"
#include "core/pixels/picture.h"
#include "core/pixels/placement.h"
#include "core/sheets/drawing.h"

namespace bootpane {

inline constexpr int kPreviewColumns = 4;  // the original, none, ordered, diffusion
inline constexpr std::array<Dither, 3> kPreviewDithers = {Dither::kNone, Dither::kOrdered, Dither::kDiffusion};
inline constexpr Size kPreviewPanelBox{400, 300};  // the largest a picture is shown
inline constexpr Size kPreviewCropSize{100, 75};   // the largest crop, before enlarging
inline constexpr int kPreviewTextScale = 2;
inline constexpr std::uint32_t kPreviewBackground = 0xFF303030u;
inline constexpr std::uint32_t kPreviewText = 0xFFFFFFFFu;
inline constexpr std::uint32_t kPreviewCropFrame = 0xFFFF3030u;  // where the crop is, on the original

// The largest sized picture a preview is made of. Beside the picture, the
// preview holds one device copy of it at a time and, while a dither's error
// is measured, the measure's tables of sums (core/pixels/dither_measure.h),
// which together come to several times the picture; at this many pixels
// that stays within the command's memory bound, at the picture limit it
// would not.
inline constexpr std::int64_t kMaxPreviewPixels =
    kMaxImagePixels < (std::int64_t{1} << 24) ? kMaxImagePixels : std::int64_t{1} << 24;
// The widest row: every preview shows error diffusion, which carries its
// errors for each column of a row and the next, as `convert --dither
// diffusion` does and within the same limit.
inline constexpr std::int64_t kMaxPreviewWidth =
    kMaxImageWidth < (std::int64_t{1} << 20) ? kMaxImageWidth : std::int64_t{1} << 20;

// Nothing when a preview of a picture of that size can be made; else why
// not, naming the size: "size 8192 x 8192: the dither preview is made of at
// most 16777216 pixels", "size 2000000 x 1: the dither preview is made of at
// most 1048576 pixels in a row".
std::optional<std::string> PreviewSizeRefusal(int width, int height);

struct DitherPreviewLayout {
  Size size;
  std::array<Rect, kPreviewColumns> titles{};  // where each column's title starts
  std::array<Rect, kPreviewColumns> panels{};  // each picture, fitted into kPreviewPanelBox
  std::array<Rect, kPreviewColumns> crops{};   // each crop, enlarged `zoom` times
  int zoom = 1;
};

// For a sized picture of `sized` pixels and a crop of `crop` pixels.
DitherPreviewLayout LayOutDitherPreview(Size sized, Size crop);

// The crop of `cropSize` (at most the picture's size) where plain
// truncation bands most: the most pixels where `truncated` steps to its
// neighbour while `original` changes by no more than a level or two there,
// the mark of a smooth gradient cut into flat bands. The centre when
// nothing bands.
Rect BandiestCrop(ConstPictureView original, ConstPictureView truncated, Size cropSize);

struct DitherPreview {
  Picture picture;
  Rect crop;  // in the sized picture
  // The blurred mean error of none, ordered and diffusion; nothing for a
  // picture smaller than the blur (5 x 5).
  std::array<std::optional<double>, 3> errors{};
};

// `sized` at least 1 x 1; one that PreviewSizeRefusal refuses throws Error
// with its text before any memory is taken.
DitherPreview MakeDitherPreview(ConstPictureView sized, PictureMemory& memory);

// "none", "ordered", "diffusion"; an error as "3.52", or "-" for none.
const char* DitherName(Dither dither);
std::string ErrorText(const std::optional<double>& error);

}  // namespace bootpane
