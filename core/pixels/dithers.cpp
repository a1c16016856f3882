#include "core/pixels/dithers.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "core/container/startupres.h"
#include "core/pixels/pixel_rows.h"

namespace bootpane {

namespace {

constexpr int kChannels = 3;  // red, green, blue, in the colour value's order

constexpr int ChannelOf(ColorValue c, int channel) { return int((c >> (8 * channel)) & 0xFF); }

constexpr ColorValue DeviceColour(ColorValue c) { return Rgb565ToColor(ColorToRgb565(c)); }

// The distance between neighbouring device levels of each channel (8, 4, 8),
// read off the conversions: the brightest level is one step below 256.
constexpr std::array<int, kChannels> kStep = {256 - ChannelOf(DeviceColour(0xFFFFFF), 0),
                                              256 - ChannelOf(DeviceColour(0xFFFFFF), 1),
                                              256 - ChannelOf(DeviceColour(0xFFFFFF), 2)};

constexpr ColorValue ColourOf(const std::array<int, kChannels>& channels) {
  return MakeColor(std::uint8_t(channels[0]), std::uint8_t(channels[1]), std::uint8_t(channels[2]));
}

void Truncate(ConstPictureView sized, PictureView out) {
  for (int y = 0; y < sized.height; ++y) {
    const std::uint32_t* in = sized.Row(y);
    std::uint32_t* row = out.Row(y);
    for (int x = 0; x < sized.width; ++x) {
      row[x] = Rgb32FromColor(DeviceColour(ColorFromRgb32(in[x])));
    }
  }
}

// The classic recursive Bayer matrix: each threshold's neighbours are as far
// from it in value as the matrix allows, so the pattern has no low
// frequencies for the eye (or a blur) to see.
// clang-format off
constexpr int kBayer[8][8] = {
    {0, 32, 8, 40, 2, 34, 10, 42},  {48, 16, 56, 24, 50, 18, 58, 26},
    {12, 44, 4, 36, 14, 46, 6, 38}, {60, 28, 52, 20, 62, 30, 54, 22},
    {3, 35, 11, 43, 1, 33, 9, 41},  {51, 19, 59, 27, 49, 17, 57, 25},
    {15, 47, 7, 39, 13, 45, 5, 37}, {63, 31, 55, 23, 61, 29, 53, 21},
};
// clang-format on

// Truncation after adding floor(b * step / 64) for the matrix value b: over
// the 64 cells every offset 0 .. step-1 occurs equally often, so a level r
// above a device level rounds up in exactly r / step of the cells and the
// tile's mean is the colour itself.
void OrderedDither(ConstPictureView sized, PictureView out) {
  for (int y = 0; y < sized.height; ++y) {
    const std::uint32_t* in = sized.Row(y);
    std::uint32_t* row = out.Row(y);
    for (int x = 0; x < sized.width; ++x) {
      const ColorValue c = ColorFromRgb32(in[x]);
      const int b = kBayer[y & 7][x & 7];
      std::array<int, kChannels> raised{};
      for (int ch = 0; ch < kChannels; ++ch) {
        raised[ch] = std::min(255, ChannelOf(c, ch) + b * kStep[ch] / 64);
      }
      row[x] = Rgb32FromColor(DeviceColour(ColourOf(raised)));
    }
  }
}

// Floyd-Steinberg, each row in the other direction from the last, so the
// error does not drift to one side. The error is carried in float, whole and
// fractions, and what is wanted is held to 0 .. 255 first: a white above
// the brightest level would otherwise push ever more error into its
// neighbours.
void DiffuseError(ConstPictureView sized, PictureView out) {
  const int width = sized.width;
  // One pixel of margin on either side, so the kernel never needs a test.
  std::vector<float> thisRow(std::size_t(width + 2) * kChannels), nextRow(thisRow.size());
  for (int y = 0; y < sized.height; ++y) {
    const std::uint32_t* in = sized.Row(y);
    std::uint32_t* row = out.Row(y);
    const bool leftToRight = y % 2 == 0;
    const int dir = leftToRight ? 1 : -1;
    std::fill(nextRow.begin(), nextRow.end(), 0.0f);
    for (int i = 0; i < width; ++i) {
      const int x = leftToRight ? i : width - 1 - i;
      const ColorValue c = ColorFromRgb32(in[x]);
      float wanted[kChannels];
      std::array<int, kChannels> nearest{};
      for (int ch = 0; ch < kChannels; ++ch) {
        wanted[ch] = std::clamp(float(ChannelOf(c, ch)) + thisRow[std::size_t(x + 1) * kChannels + ch], 0.0f, 255.0f);
        // Half a step up, then truncation: the nearest device level.
        nearest[ch] = std::min(255, int(wanted[ch] + float(kStep[ch]) / 2));
      }
      const ColorValue shown = DeviceColour(ColourOf(nearest));
      row[x] = Rgb32FromColor(shown);
      for (int ch = 0; ch < kChannels; ++ch) {
        const float error = wanted[ch] - float(ChannelOf(shown, ch));
        const auto at = [&](int dx) { return std::size_t(x + 1 + dx * dir) * kChannels + ch; };
        thisRow[at(1)] += error * (7.0f / 16);
        nextRow[at(-1)] += error * (3.0f / 16);
        nextRow[at(0)] += error * (5.0f / 16);
        nextRow[at(1)] += error * (1.0f / 16);
      }
    }
    std::swap(thisRow, nextRow);
  }
}

}  // namespace

void ToDeviceColours(ConstPictureView sized, Dither dither, PictureView out) {
  switch (dither) {
    case Dither::kNone: return Truncate(sized, out);
    case Dither::kOrdered: return OrderedDither(sized, out);
    case Dither::kDiffusion: return DiffuseError(sized, out);
  }
}

}  // namespace bootpane
