// The next slot file a command will show, read on a thread of its own while
// the command works on the picture held: the pack reads slot i + 1 while it
// writes slot i's words, so neither waits for the other. The file is opened
// by the command's thread; only the reading and decoding run beside it.
//
// One thread serves every read of a command, and each side polls for the
// other a little before it sleeps: on a virtual machine a thread that sleeps
// can take milliseconds to be woken, as long as a small picture takes to read.
// The thread keeps off the processor the command's thread runs on, or the
// two would take turns on it.
#pragma once

#include <atomic>
#include <exception>
#include <filesystem>
#include <memory>
#include <thread>

#include "core/commands/helper_threads.h"
#include "core/files/file_system.h"
#include "core/pixels/picture.h"

namespace bootpane {

class SlotFileReadAhead {
 public:
  // Without `threads` each file is read at once, by the caller.
  explicit SlotFileReadAhead(HelperThreads* threads) : threads_(threads) {}
  // A read not taken is waited for and dropped, and the thread ends.
  ~SlotFileReadAhead();
  SlotFileReadAhead(const SlotFileReadAhead&) = delete;
  SlotFileReadAhead& operator=(const SlotFileReadAhead&) = delete;

  // Begins to read the file at `path` into `into` (a picture whose memory
  // may be reused), taking more from `memory` where it does not fit.
  void Begin(const std::filesystem::path& path, FileSystem& files, Picture&& into, PictureMemory& memory);
  // The file Begin was last given, while its picture is not taken.
  const std::filesystem::path& path() const { return path_; }
  // The picture read, once it is; or the error that stopped it, thrown:
  // the same as WorkingImage::LoadFromFile throws for that file.
  Picture Take();
  // Waits for a read not taken, and drops it.
  void Drop();

 private:
  enum Phase : int { kIdle, kReading, kRead, kStopping };

  void Serve();
  void KeepOffCommandProcessor();
  void Read();
  void AwaitRead();
  bool StartThread();

  HelperThreads* const threads_;
  std::filesystem::path path_;
  std::unique_ptr<RandomAccessFile> file_;
  Picture picture_;
  PictureMemory* memory_ = nullptr;
  std::exception_ptr failure_;
  // Begin hands the fields above to the thread with kReading; the thread
  // hands them back with kRead.
  std::atomic<int> phase_{kIdle};
  // The processor the command's thread last handed a read from.
  std::atomic<int> commandProcessor_{-1};
  std::thread thread_;
};

}  // namespace bootpane
