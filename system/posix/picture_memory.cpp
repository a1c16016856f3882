#include "system/posix/picture_memory.h"

#include <sys/mman.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <latch>
#include <memory>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

#include "system/posix/helper_threads.h"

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

// A new picture's memory is faulted in by several threads while its first
// rows are written. The first touch of a page is the kernel clearing it, and
// on a virtual machine whose host has taken the guest's free memory back it
// is the host's fault too: 2-3 ms a MiB even in huge pages, on the one thread
// that writes the picture. Shared, it falls with each thread: 128 MiB took
// 325 ms on one thread, 92 ms on four and 58 ms on eight here. Every picture
// is written whole once made (a reader refuses a file too short for its rows
// before it takes the memory), so no page is cleared that would not be.
//
// The helpers go from the end, where a bottom-up BMP, the usual kind, is
// written first, so its decoding follows close behind them instead of
// waiting for the whole picture. MADV_POPULATE_WRITE (Linux 5.14) faults a
// range in as writes would; where the kernel lacks it, or no thread can be
// had, the pages are left to the first writes, as they would be without it.
constexpr std::size_t kFaultInBytesPerThread = std::size_t{4} << 20;
constexpr unsigned kMostFaultInThreads = 8;

// The fault-in of one picture's memory, from the moment it is mapped until
// it is let go of.
class FaultIn {
 public:
  // Starts the fault-in of `mappedBytes` (whole huge pages) at `address`.
  FaultIn(void* address, std::size_t mappedBytes)
      : base_(static_cast<char*>(address)), unitsLeft_(std::ptrdiff_t(mappedBytes / kHugePageBytes)) {
    const unsigned threads =
        unsigned(std::min<std::size_t>({mappedBytes / kFaultInBytesPerThread,
                                        std::max(1u, std::thread::hardware_concurrency()), kMostFaultInThreads}));
    for (unsigned t = 0; t < threads; ++t) {
      try {
        helpers_.push_back(StartHelperThread([this] {
          go_.wait();
          Work();
        }));
      } catch (const std::system_error&) {
        break;
      }
    }
    go_.count_down();
  }
  // Stops the helpers at their next unit and waits for them.
  ~FaultIn() {
    stop_.store(true, std::memory_order_relaxed);
    for (std::thread& helper : helpers_) helper.join();
  }
  FaultIn(const FaultIn&) = delete;
  FaultIn& operator=(const FaultIn&) = delete;

  const void* address() const { return base_; }

 private:
  void Work() {
    while (!stop_.load(std::memory_order_relaxed)) {
      const std::ptrdiff_t unit = unitsLeft_.fetch_sub(1, std::memory_order_relaxed) - 1;
      if (unit < 0) return;
      (void)::madvise(base_ + std::size_t(unit) * kHugePageBytes, kHugePageBytes, MADV_POPULATE_WRITE);
    }
  }

  char* const base_;
  std::atomic<std::ptrdiff_t> unitsLeft_;  // the next unit is the one below this count
  std::atomic<bool> stop_{false};
  // All helpers are started before any begins: making a thread maps its
  // stack, which waits for every fault-in under way to finish.
  std::latch go_{1};
  std::vector<std::thread> helpers_;
};

class SystemMemory final : public PictureMemory {
 public:
  void* Allocate(std::size_t bytes) override {
    if (!OwnMapping(bytes)) return std::malloc(bytes);
    void* address = ::mmap(nullptr, MappedBytes(bytes), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (address == MAP_FAILED) return nullptr;
    (void)::madvise(address, MappedBytes(bytes), MADV_HUGEPAGE);  // a hint; without it, plain pages
    if (MappedBytes(bytes) >= 2 * kFaultInBytesPerThread) {
      StartFaultIn(address, MappedBytes(bytes));
    } else {
      // Faulted in here, by the thread that asks: the work its first writes
      // would do, done before the picture is handed out, so that a picture
      // made ahead of its use (WorkingImage::PrepareSpare) is ready then.
      (void)::madvise(address, MappedBytes(bytes), MADV_POPULATE_WRITE);
    }
    return address;
  }
  void Free(void* memory, std::size_t bytes) override {
    if (!OwnMapping(bytes)) return std::free(memory);
    EndFaultIn(memory);
    ::munmap(memory, MappedBytes(bytes));
  }

 private:
  void StartFaultIn(void* address, std::size_t mappedBytes) {
    try {
      auto started = std::make_unique<FaultIn>(address, mappedBytes);
      const std::lock_guard lock(faultInsGuard_);
      faultIns_.push_back(std::move(started));
    } catch (const std::bad_alloc&) {  // left to the first writes
    }
  }
  // A picture's memory is let go of only once its helpers are done with it.
  void EndFaultIn(const void* address) {
    std::unique_ptr<FaultIn> ended;
    {
      const std::lock_guard lock(faultInsGuard_);
      const auto found = std::find_if(faultIns_.begin(), faultIns_.end(),
                                      [address](const auto& f) { return f->address() == address; });
      if (found == faultIns_.end()) return;
      ended = std::move(*found);
      faultIns_.erase(found);
    }
  }  // its helpers are joined here, outside the lock

  std::mutex faultInsGuard_;
  std::vector<std::unique_ptr<FaultIn>> faultIns_;  // those of pictures not yet let go of
};

}  // namespace

PictureMemory& SystemPictureMemory() {
  // Never destroyed, so a picture let go of during the program's exit
  // still finds it.
  static SystemMemory& memory = *new SystemMemory;
  return memory;
}

}  // namespace bootpane
