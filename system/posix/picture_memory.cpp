#include "system/posix/picture_memory.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <latch>
#include <system_error>
#include <thread>
#include <vector>

#include "system/posix/process_signals.h"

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

// A new picture's memory is faulted in by several threads at once before it
// is handed out. The first touch of a page is the kernel clearing it, and on
// a virtual machine whose host has taken the guest's free memory back it is
// the host's fault too: 2-3 ms a MiB even in huge pages, on the one thread
// that writes the picture. Shared, it falls with each thread: 128 MiB took
// 325 ms on one thread, 92 ms on four and 58 ms on eight here. Every picture
// is written whole once made (a reader refuses a file too short for its rows
// before it takes the memory), so no page is cleared that would not be.
//
// MADV_POPULATE_WRITE (Linux 5.14) faults a range in as writes would; where
// the kernel lacks it, or a thread cannot be had, the pages are left to the
// first writes, as they would be without this.
constexpr std::size_t kFaultInBytesPerThread = std::size_t{4} << 20;
constexpr unsigned kMostFaultInThreads = 8;

void FaultInRange(char* first, std::size_t bytes) { (void)::madvise(first, bytes, MADV_POPULATE_WRITE); }

void FaultIn(void* address, std::size_t mappedBytes) {
  const std::size_t hugePages = mappedBytes / kHugePageBytes;
  const unsigned shares = unsigned(std::min<std::size_t>(
      {mappedBytes / kFaultInBytesPerThread, std::max(1u, std::thread::hardware_concurrency()), kMostFaultInThreads}));
  if (shares < 2) return;
  char* const base = static_cast<char*>(address);
  const auto shareStart = [&](unsigned t) { return base + hugePages * t / shares * kHugePageBytes; };
  const auto faultInShare = [&](unsigned t) {
    FaultInRange(shareStart(t), std::size_t(shareStart(t + 1) - shareStart(t)));
  };
  // All are started before any begins: making a thread maps its stack, which
  // waits for every fault-in under way to finish.
  std::latch go(1);
  std::vector<std::thread> helpers;
  {
    const CleanupSignalsHeld held;  // born with them held: the clean-up stays on the command's thread
    for (unsigned t = 1; t < shares; ++t) {
      try {
        helpers.emplace_back([&go, &faultInShare, t] {
          go.wait();
          faultInShare(t);
        });
      } catch (const std::system_error&) {
        break;
      }
    }
  }
  go.count_down();
  for (unsigned t = unsigned(helpers.size()) + 1; t < shares; ++t) faultInShare(t);  // those not started
  faultInShare(0);
  for (std::thread& helper : helpers) helper.join();
}

class SystemMemory final : public PictureMemory {
 public:
  void* Allocate(std::size_t bytes) override {
    if (!OwnMapping(bytes)) return std::malloc(bytes);
    void* address = ::mmap(nullptr, MappedBytes(bytes), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (address == MAP_FAILED) return nullptr;
    (void)::madvise(address, MappedBytes(bytes), MADV_HUGEPAGE);  // a hint; without it, plain pages
    FaultIn(address, MappedBytes(bytes));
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
