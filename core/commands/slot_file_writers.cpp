/*
 * Writes slot file jobs on helper threads. Start puts a job on the queue under the mutex and wakes
 * the threads; each Run thread takes the oldest job, writes it through Write, then marks it done
 * under the mutex and wakes Wait. With no thread started, Start writes the job at once. The
 * destructor clears the queue, so a job not yet taken is never written.
 */
#include "core/commands/slot_file_writers.h"

#include <system_error>

namespace bootpane {

namespace {

// The container as one job reads it, telling afterwards whether a read failed.
class ReadsOfOneJob final : public RandomAccessFile {
 public:
  explicit ReadsOfOneJob(RandomAccessFile& inner) : inner_(inner) {}
  std::uint64_t Size() const override { return inner_.Size(); }
  // A failed read is noted before it is rethrown, so that Write can tell a container error from an
  // error in the slot file.
  std::size_t ReadAt(std::uint64_t offset, std::uint8_t* dst, std::size_t size) override {
    try {
      return inner_.ReadAt(offset, dst, size);
    } catch (...) {
      failed = true;
      throw;
    }
  }
  bool failed = false;

 private:
  RandomAccessFile& inner_;
};

}  // namespace

SlotFileWriters::SlotFileWriters(RandomAccessFile& container, HelperThreads* threads, int count)
    : container_(container) {
  if (threads == nullptr) return;
  try {
    for (int i = 0; i < count; ++i) threads_.push_back(threads->Start([this] { Run(); }));
  } catch (const std::system_error&) {  // fewer threads, or none: the files are written all the same
  }
}

SlotFileWriters::~SlotFileWriters() {
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
    waiting_.clear();
  }
  changed_.notify_all();
  for (std::thread& thread : threads_) thread.join();
}

void SlotFileWriters::Start(SlotFileJob& job) {
  if (threads_.empty()) {
    Write(job);
    // No thread exists to read done, so no lock is taken.
    job.done = true;
    return;
  }
  {
    const std::lock_guard lock(mutex_);
    waiting_.push_back(&job);
  }
  changed_.notify_all();
}

void SlotFileWriters::Wait(const SlotFileJob& job) {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [&job] { return job.done; });
}

void SlotFileWriters::Write(SlotFileJob& job) {
  ReadsOfOneJob reads(container_);
  try {
    WriteEntryBmp24(reads, job.entry, *job.file);
    job.file->SyncData();
  } catch (...) {
    job.failure = std::current_exception();
    job.failedReading = reads.failed;
  }
}

void SlotFileWriters::Run() {
  for (;;) {
    SlotFileJob* job = nullptr;
    {
      std::unique_lock lock(mutex_);
      changed_.wait(lock, [this] { return stopping_ || !waiting_.empty(); });
      if (stopping_) return;
      job = waiting_.front();
      waiting_.pop_front();
    }
    Write(*job);
    {
      // Done is set under the mutex, so Wait cannot test its predicate and then miss this notify.
      const std::lock_guard lock(mutex_);
      job->done = true;
    }
    changed_.notify_all();
  }
}

}  // namespace bootpane
