// A picture as every part of the program holds it: width x height pixels of
// 32 bits, 0xffRRGGBB (blue in the low byte, then green, red and an opaque
// top byte), rows from the top, each `stride` pixels apart.
//
// That is the byte order of Qt's RGB32 image format on a little-endian
// machine, so the window shows a picture through a view over the very same
// memory; the core itself knows nothing of Qt.
//
// Where a picture's memory comes from is its maker's matter (PictureMemory):
// the heap here, pages of its own on the desktop (system/linux/).
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>

namespace bootpane {

inline constexpr std::uint32_t kOpaque = 0xFF000000u;
inline constexpr std::uint32_t kWhitePixel = 0xFFFFFFFFu;

// Memory for pictures. Allocate gives `bytes` bytes aligned for 32-bit
// pixels, or nullptr when they cannot be had; Free takes back what Allocate
// gave, with the same size.
class PictureMemory {
 public:
  virtual ~PictureMemory() = default;
  virtual void* Allocate(std::size_t bytes) = 0;
  virtual void Free(void* memory, std::size_t bytes) = 0;
};

// The allocator's memory; what tests, fuzzing and the browser use.
PictureMemory& HeapPictureMemory();

// A picture's pixels without their ownership: a Picture's, a Qt image's, a
// buffer of the browser's. Const views read, the others write too.
template <typename Pixel>
struct BasicPictureView {
  Pixel* pixels = nullptr;
  int width = 0;
  int height = 0;
  std::ptrdiff_t stride = 0;  // pixels from one row to the next

  Pixel* Row(int y) const { return pixels + std::ptrdiff_t(y) * stride; }
  operator BasicPictureView<const Pixel>() const { return {pixels, width, height, stride}; }
};
using PictureView = BasicPictureView<std::uint32_t>;
using ConstPictureView = BasicPictureView<const std::uint32_t>;

// A picture that owns its pixels. Empty (0 x 0, no memory) when made by
// default or moved from. The pixels of a new picture are not set.
class Picture {
 public:
  Picture() = default;
  // Sides >= 0 within the limit (core/image_limits.h); throws Error "Out of
  // memory" when the memory cannot be had. A side of 0 takes no memory.
  Picture(int width, int height, PictureMemory& memory);
  ~Picture() { Release(); }
  Picture(Picture&& other) noexcept { *this = std::move(other); }
  Picture& operator=(Picture&& other) noexcept;
  Picture(const Picture&) = delete;
  Picture& operator=(const Picture&) = delete;

  int width() const { return width_; }
  int height() const { return height_; }
  std::ptrdiff_t stride() const { return width_; }
  bool empty() const { return pixels_ == nullptr; }
  std::size_t bytes() const { return std::size_t(width_) * std::size_t(height_) * 4; }

  std::uint32_t* Row(int y) { return pixels_ + std::ptrdiff_t(y) * stride(); }
  const std::uint32_t* Row(int y) const { return pixels_ + std::ptrdiff_t(y) * stride(); }
  std::uint32_t* pixels() { return pixels_; }
  const std::uint32_t* pixels() const { return pixels_; }

  void Fill(std::uint32_t pixel);

  PictureView view() { return {pixels_, width_, height_, stride()}; }
  ConstPictureView view() const { return {pixels_, width_, height_, stride()}; }

  // The resolution a BMP file gave, kept for nothing but its own sake.
  std::int32_t pixelsPerMetreX = 0, pixelsPerMetreY = 0;

 private:
  void Release();

  std::uint32_t* pixels_ = nullptr;
  int width_ = 0;
  int height_ = 0;
  PictureMemory* memory_ = nullptr;
};

}  // namespace bootpane
