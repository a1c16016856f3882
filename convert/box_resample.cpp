#include "convert/box_resample.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace bootpane {

namespace {

// The other side for a scale that keeps the aspect ratio, rounded to the
// nearest pixel and never 0. 64 bits: the product of two sides overflows int.
int ScaledSide(int side, int to, int from) {
  const std::int64_t scaled = (std::int64_t{side} * to * 2 + from) / (std::int64_t{from} * 2);
  return int(std::max<std::int64_t>(scaled, 1));
}

// The window's centring: (view - picture) / 2 in C++ integer division, which
// truncates toward zero for a larger picture too.
int Centred(int target, int scaled) { return (target - scaled) / 2; }

// Which source pixels make one target pixel along one side, and how much each
// counts: the overlap of the pixel's footprint with each, over its length.
struct Taps {
  int first = 0;
  int count = 0;
  std::size_t weights = 0;  // index of the first weight
};

struct AxisFilter {
  int begin = 0, end = 0;  // the target pixels the picture covers
  std::vector<Taps> taps;  // taps[t - begin]
  std::vector<float> weights;
};

AxisFilter MakeAxisFilter(int target, int offset, int scaled, int source) {
  AxisFilter filter;
  filter.begin = std::max(0, offset);
  filter.end = std::min(target, offset + scaled);
  const double ratio = double(source) / scaled;
  for (int t = filter.begin; t < filter.end; ++t) {
    const double from = (t - offset) * ratio;
    const double to = std::min(from + ratio, double(source));
    Taps taps;
    taps.first = std::clamp(int(std::floor(from)), 0, source - 1);
    const int last = std::clamp(int(std::ceil(to)) - 1, taps.first, source - 1);
    taps.count = last - taps.first + 1;
    taps.weights = filter.weights.size();
    for (int i = taps.first; i <= last; ++i) {
      const double overlap = std::min(to, i + 1.0) - std::max(from, double(i));
      filter.weights.push_back(float(std::max(overlap, 0.0) / (to - from)));
    }
    filter.taps.push_back(taps);
  }
  return filter;
}

// Adds `weight` times source pixels [begin, end) to the channel sums, four
// floats a pixel in the order of the pixel's bytes (blue, green, red, alpha).
BOOTPANE_PIXEL_LOOP
void AccumulateRow(const std::uint32_t* row, int begin, int end, float weight, float* sums) {
  for (int x = begin; x < end; ++x) {
    const std::uint32_t p = row[x];
    float* s = sums + std::size_t(x - begin) * 4;
    s[0] += weight * float(p & 0xFF);
    s[1] += weight * float((p >> 8) & 0xFF);
    s[2] += weight * float((p >> 16) & 0xFF);
    s[3] += weight * float(p >> 24);
  }
}

std::uint32_t RoundChannel(float value) {
  return std::uint32_t(std::clamp(value + 0.5f, 0.0f, 255.0f));
}

// Premultiplied sums over the background: what shows through is the
// background times the part the picture leaves uncovered.
std::uint32_t Composite(const float* sum, const float* background) {
  const float uncovered = 1.0f - sum[3] / 255.0f;
  return 0xFF000000u | RoundChannel(sum[0] + background[0] * uncovered) |
         (RoundChannel(sum[1] + background[1] * uncovered) << 8) |
         (RoundChannel(sum[2] + background[2] * uncovered) << 16);
}

}  // namespace

Placement PlacePicture(QSize source, QSize target, Fit fit) {
  const int w = source.width(), h = source.height(), tw = target.width(), th = target.height();
  if (fit == Fit::kStretch) return {target, {0, 0}};
  // The target is relatively wider than the picture when tw / th >= w / h.
  const bool targetWider = std::int64_t{tw} * h >= std::int64_t{th} * w;
  const bool fitWidth = (fit == Fit::kCover) == targetWider;
  const QSize scaled = fitWidth ? QSize(tw, ScaledSide(h, tw, w)) : QSize(ScaledSide(w, th, h), th);
  return {scaled, {Centred(tw, scaled.width()), Centred(th, scaled.height())}};
}

// Our own box filter rather than QImage::scaled: the crop of kCover starts
// at a fraction of a source pixel once the picture is scaled, the filter must
// average every pixel it drops at any factor (a photo reduced tenfold must not
// alias), and premultiplied alpha must be averaged before it is composited.
// Rows are filtered first, so only one row of sums is held.
QImage BoxResample(const QImage& source, QSize target, const Placement& placement, QRgb background) {
  QImage result(target, QImage::Format_RGB32);
  if (result.isNull()) return result;
  const QRgb opaqueBackground = background | 0xFF000000u;
  const float backgroundSums[3] = {float(qBlue(background)), float(qGreen(background)),
                                   float(qRed(background))};
  const AxisFilter columns = MakeAxisFilter(target.width(), placement.topLeft.x(),
                                            placement.scaled.width(), source.width());
  const AxisFilter rows = MakeAxisFilter(target.height(), placement.topLeft.y(),
                                         placement.scaled.height(), source.height());
  if (columns.taps.empty() || rows.taps.empty()) {
    result.fill(opaqueBackground);
    return result;
  }
  // Only the source columns some target pixel reads.
  const int sourceBegin = columns.taps.front().first;
  const int sourceEnd = columns.taps.back().first + columns.taps.back().count;
  std::vector<float> rowSums(std::size_t(sourceEnd - sourceBegin) * 4);

  for (int y = 0; y < target.height(); ++y) {
    auto* out = reinterpret_cast<std::uint32_t*>(result.scanLine(y));
    if (y < rows.begin || y >= rows.end) {
      std::fill(out, out + target.width(), opaqueBackground);
      continue;
    }
    std::fill(rowSums.begin(), rowSums.end(), 0.0f);
    const Taps& rowTaps = rows.taps[std::size_t(y - rows.begin)];
    for (int k = 0; k < rowTaps.count; ++k) {
      const auto* in = reinterpret_cast<const std::uint32_t*>(source.constScanLine(rowTaps.first + k));
      AccumulateRow(in, sourceBegin, sourceEnd, rows.weights[rowTaps.weights + std::size_t(k)],
                    rowSums.data());
    }
    std::fill(out, out + columns.begin, opaqueBackground);
    std::fill(out + columns.end, out + target.width(), opaqueBackground);
    for (int x = columns.begin; x < columns.end; ++x) {
      const Taps& taps = columns.taps[std::size_t(x - columns.begin)];
      float sum[4] = {};
      for (int k = 0; k < taps.count; ++k) {
        const float weight = columns.weights[taps.weights + std::size_t(k)];
        const float* s = rowSums.data() + std::size_t(taps.first + k - sourceBegin) * 4;
        for (int c = 0; c < 4; ++c) sum[c] += weight * s[c];
      }
      out[x] = Composite(sum, backgroundSums);
    }
  }
  return result;
}

}  // namespace bootpane
