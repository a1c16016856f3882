#include "system/linux/picture_memory.h"

#include <sys/mman.h>

#include <cstddef>
#include <cstdlib>

namespace bootpane {

namespace {

// Pictures of a MiB or more live in memory of their own, mapped in whole
// 2 MiB units with a request for huge pages: on a virtual machine touching
// fresh memory in 4 KiB pages costs many times what it costs in 2 MiB ones.
// Smaller ones come from the allocator.
constexpr std::size_t kOwnMappingBytes = std::size_t{1} << 20;
constexpr std::size_t kHugePageBytes = std::size_t{2} << 20;

// Under AddressSanitizer every picture comes from the allocator, so that its
// checks, the fuzzers' allocation limit and the fill of new memory used by the
// determinism check see the pictures too.
constexpr bool kOwnMappings = !kUnderAddressSanitizer;

bool OwnMapping(std::size_t bytes) { return kOwnMappings && bytes >= kOwnMappingBytes; }
std::size_t MappedBytes(std::size_t bytes) { return (bytes + kHugePageBytes - 1) / kHugePageBytes * kHugePageBytes; }

// A picture small enough to be made ahead of its use (WorkingImage::
// PrepareSpare) is faulted in by the thread that asks for it, so that it is
// ready then. A larger one is left to its first writes: the decoding fills
// it row by row, and helpers that faulted it in beside the decoding cost a
// whole process more than they saved (DEVELOPING.md has the figures).
// MADV_POPULATE_WRITE (Linux 5.14) faults a range in as writes would; where
// the kernel lacks it, the pages are left to the first writes.
constexpr std::size_t kMostFaultedInBytes = std::size_t{8} << 20;

class SystemMemory final : public PictureMemory {
 public:
  void* Allocate(std::size_t bytes) override {
    if (!OwnMapping(bytes)) return std::malloc(bytes);
    void* address = ::mmap(nullptr, MappedBytes(bytes), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (address == MAP_FAILED) return nullptr;
    (void)::madvise(address, MappedBytes(bytes), MADV_HUGEPAGE);  // a hint; without it, plain pages
    if (MappedBytes(bytes) < kMostFaultedInBytes) (void)::madvise(address, MappedBytes(bytes), MADV_POPULATE_WRITE);
    return address;
  }
  void Free(void* memory, std::size_t bytes) override {
    if (!OwnMapping(bytes)) return std::free(memory);
    ::munmap(memory, MappedBytes(bytes));
  }
};

}  // namespace

PictureMemory& SystemPictureMemory() {
  // Never destroyed, so a picture let go of during the program's exit
  // still finds it.
  static SystemMemory& memory = *new SystemMemory;
  return memory;
}

}  // namespace bootpane
