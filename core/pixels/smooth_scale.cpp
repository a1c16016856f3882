#include "core/pixels/smooth_scale.h"

#include <algorithm>
#include <cstddef>
#include <vector>

namespace bootpane {

namespace {

// The weights of the area average add up to this, on each axis.
constexpr std::int64_t kWholeWeight = 1 << 14;

// c * a / 255 for each of the four channels of `pixel` (alpha included),
// rounded as Qt rounds it.
constexpr std::uint32_t ChannelTimes(std::uint32_t c, std::uint32_t a) {
  const std::uint32_t t = c * a;
  return (t + (t >> 8) + 0x80) >> 8;
}

std::uint32_t PixelTimes(std::uint32_t pixel, std::uint32_t a) {
  return ChannelTimes(pixel & 0xFF, a) | (ChannelTimes((pixel >> 8) & 0xFF, a) << 8) |
         (ChannelTimes((pixel >> 16) & 0xFF, a) << 16) | (ChannelTimes(pixel >> 24, a) << 24);
}

// Four channels summed with weights: blue, green, red, alpha.
struct Sums {
  std::uint32_t c[4] = {};

  void Add(std::uint32_t pixel, std::uint32_t weight) {
    c[0] += (pixel & 0xFF) * weight;
    c[1] += ((pixel >> 8) & 0xFF) * weight;
    c[2] += ((pixel >> 16) & 0xFF) * weight;
    c[3] += (pixel >> 24) * weight;
  }
  void AddScaled(const Sums& other, int shift, std::uint32_t weight) {
    for (int i = 0; i < 4; ++i) c[i] += (other.c[i] >> shift) * weight;
  }
  // (this * (256 - w) + next * w) >> 8: one step of interpolation.
  void Blend(const Sums& next, std::uint32_t w) {
    for (int i = 0; i < 4; ++i) c[i] = (c[i] * (256 - w) + next.c[i] * w) >> 8;
  }
  std::uint32_t Pixel(int shift) const {
    return (c[0] >> shift) | ((c[1] >> shift) << 8) | ((c[2] >> shift) << 16) | ((c[3] >> shift) << 24);
  }
};

// (x * (256 - w) + y * w) >> 8 for each channel.
std::uint32_t Interpolate(std::uint32_t x, std::uint32_t y, std::uint32_t w) {
  std::uint32_t result = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    const std::uint32_t a = (x >> shift) & 0xFF, b = (y >> shift) & 0xFF;
    result |= ((a * (256 - w) + b * w) >> 8) << shift;
  }
  return result;
}

// One axis of the scale, for the destination pixels `from` .. `from + count
// - 1` of a side of `scaled` pixels made from `source` pixels.
struct Axis {
  bool grows = false;
  // Shrinking: the weight of each whole source pixel after the first.
  std::uint32_t step = 0;
  // Per destination pixel: its first source pixel, and its weight: growing,
  // that of the next source pixel (0 .. 255, 0 at the edges); shrinking,
  // that of the first one (of kWholeWeight).
  std::vector<int> first;
  std::vector<std::uint32_t> weight;
};

Axis MapAxis(int source, int scaled, int from, int count) {
  Axis axis;
  axis.grows = scaled >= source;
  // 16.16 fixed point. 64 bits, where Qt's int arithmetic would overflow
  // for sides beyond 65535 (and with it, any agreement).
  const std::int64_t s = source, d = scaled;
  const std::int64_t increment = (s << 16) / d;
  const std::int64_t start = axis.grows ? 0x8000 * s / d - 0x8000 : 0;
  if (!axis.grows) axis.step = std::uint32_t(((d << 14) + s - 1) / s);
  axis.first.resize(std::size_t(count));
  axis.weight.resize(std::size_t(count));
  for (int k = 0; k < count; ++k) {
    const std::int64_t position = start + (from + k) * increment;
    const std::int64_t whole = position >> 16;  // an arithmetic shift: -1 before the first pixel
    axis.first[std::size_t(k)] = int(std::max<std::int64_t>(whole, 0));
    if (axis.grows) {
      const bool inside = whole >= 0 && whole < s - 1;
      axis.weight[std::size_t(k)] = inside ? std::uint32_t((position >> 8) & 0xFF) : 0;
    } else {
      const std::uint32_t firstWeight = std::uint32_t(((0x10000 - (position & 0xFFFF)) * axis.step) >> 16);
      axis.weight[std::size_t(k)] = firstWeight;
      // AreaSum reads the first pixel and one more per step begun. No pair
      // of sides tried reaches past the last pixel, but the arithmetic does
      // not forbid it, so a read that would is moved back inside.
      const std::int64_t further = (kWholeWeight - firstWeight + axis.step - 1) / axis.step;
      axis.first[std::size_t(k)] =
          int(std::max<std::int64_t>(0, std::min<std::int64_t>(axis.first[std::size_t(k)], s - 1 - further)));
    }
  }
  return axis;
}

// The area sum along one axis from `pixel` on, `stride` pixels apart: the
// first pixel with `firstWeight`, whole ones with `step`, the last one with
// what is left of kWholeWeight.
Sums AreaSum(const std::uint32_t* pixel, std::ptrdiff_t stride, std::uint32_t firstWeight, std::uint32_t step) {
  Sums sums;
  sums.Add(*pixel, firstWeight);
  std::int64_t left = kWholeWeight - firstWeight;
  for (; left > step; left -= step) {
    pixel += stride;
    sums.Add(*pixel, step);
  }
  pixel += stride;
  sums.Add(*pixel, std::uint32_t(left));
  return sums;
}

// Scaled pixel (x, y) of the window the axes map.
struct Scaler {
  ConstPictureView source;
  const Axis& across;  // x
  const Axis& down;    // y

