// The unpack's slot files, written on threads of their own: each file is the
// container's words made into BMP bytes (core/container/entry_pixels.h), and
// much of the time goes into the system's copying of those bytes and its
// flush to the disk, which for different files run side by side. Creating
// and committing the files stay with the command's thread, in slot order.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "core/commands/helper_threads.h"
#include "core/container/entry_pixels.h"
#include "core/files/file_system.h"

namespace bootpane {

// One slot file to write: its entry, the replacement to write it into, and,
// once done, the error that stopped it, if any.
struct SlotFileJob {
  EntryExtent entry;
  std::unique_ptr<ReplacementFile> file;
  std::exception_ptr failure;
  bool failedReading = false;  // the error is the container's, not the slot file's
  bool done = false;
};

class SlotFileWriters {
 public:
  // Writing more files at once than this gains nothing: the system's page
  // cache takes them about as fast from four threads as from eight.
  static constexpr int kMostThreads = 4;

  // With `count` 0, no `threads`, or where no thread can be started, Start
  // writes the file itself before it returns.
  SlotFileWriters(RandomAccessFile& container, HelperThreads* threads, int count);
  // Jobs not begun are left undone; those being written are finished first.
  ~SlotFileWriters();
  SlotFileWriters(const SlotFileWriters&) = delete;
  SlotFileWriters& operator=(const SlotFileWriters&) = delete;

  // How many slots ahead of the one being committed are worth handing over.
  int Ahead() const { return threads_.empty() ? 1 : int(threads_.size()); }
  // Hands over a job with its file created; jobs are begun in that order.
  void Start(SlotFileJob& job);
  // Returns once `job` is done.
  void Wait(const SlotFileJob& job);

 private:
  void Write(SlotFileJob& job);
  void Run();

  RandomAccessFile& container_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<SlotFileJob*> waiting_;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace bootpane
