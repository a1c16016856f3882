// How large a picture the program holds, and the one text that refuses a
// larger one: the unpack, `bootpane-cli info`, the BMP reader and the working
// image all decide by ImageSizeFits and say why by ImageSizeRefusal.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "core/error.h"
#include "core/container/startupres.h"

// The build may set another limit (the fuzz build sets a small one, so that a
// header at the limit costs microseconds, not a quarter of a GiB); the logic
// is the same whatever the number.
#ifndef BOOTPANE_MAX_IMAGE_PIXELS
#define BOOTPANE_MAX_IMAGE_PIXELS 67108864
#endif

namespace bootpane {

// The largest picture the program holds: 2^26 pixels (256 MiB at 32 bits),
// far beyond the size of any screen, small enough that a hostile header can
// never make us allocate without bound.
inline constexpr std::int64_t kMaxImagePixels = BOOTPANE_MAX_IMAGE_PIXELS;
static_assert(kMaxImagePixels > 0);

// The widest row: the window shows a picture through a Qt image over its
// pixels, and Qt takes at most (2^31 - 32) / 32 = 2^26 - 1 pixels of 32 bits
// in one row, so a picture of 2^26 x 1 pixels could not be shown although its
// pixel count fits. Every edition keeps the same limit, so a file that one
// refuses every other refuses too.
inline constexpr std::int64_t kMaxImageWidth =
    kMaxImagePixels < (std::int64_t{1} << 26) - 1 ? kMaxImagePixels : (std::int64_t{1} << 26) - 1;

// Whether a picture of that size may be held: sides at least 0 and, unless
// it has no pixels, a row of at most kMaxImageWidth and at most
// kMaxImagePixels in all. A division, so it cannot overflow.
bool ImageSizeFits(std::int64_t width, std::int64_t height);

// "Slot 3: ", before an error's text about entry or slot index 2.
std::string SlotPrefix(int index);

// Nothing when the picture fits; else the words that say why, without a
// subject's capital, for a sentence that names the slot its own way:
// "an image of 100000 x 100000 pixels cannot be held (at most 67108864 pixels)",
// or "a negative size, 2 x -1" for a side below zero.
std::optional<std::string> ImageSizeClause(std::int64_t width, std::int64_t height);

// Nothing when the picture fits; else why not, naming the slot when one is
// given: "Slot 6: an image of 100000 x 100000 pixels cannot be held (at most
// 67108864 pixels)", or "An image of ..." without one. A row too wide says
// "(at most 67108863 pixels in a row)".
std::optional<std::string> ImageSizeRefusal(std::int64_t width, std::int64_t height,
                                            std::optional<int> slotIndex = std::nullopt);

// A picture refused for its size, before any memory was taken for it. what()
// is ImageSizeRefusal's text without a slot; a caller that knows the slot
// says it again with the slot named.
class ImageSizeError : public Error {
 public:
  ImageSizeError(std::int64_t width, std::int64_t height, std::string text, std::optional<int> slotIndex = std::nullopt)
      : Error(std::move(text)), width_(width), height_(height), slotIndex_(slotIndex) {}
  std::int64_t width() const { return width_; }
  std::int64_t height() const { return height_; }
  // The slot the text names, where it names one.
  std::optional<int> slotIndex() const { return slotIndex_; }

 private:
  std::int64_t width_, height_;
  std::optional<int> slotIndex_;
};

// Throws ImageSizeError when a picture of that size cannot be held; with a
// slot, the text names it.
void CheckImageSize(std::int64_t width, std::int64_t height, std::optional<int> slotIndex = std::nullopt);

// The refusal of container entry `index` as the unpack makes it: the entry's
// sides, its slot named.
inline std::optional<std::string> EntrySizeRefusal(const EntryHeader& entry, int index) {
  return ImageSizeRefusal(entry.width, entry.height, index);
}

}  // namespace bootpane