  std::uint32_t At(int kx, int ky) const {
    const std::uint32_t* row = source.Row(down.first[std::size_t(ky)]);
    const std::uint32_t* pixel = row + across.first[std::size_t(kx)];
    const std::uint32_t wx = across.weight[std::size_t(kx)], wy = down.weight[std::size_t(ky)];
    const std::ptrdiff_t stride = source.stride;
    if (across.grows && down.grows) {
      if (wy > 0) {
        if (wx == 0) return Interpolate(pixel[0], pixel[stride], wy);
        // Down each of the two columns first, then across: the order of Qt's
        // SSE2 code, which every x86-64 build of it runs (its plain C
        // fallback goes the other way and differs by 1 here and there).
        return Interpolate(Interpolate(pixel[0], pixel[stride], wy), Interpolate(pixel[1], pixel[stride + 1], wy), wx);
      }
      return wx > 0 ? Interpolate(pixel[0], pixel[1], wx) : pixel[0];
    }
    if (across.grows) {  // columns averaged down, then interpolated across
      Sums sums = AreaSum(pixel, stride, wy, down.step);
      if (wx > 0) sums.Blend(AreaSum(pixel + 1, stride, wy, down.step), wx);
      return sums.Pixel(14);
    }
    if (down.grows) {  // rows averaged across, then interpolated down
      Sums sums = AreaSum(pixel, 1, wx, across.step);
      if (wy > 0) sums.Blend(AreaSum(pixel + stride, 1, wx, across.step), wy);
      return sums.Pixel(14);
    }
    // Both shrink: the row sums, cut by 4 bits so that the second sum fits
    // 32 bits, averaged down.
    Sums sums;
    sums.AddScaled(AreaSum(pixel, 1, wx, across.step), 4, wy);
    std::int64_t left = kWholeWeight - wy;
    for (; left > down.step; left -= down.step) {
      pixel += stride;
      sums.AddScaled(AreaSum(pixel, 1, wx, across.step), 4, down.step);
    }
    pixel += stride;
    sums.AddScaled(AreaSum(pixel, 1, wx, across.step), 4, std::uint32_t(left));
    return sums.Pixel(24);
  }
};

// Source-over onto an opaque pixel, as Qt's painter blends a premultiplied
// picture: an opaque pixel replaces it, a transparent one leaves it.
std::uint32_t Over(std::uint32_t picture, std::uint32_t below) {
  if (picture >= 0xFF000000u) return picture;
  if (picture == 0) return below;
  return picture + PixelTimes(below, 255 - (picture >> 24));
}

}  // namespace

void PremultiplyAlpha(PictureView pixels) {
  for (int y = 0; y < pixels.height; ++y) {
    std::uint32_t* row = pixels.Row(y);
    for (int x = 0; x < pixels.width; ++x) {
      const std::uint32_t a = row[x] >> 24;
      if (a == 255) continue;
      row[x] = (PixelTimes(row[x], a) & 0x00FFFFFFu) | (a << 24);
    }
  }
}

void PlaceOnBackground(ConstPictureView picture, const Placement& placement, std::uint32_t background,
                       PictureView target) {
  const std::uint32_t fill = background | 0xFF000000u;
  // The target pixels the scaled picture covers: [x0, x1) x [y0, y1).
  const int x0 = std::clamp(placement.topLeft.x, 0, target.width);
  const int y0 = std::clamp(placement.topLeft.y, 0, target.height);
  const int x1 =
      int(std::clamp<std::int64_t>(std::int64_t{placement.topLeft.x} + placement.scaled.width, x0, target.width));
  const int y1 =
      int(std::clamp<std::int64_t>(std::int64_t{placement.topLeft.y} + placement.scaled.height, y0, target.height));
  const Axis across = MapAxis(picture.width, placement.scaled.width, x0 - placement.topLeft.x, x1 - x0);
  const Axis down = MapAxis(picture.height, placement.scaled.height, y0 - placement.topLeft.y, y1 - y0);
  const Scaler scaler{picture, across, down};
  for (int y = 0; y < target.height; ++y) {
    std::uint32_t* row = target.Row(y);
    if (y < y0 || y >= y1) {
      std::fill(row, row + target.width, fill);
      continue;
    }
    std::fill(row, row + x0, fill);
    for (int x = x0; x < x1; ++x) row[x] = Over(scaler.At(x - x0, y - y0), fill) | 0xFF000000u;
    std::fill(row + x1, row + target.width, fill);
  }
}

}  // namespace bootpane
