#include "core/commands/slot_file_read_ahead.h"

#include <chrono>
#include <system_error>
#include <utility>

#include "core/commands/working_image.h"

namespace bootpane {

namespace {

// How long a side polls before it sleeps. On a virtual machine a sleeping
// thread can take as long to be woken as a large slot file takes to read;
// polling, the hand-over is immediate. A thread polls at most this long
// between two reads, a few per command.
constexpr auto kPollTime = std::chrono::milliseconds(2);

// Waits while `keepWaiting(phase)`, and gives the phase that ended it.
template <typename KeepWaiting>
int AwaitPhase(const std::atomic<int>& phase, KeepWaiting keepWaiting) {
  int now = phase.load(std::memory_order_acquire);
  const auto pollUntil = std::chrono::steady_clock::now() + kPollTime;
  while (keepWaiting(now) && std::chrono::steady_clock::now() < pollUntil) {
    std::this_thread::yield();
    now = phase.load(std::memory_order_acquire);
  }
  while (keepWaiting(now)) {
    phase.wait(now, std::memory_order_acquire);
    now = phase.load(std::memory_order_acquire);
  }
  return now;
}

}  // namespace

SlotFileReadAhead::~SlotFileReadAhead() {
  Drop();
  if (!thread_.joinable()) return;
  phase_.store(kStopping, std::memory_order_release);
  phase_.notify_all();
  thread_.join();
}

void SlotFileReadAhead::Begin(const std::filesystem::path& path, FileSystem& files, Picture&& into,
                              PictureMemory& memory) {
  Drop();
  path_ = path;
  picture_ = std::move(into);
  memory_ = &memory;
  try {
    file_ = OpenToLoad(path, files);
  } catch (...) {
    failure_ = std::current_exception();
    return;
  }
  if (threads_ != nullptr && StartThread()) {
    commandProcessor_.store(threads_->CurrentProcessor(), std::memory_order_relaxed);
    phase_.store(kReading, std::memory_order_release);
    phase_.notify_all();
    return;
  }
  Read();
}

bool SlotFileReadAhead::StartThread() {
  if (thread_.joinable()) return true;
  try {
    thread_ = threads_->Start([this] { Serve(); });
    return true;
  } catch (const std::system_error&) {  // no thread: read here
    return false;
  }
}

void SlotFileReadAhead::Serve() {
  for (;;) {
    const int phase = AwaitPhase(phase_, [](int p) { return p == kIdle || p == kRead; });
    if (phase == kStopping) return;
    Read();
    phase_.store(kRead, std::memory_order_release);
    phase_.notify_all();
    // Moving takes a while: it is done once the command has the picture,
    // while it writes the words, not while it waits for them.
    KeepOffCommandProcessor();
  }
}

// Two threads that poll for each other on one processor are never moved
// apart here: each yields to the other, so the read and the words it should
// overlap ran one after the other, every slot of a command. Where the
// thread finds itself on the processor the command last handed it work
// from, it moves to another.
void SlotFileReadAhead::KeepOffCommandProcessor() {
  const int command = commandProcessor_.load(std::memory_order_relaxed);
  if (command >= 0 && threads_->CurrentProcessor() == command) threads_->KeepOff(command);
}

void SlotFileReadAhead::Read() {
  try {
    LoadInto(*file_, picture_, *memory_);
  } catch (...) {
    failure_ = std::current_exception();
  }
}

void SlotFileReadAhead::AwaitRead() {
  if (AwaitPhase(phase_, [](int p) { return p == kReading; }) == kRead) {
    phase_.store(kIdle, std::memory_order_relaxed);
  }
}

Picture SlotFileReadAhead::Take() {
  AwaitRead();
  file_.reset();
  path_.clear();
  if (failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
  return std::exchange(picture_, Picture());
}

void SlotFileReadAhead::Drop() {
  AwaitRead();
  file_.reset();
  path_.clear();
  failure_ = nullptr;
  picture_ = Picture();
}

}  // namespace bootpane
