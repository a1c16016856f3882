#include "system/posix/picture_memory.h"

#include <sys/mman.h>

#include <cstddef>
#include <cstdlib>

namespace bootpane {

namespace {

// Pictures of a MiB or more live in memory of their own, mapped in whole
// 2 MiB units with a request for huge pages: on this kind of machine touching
// fresh memory costs several milliseconds per MiB in 4 KiB pages and a
// fraction of that in 2 MiB ones. Smaller ones come from the allocator.
constexpr std::size_t kOwnMappingBytes = std::size_t{1} << 20;
constexpr std::size_t kHugePageBytes = std::size_t{2} << 20;

// Under AddressSanitizer every picture comes from the allocator, so that its
// checks, the fuzzers' allocation limit and the fill of new memory used by the
// determinism check see the pictures too.
constexpr bool kOwnMappings = !kUnderAddressSanitizer;

bool OwnMapping(std::size_t bytes) { return kOwnMappings && bytes >= kOwnMappingBytes; }
std::size_t MappedBytes(std::size_t bytes) { return (bytes + kHugePageBytes - 1) / kHugePageBytes * kHugePageBytes; }

class SystemMemory final : public PictureMemory {
 public:
  void* Allocate(std::size_t bytes) override {
    if (!OwnMapping(bytes)) return std::malloc(bytes);
    void* address = ::mmap(nullptr, MappedBytes(bytes), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (address == MAP_FAILED) return nullptr;
    (void)::madvise(address, MappedBytes(bytes), MADV_HUGEPAGE);  // a hint; without it, plain pages
    return address;
  }
  void Free(void* memory, std::size_t bytes) override {
    if (!OwnMapping(bytes)) return std::free(memory);
    ::munmap(memory, MappedBytes(bytes));
  }
};

}  // namespace

PictureMemory& SystemPictureMemory() {
  static SystemMemory memory;
  return memory;
}

}  // namespace bootpane
