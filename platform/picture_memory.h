// How large a picture may be, and where its pixels live.
#pragma once

#include <QImage>
#include <cstdint>

namespace bootpane {

// The largest picture the program holds: 2^26 pixels (256 MiB at 32 bits),
// far beyond the size of any screen, small enough that a hostile
// header can never make us allocate without bound.
inline constexpr std::int64_t kMaxImagePixels = std::int64_t{1} << 26;

// Whether a picture of that size may be held; a division, so it cannot overflow.
bool ImageSizeFits(std::int64_t width, std::int64_t height);

// A picture whose pixels are not set yet, or a null image when the memory
// cannot be had. Sides > 0, within ImageSizeFits.
QImage NewPicture(int width, int height, QImage::Format format);

}  // namespace bootpane
