/*
 * Picture takes its pixels from a PictureMemory and gives them back to that same one, with the
 * byte count it asked for. Heap is the default allocator.
 */
#include "core/pixels/picture.h"

#include <algorithm>
#include <cstdlib>
#include <new>

#include "core/error.h"
#include "core/image_limits.h"

namespace bootpane {

namespace {

class Heap final : public PictureMemory {
 public:
  void* Allocate(std::size_t bytes) override { return std::malloc(bytes); }
  void Free(void* memory, std::size_t) override { std::free(memory); }
};

}  // namespace

PictureMemory& HeapPictureMemory() {
  static Heap heap;
  return heap;
}

Picture::Picture(int width, int height, PictureMemory& memory) {
  // The size check comes before the multiplication, so width x height x 4 is bounded; a side of 0
  // leaves the picture empty, with no allocator recorded.
  CheckImageSize(width, height);
  if (width == 0 || height == 0) return;
  void* pixels = memory.Allocate(std::size_t(width) * std::size_t(height) * 4);
  if (pixels == nullptr) throw Error(texts::kOutOfMemory);
  pixels_ = static_cast<std::uint32_t*>(pixels);
  width_ = width;
  height_ = height;
  memory_ = &memory;
}

Picture& Picture::operator=(Picture&& other) noexcept {
  // Without this check, Release would free the pixels and the exchanges would then take back a
  // null pointer.
  if (this == &other) return *this;
  Release();
  pixels_ = std::exchange(other.pixels_, nullptr);
  width_ = std::exchange(other.width_, 0);
  height_ = std::exchange(other.height_, 0);
  memory_ = std::exchange(other.memory_, nullptr);
  pixelsPerMetreX = std::exchange(other.pixelsPerMetreX, 0);
  pixelsPerMetreY = std::exchange(other.pixelsPerMetreY, 0);
  return *this;
}

void Picture::Release() {
  // bytes() is read before the sides are cleared, so Free gets the size Allocate got.
  if (pixels_ != nullptr) memory_->Free(pixels_, bytes());
  pixels_ = nullptr;
  width_ = height_ = 0;
  memory_ = nullptr;
}

void Picture::Fill(std::uint32_t pixel) {
  if (pixels_ != nullptr) std::fill(pixels_, pixels_ + std::size_t(width_) * std::size_t(height_), pixel);
}

}  // namespace bootpane
