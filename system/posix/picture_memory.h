// Where a picture's pixels live; how large one may be is
// container/image_limits.h.
#pragma once

#include <QImage>
#include <cstdint>

#include "core/image_limits.h"

namespace bootpane {

// Whether this build runs under AddressSanitizer (GCC says so by a macro,
// clang by a feature). There every picture comes from the allocator, and the
// address space is reserved for its shadow in terabytes.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kUnderAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kUnderAddressSanitizer = true;
#else
inline constexpr bool kUnderAddressSanitizer = false;
#endif
#else
inline constexpr bool kUnderAddressSanitizer = false;
#endif

// A picture whose pixels are not set yet, or a null image when the memory
// cannot be had. Sides > 0, within ImageSizeFits.
QImage NewPicture(int width, int height, QImage::Format format);

}  // namespace bootpane
