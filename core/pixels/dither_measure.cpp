/*
 * Builds one summed-area table per channel for each picture, then compares the 5 x 5 box sums at
 * every position where a box fits. The summed differences are divided once at the end, turning
 * them into a mean per pixel and channel in 8-bit levels.
 */
#include "core/pixels/dither_measure.h"

#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <vector>

namespace bootpane {

namespace {

// Sums of each channel over every top-left rectangle (a summed-area table),
// so each box costs four reads whatever its side.
class ChannelSums {
 public:
  // The vector starts at zero and only cells from (1, 1) on are written, so row 0 and column 0
  // stay zero. Each cell is the cell above plus the running sum of its row; for channel values 1 2
  // / 3 4, At(2, 2) is 10.
  ChannelSums(ConstPictureView image, int channel)
      : width_(image.width + 1), sums_(std::size_t(width_) * (image.height + 1)) {
    for (int y = 0; y < image.height; ++y) {
      const std::uint32_t* row = image.Row(y);
      std::int64_t rowSum = 0;
      for (int x = 0; x < image.width; ++x) {
        rowSum += (row[x] >> (8 * channel)) & 0xFF;
        At(x + 1, y + 1) = At(x + 1, y) + rowSum;
      }
    }
  }
  // The sum over the side x side box with its top-left at (x, y).
  std::int64_t Box(int x, int y, int side) const {
    // Inclusion-exclusion: the whole rectangle, less the strips to its left and above, plus their
    // doubly removed corner.
    return At(x + side, y + side) - At(x, y + side) - At(x + side, y) + At(x, y);
  }

 private:
  std::int64_t& At(int x, int y) { return sums_[std::size_t(y) * width_ + x]; }
  std::int64_t At(int x, int y) const { return sums_[std::size_t(y) * width_ + x]; }
  int width_;
  std::vector<std::int64_t> sums_;
};

}  // namespace

double BlurredMeanError(ConstPictureView reference, ConstPictureView shown) {
  constexpr int side = kMeasureBlurSide;
  const bool sameSize = reference.width == shown.width && reference.height == shown.height;
  if (!sameSize || reference.width < side || reference.height < side) {
    throw std::invalid_argument("BlurredMeanError needs two pictures of one size, at least 5 x 5");
  }
  double total = 0;
  for (int channel = 0; channel < 3; ++channel) {
    const ChannelSums a(reference, channel), b(shown, channel);
    std::int64_t channelTotal = 0;
    for (int y = 0; y + side <= reference.height; ++y) {
      for (int x = 0; x + side <= reference.width; ++x) {
        // Box sums are 25 times the box means, a factor divided out below, so the loop stays in
        // integers.
        channelTotal += std::llabs(a.Box(x, y, side) - b.Box(x, y, side));
      }
    }
    total += double(channelTotal);
  }
  // A 6 x 7 picture has 2 x 3 = 6 box positions; dividing by boxes x 3 channels x 25 pixels gives
  // the mean level difference.
  const double boxes = double(reference.width - side + 1) * (reference.height - side + 1);
  return total / (boxes * 3 * side * side);
}

}  // namespace bootpane
