// Where the desktop's pictures live: pages of their own for large ones.
// How large one may be is core/image_limits.h.
#pragma once

#include "core/pixels/picture.h"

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

// Pictures of a MiB or more in memory mapped for them alone, in huge pages
// where the system has them; smaller ones from the allocator.
PictureMemory& SystemPictureMemory();

}  // namespace bootpane
