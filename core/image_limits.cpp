#include "core/image_limits.h"

namespace bootpane {

bool ImageSizeFits(std::int64_t width, std::int64_t height) {
  if (width < 0 || height < 0) return false;
  if (width == 0 || height == 0) return true;  // nothing to hold, whatever the other side
  return width <= kMaxImageWidth && height <= kMaxImagePixels / width;
}

std::optional<std::string> ImageSizeClause(std::int64_t width, std::int64_t height) {
  if (ImageSizeFits(width, height)) return std::nullopt;
  const std::string size = std::to_string(width) + " x " + std::to_string(height);
  // A side below zero is no size at all, whatever the limit: saying it
  // "cannot be held" would send the user looking for a smaller picture.
  if (width < 0 || height < 0) return "a negative size, " + size;
  // Only the row's width is wrong when the pixels alone would fit.
  const bool rowTooWide = height == 1 && width <= kMaxImagePixels;
  const std::string limit =
      rowTooWide ? std::to_string(kMaxImageWidth) + " pixels in a row" : std::to_string(kMaxImagePixels) + " pixels";
  return "an image of " + size + " pixels cannot be held (at most " + limit + ")";
}

void CheckImageSize(std::int64_t width, std::int64_t height, std::optional<int> slotIndex) {
  if (std::optional<std::string> refusal = ImageSizeRefusal(width, height, slotIndex)) {
    throw ImageSizeError(width, height, std::move(*refusal), slotIndex);
  }
}

std::string SlotPrefix(int index) { return "Slot " + std::to_string(index + 1) + ": "; }

std::optional<std::string> ImageSizeRefusal(std::int64_t width, std::int64_t height, std::optional<int> slotIndex) {
  std::optional<std::string> clause = ImageSizeClause(width, height);
  if (!clause) return std::nullopt;
  if (slotIndex) return SlotPrefix(*slotIndex) + *clause;
  (*clause)[0] = 'A';
  return clause;
}

}  // namespace bootpane
