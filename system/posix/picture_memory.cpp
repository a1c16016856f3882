#include "system/posix/picture_memory.h"

#include <sys/mman.h>

#include <cstddef>

namespace bootpane {

namespace {

// Pictures of a MiB or more live in memory of their own, mapped in whole
// 2 MiB units with a request for huge pages: on this kind of machine touching
// fresh memory costs several milliseconds per MiB in 4 KiB pages and a
// fraction of that in 2 MiB ones. Smaller ones come from the allocator.
constexpr qsizetype kOwnMappingBytes = qsizetype{1} << 20;
constexpr qsizetype kHugePageBytes = qsizetype{2} << 20;

struct Mapping {
  void* address;
  std::size_t size;
};

void Unmap(void* info) {
  const auto* mapping = static_cast<Mapping*>(info);
  ::munmap(mapping->address, mapping->size);
  delete mapping;
}

// Under AddressSanitizer every picture comes from the allocator, so that its
// checks, the fuzzers' allocation limit and the fill of new memory used by the
// determinism check see the pictures too.
constexpr bool kOwnMappings = !kUnderAddressSanitizer;

}  // namespace

QImage NewPicture(int width, int height, QImage::Format format) {
  const qsizetype bytesPerLine = (qsizetype(width) * QImage::toPixelFormat(format).bitsPerPixel() + 31) / 32 * 4;
  if (!kOwnMappings || bytesPerLine * height < kOwnMappingBytes) return QImage(width, height, format);
  const qsizetype bytes = (bytesPerLine * height + kHugePageBytes - 1) / kHugePageBytes * kHugePageBytes;
  void* address = ::mmap(nullptr, std::size_t(bytes), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (address == MAP_FAILED) return QImage();
  (void)::madvise(address, std::size_t(bytes), MADV_HUGEPAGE);  // a hint; without it, plain pages
  auto* mapping = new Mapping{address, std::size_t(bytes)};
  QImage image(static_cast<uchar*>(address), width, height, bytesPerLine, format, &Unmap, mapping);
  if (image.isNull()) Unmap(mapping);
  return image;
}

}  // namespace bootpane
