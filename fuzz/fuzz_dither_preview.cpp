// Arbitrary bytes as a sized picture for `convert --preview`, drawn as the
// dither preview (core/sheets/dither_preview.h):
//   0  u16 le  width - 1     2  u16 le  height - 1
//   4  ...     the pixels' red, green and blue, three bytes a pixel, row by
//              row, repeated as often as the picture needs (grey 0x80 when
//              none are given)
// Pictures of up to 2^14 pixels are drawn, so that each run is quick; a size
// past what the preview is made of must be refused before a pixel is read
// (the picture handed over then has one pixel of memory behind it). A
// preview drawn must have the layout's size, the crop inside the picture at
// the size the layout allows, and an error for each dither exactly where
// the picture is at least the blur's side, each finite and not negative.
// Anything else is a finding, and so is memory beyond -malloc_limit_mb.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "core/error.h"
#include "core/pixels/dither_measure.h"
#include "core/sheets/dither_preview.h"

namespace {

using namespace bootpane;

constexpr std::size_t kOptionBytes = 4;
constexpr std::int64_t kMostPixelsDrawn = std::int64_t{1} << 14;

void CheckPreview(const DitherPreview& preview, Size sized) {
  const Rect& crop = preview.crop;
  if (crop.width != std::min(sized.width, kPreviewCropSize.width) ||
      crop.height != std::min(sized.height, kPreviewCropSize.height)) {
    std::abort();
  }
  if (crop.x < 0 || crop.y < 0 || crop.x + crop.width > sized.width || crop.y + crop.height > sized.height) {
    std::abort();
  }
  const DitherPreviewLayout layout = LayOutDitherPreview(sized, {crop.width, crop.height});
  if (preview.picture.width() != layout.size.width || preview.picture.height() != layout.size.height) std::abort();
  const bool measured = sized.width >= kMeasureBlurSide && sized.height >= kMeasureBlurSide;
  for (const std::optional<double>& error : preview.errors) {
    if (error.has_value() != measured) std::abort();
    if (error && (!std::isfinite(*error) || *error < 0)) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < kOptionBytes) return 0;
  const Size sized{1 + (data[0] | data[1] << 8), 1 + (data[2] | data[3] << 8)};
  if (PreviewSizeRefusal(sized.width, sized.height)) {
    std::uint32_t pixel = 0xFF808080u;
    try {
      MakeDitherPreview(ConstPictureView{&pixel, sized.width, sized.height, 0}, HeapPictureMemory());
    } catch (const Error&) {
      return 0;
    }
    std::abort();  // made of a size it refuses
  }
  if (std::int64_t{sized.width} * sized.height > kMostPixelsDrawn) return 0;
  const std::uint8_t* pixels = data + kOptionBytes;
  const std::size_t pixelBytes = (size - kOptionBytes) / 3 * 3;
  Picture picture(sized.width, sized.height, HeapPictureMemory());
  std::size_t at = 0;
  for (int y = 0; y < sized.height; ++y) {
    std::uint32_t* row = picture.view().Row(y);
    for (int x = 0; x < sized.width; ++x) {
      if (pixelBytes == 0) {
        row[x] = 0xFF808080u;
        continue;
      }
      row[x] = 0xFF000000u | std::uint32_t(pixels[at]) << 16 | std::uint32_t(pixels[at + 1]) << 8 | pixels[at + 2];
      at = (at + 3) % pixelBytes;
    }
  }
  CheckPreview(MakeDitherPreview(picture.view(), HeapPictureMemory()), sized);
  return 0;
}
