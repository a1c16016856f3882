#include "core/sheets/dither_preview.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "core/error.h"
#include "core/pixels/dither_measure.h"
#include "core/pixels/smooth_scale.h"

namespace bootpane {

namespace {

constexpr int kMargin = 16, kGap = 16;

int ChannelOf(std::uint32_t pixel, int channel) { return int((pixel >> (8 * channel)) & 0xFF); }

// A band's edge at (x, y): truncated steps to the right or downward
// neighbour while the original barely changes there.
bool BandEdge(ConstPictureView original, ConstPictureView truncated, int x, int y, int dx, int dy) {
  const std::uint32_t a = original.Row(y)[x], b = original.Row(y + dy)[x + dx];
  const std::uint32_t ta = truncated.Row(y)[x], tb = truncated.Row(y + dy)[x + dx];
  if (ta == tb) return false;
  for (int c = 0; c < 3; ++c) {
    if (std::abs(ChannelOf(a, c) - ChannelOf(b, c)) > 2) return false;
  }
  return true;
}

Picture Fitted(ConstPictureView picture, Size box, PictureMemory& memory) {
  const Placement placement = PlacePicture({picture.width, picture.height}, box, Fit::kStretch);
  Picture fitted(box.width, box.height, memory);
  PlaceOnBackground(picture, placement, 0, fitted.view());
  return fitted;
}

// The picture at its own size when it fits the box, else shrunk to fit.
Size PanelSize(Size sized) {
  if (sized.width <= kPreviewPanelBox.width && sized.height <= kPreviewPanelBox.height) return sized;
  return PlacePicture(sized, kPreviewPanelBox, Fit::kContain).scaled;
}

void Blit(PictureView target, const Rect& at, ConstPictureView source) {
  const PictureView area = SubView(target, at);
  for (int y = 0; y < std::min(area.height, source.height); ++y) {
    std::copy(source.Row(y), source.Row(y) + std::min(area.width, source.width), area.Row(y));
  }
}

// `crop` of `picture`, each pixel a zoom x zoom block.
void BlitEnlarged(PictureView target, const Rect& at, ConstPictureView picture, const Rect& crop, int zoom) {
  for (int y = 0; y < crop.height; ++y) {
    for (int x = 0; x < crop.width; ++x) {
      FillRect(target, {at.x + x * zoom, at.y + y * zoom, zoom, zoom}, picture.Row(crop.y + y)[crop.x + x]);
    }
  }
}

}  // namespace

const char* DitherName(Dither dither) {
  switch (dither) {
    case Dither::kNone: return "none";
    case Dither::kOrdered: return "ordered";
    case Dither::kDiffusion: return "diffusion";
  }
  return "";
}

// By hand rather than by printf: the command line runs in the user's locale,
// which may write a decimal comma.
std::string ErrorText(const std::optional<double>& error) {
  if (!error) return "-";
  const long long hundredths = std::llround(*error * 100);
  const std::string fraction = std::to_string(hundredths % 100);
  return std::to_string(hundredths / 100) + "." + (fraction.size() < 2 ? "0" : "") + fraction;
}

DitherPreviewLayout LayOutDitherPreview(Size sized, Size crop) {
  DitherPreviewLayout layout;
  const Size panel = PanelSize(sized);
  layout.zoom = std::max(1, std::min(kPreviewPanelBox.width / std::max(1, crop.width),
                                     kPreviewPanelBox.height / std::max(1, crop.height)));
  const Size zoomed{crop.width * layout.zoom, crop.height * layout.zoom};
  const int titleHeight = kGlyphHeight * kPreviewTextScale;
  const int longestTitle = TextWidth("DIFFUSION 00.00", kPreviewTextScale);
  const int columnWidth = std::max({panel.width, zoomed.width, longestTitle});
  const int panelTop = kMargin + titleHeight + kGap / 2;
  const int cropTop = panelTop + panel.height + kGap;
  for (int i = 0; i < kPreviewColumns; ++i) {
    const int left = kMargin + i * (columnWidth + kGap);
    layout.titles[std::size_t(i)] = {left, kMargin, columnWidth, titleHeight};
    layout.panels[std::size_t(i)] = {left, panelTop, panel.width, panel.height};
    layout.crops[std::size_t(i)] = {left, cropTop, zoomed.width, zoomed.height};
  }
  layout.size = {2 * kMargin + kPreviewColumns * columnWidth + (kPreviewColumns - 1) * kGap,
                 cropTop + zoomed.height + kMargin};
  return layout;
}

Rect BandiestCrop(ConstPictureView original, ConstPictureView truncated, Size cropSize) {
  const int w = original.width, h = original.height;
  // Edges counted per pixel, summed over every top-left rectangle, so that
  // each crop's count costs four reads. 32 bits hold any count: a picture
  // has at most 2^26 pixels (core/image_limits.h).
  std::vector<std::int32_t> sums(std::size_t(w + 1) * std::size_t(h + 1), 0);
  const auto at = [&](int x, int y) -> std::int32_t& {
    return sums[std::size_t(y) * std::size_t(w + 1) + std::size_t(x)];
  };
  for (int y = 0; y < h; ++y) {
    std::int32_t rowSum = 0;
    for (int x = 0; x < w; ++x) {
      rowSum += (x + 1 < w && BandEdge(original, truncated, x, y, 1, 0)) ||
                (y + 1 < h && BandEdge(original, truncated, x, y, 0, 1));
      at(x + 1, y + 1) = at(x + 1, y) + rowSum;
    }
  }
  const int cw = cropSize.width, ch = cropSize.height;
  Rect best{(w - cw) / 2, (h - ch) / 2, cw, ch};
  std::int32_t bestCount = 0;
  // Every crop on a grid of a quarter crop: fine enough to centre a band.
  const int stepX = std::max(1, cw / 4), stepY = std::max(1, ch / 4);
  for (int y = 0; y + ch <= h; y += stepY) {
    for (int x = 0; x + cw <= w; x += stepX) {
      const std::int32_t count = at(x + cw, y + ch) - at(x, y + ch) - at(x + cw, y) + at(x, y);
      if (count > bestCount) bestCount = count, best = {x, y, cw, ch};
    }
  }
  return best;
}

std::optional<std::string> PreviewSizeRefusal(int width, int height) {
  const std::string size = "size " + std::to_string(width) + " x " + std::to_string(height);
  if (width > kMaxPreviewWidth) {
    return size + ": the dither preview is made of at most " + std::to_string(kMaxPreviewWidth) + " pixels in a row";
  }
  if (std::int64_t{width} * height > kMaxPreviewPixels) {
    return size + ": the dither preview is made of at most " + std::to_string(kMaxPreviewPixels) + " pixels";
  }
  return std::nullopt;
}

namespace {

// Column `column` of the preview: its panel, its enlarged crop and its title.
void DrawColumn(PictureView out, const DitherPreviewLayout& layout, int column, ConstPictureView picture,
                const Rect& crop, const std::string& title, PictureMemory& memory) {
  const Rect& panel = layout.panels[std::size_t(column)];
  const bool ownSize = panel.width == picture.width && panel.height == picture.height;
  if (ownSize) {
    Blit(out, panel, picture);
  } else {
    const Picture fitted = Fitted(picture, {panel.width, panel.height}, memory);
    Blit(out, panel, fitted.view());
  }
  BlitEnlarged(out, layout.crops[std::size_t(column)], picture, crop, layout.zoom);
  const Rect& at = layout.titles[std::size_t(column)];
  DrawText(out, at.x, at.y, title, kPreviewText, kPreviewTextScale);
}

}  // namespace

DitherPreview MakeDitherPreview(ConstPictureView sized, PictureMemory& memory) {
  if (const std::optional<std::string> refusal = PreviewSizeRefusal(sized.width, sized.height)) throw Error(*refusal);
  DitherPreview preview;
  const Size cropSize{std::min(sized.width, kPreviewCropSize.width), std::min(sized.height, kPreviewCropSize.height)};
  const DitherPreviewLayout layout = LayOutDitherPreview({sized.width, sized.height}, cropSize);
  preview.picture = Picture(layout.size.width, layout.size.height, memory);
  preview.picture.Fill(kPreviewBackground);
  const PictureView out = preview.picture.view();
  // One device copy at a time, each drawn before the next is made in its
  // place; truncation's comes first, as the crop is chosen on it.
  Picture shown(sized.width, sized.height, memory);
  const bool measured = sized.width >= kMeasureBlurSide && sized.height >= kMeasureBlurSide;
  for (std::size_t i = 0; i < kPreviewDithers.size(); ++i) {
    ToDeviceColours(sized, kPreviewDithers[i], shown.view());
    if (measured) preview.errors[i] = BlurredMeanError(sized, shown.view());
    if (i == 0) {
      preview.crop = BandiestCrop(sized, shown.view(), cropSize);
      DrawColumn(out, layout, 0, sized, preview.crop, "ORIGINAL", memory);
    }
    DrawColumn(out, layout, int(i) + 1, shown.view(), preview.crop,
               std::string(DitherName(kPreviewDithers[i])) + " " + ErrorText(preview.errors[i]), memory);
  }
  // Where the crop was taken, on the original's panel.
  const Rect& panel = layout.panels[0];
  const Rect marked{panel.x + int(std::int64_t(preview.crop.x) * panel.width / sized.width),
                    panel.y + int(std::int64_t(preview.crop.y) * panel.height / sized.height),
                    std::max(2, int(std::int64_t(preview.crop.width) * panel.width / sized.width)),
                    std::max(2, int(std::int64_t(preview.crop.height) * panel.height / sized.height))};
  DrawBorder(out, marked, 1, kPreviewCropFrame);
  return preview;
}

}  // namespace bootpane
