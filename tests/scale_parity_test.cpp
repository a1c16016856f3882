// The core's smooth scaling (core/pixels/smooth_scale.h), which
// `bootpane-cli convert` and the browser page size pictures with, against
// Qt's smooth scaling and painting, which convert used before and which
// other tools of Qt give: the same pixels, to the bit, for pictures growing,
// shrinking and both, with and without alpha, in every fit.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "convert/placement.h"
#include "core/pixels/smooth_scale.h"

namespace bootpane {
namespace {

enum class Alpha { kOpaque, kMixed };

// Qt's own way: the whole picture smoothly scaled (an area average where it
// shrinks, linear interpolation where it grows, on premultiplied alpha),
// then painted over the background, which clips the crop.
QImage QtPlaceOnBackground(const QImage& picture, QSize target, const Placement& placement, QRgb background) {
  const QSize size = ToQSize(placement.scaled);
  const QImage scaled =
      picture.size() == size ? picture : picture.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  QImage result(target, QImage::Format_RGB32);
  result.fill(background | 0xFF000000u);
  QPainter painter(&result);
  painter.drawImage(QPoint(placement.topLeft.x, placement.topLeft.y), scaled);
  return result;
}

// Noise, so that every weight of the scale shows; with alpha, a third of
// the pixels opaque, a sixth transparent (their colours must not show).
QImage Noise(Size size, Alpha alpha, std::uint32_t seed) {
  std::mt19937 random(seed);
  QImage image(size.width, size.height, alpha == Alpha::kOpaque ? QImage::Format_RGB32 : QImage::Format_ARGB32);
  for (int y = 0; y < size.height; ++y) {
    auto* row = reinterpret_cast<std::uint32_t*>(image.scanLine(y));
    for (int x = 0; x < size.width; ++x) {
      std::uint32_t pixel = random();
      const std::uint32_t kind = random() % 6;
      if (alpha == Alpha::kOpaque || kind < 2) pixel |= 0xFF000000u;
      if (alpha == Alpha::kMixed && kind == 2) pixel &= 0x00FFFFFFu;
      row[x] = pixel;
    }
  }
  return image;
}

TEST(ScaleParity, TheCoreScalesAsQtDoes) {
  struct Case {
    Size source, target;
  };
  // clang-format off
  const Case cases[] = {
      {{45, 43}, {82, 78}},     // growing both ways
      {{2, 2}, {5, 5}},
      {{640, 427}, {800, 480}},
      {{600, 400}, {80, 48}},   // shrinking both ways
      {{97, 61}, {13, 7}},
      {{79, 2}, {52, 78}},      // one axis each way
      {{9, 48}, {70, 32}},
      {{800, 480}, {800, 480}}, // the same size
      {{1, 1}, {7, 3}},
      {{13, 1}, {1, 9}},
      {{451, 300}, {800, 480}},
  };
  // clang-format on
  std::uint32_t seed = 1;
  for (const Case& c : cases) {
    for (const Fit fit : {Fit::kCover, Fit::kContain, Fit::kStretch}) {
      for (const Alpha alpha : {Alpha::kOpaque, Alpha::kMixed}) {
        const std::string name = std::to_string(c.source.width) + "x" + std::to_string(c.source.height) + " -> " +
                                 std::to_string(c.target.width) + "x" + std::to_string(c.target.height) + " fit " +
                                 std::to_string(int(fit)) + (alpha == Alpha::kMixed ? " with alpha" : "");
        const QImage straight = Noise(c.source, alpha, seed++);
        const std::uint32_t background = 0x3060A0u + seed;
        const Placement placement = PlacePicture(c.source, c.target, fit);

        const QImage premultiplied =
            alpha == Alpha::kOpaque ? straight : straight.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        const QImage qt = QtPlaceOnBackground(premultiplied, ToQSize(c.target), placement, background);

        std::vector<std::uint32_t> picture(std::size_t(c.source.width) * std::size_t(c.source.height));
        for (int y = 0; y < c.source.height; ++y) {
          const auto* row = reinterpret_cast<const std::uint32_t*>(straight.constScanLine(y));
          std::copy(row, row + c.source.width, picture.begin() + std::ptrdiff_t(y) * c.source.width);
        }
        const PictureView view{picture.data(), c.source.width, c.source.height, c.source.width};
        if (alpha == Alpha::kMixed) PremultiplyAlpha(view);
        std::vector<std::uint32_t> core(std::size_t(c.target.width) * std::size_t(c.target.height));
        PlaceOnBackground(view, placement, background, {core.data(), c.target.width, c.target.height, c.target.width});

        int differing = 0;
        for (int y = 0; y < c.target.height; ++y) {
          const auto* row = reinterpret_cast<const std::uint32_t*>(qt.constScanLine(y));
          for (int x = 0; x < c.target.width; ++x) {
            const std::uint32_t mine = core[std::size_t(y) * std::size_t(c.target.width) + std::size_t(x)];
            if ((mine & 0xFFFFFFu) != (row[x] & 0xFFFFFFu) && differing++ == 0) {
              ADD_FAILURE() << name << ": first at " << x << "," << y << std::hex << " core " << mine << " Qt "
                            << row[x];
            }
          }
        }
        EXPECT_EQ(differing, 0) << name;
      }
    }
  }
}

}  // namespace
}  // namespace bootpane
