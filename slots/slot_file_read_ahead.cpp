#include "slots/slot_file_read_ahead.h"

#include <system_error>
#include <utility>

#include "slots/working_image.h"
#include "system/posix/process_signals.h"

namespace bootpane {

void SlotFileReadAhead::Begin(const QString& path, FileSystem& files, Picture&& into, PictureMemory& memory) {
  Drop();
  path_ = path;
  picture_ = std::move(into);
  try {
    file_ = OpenToLoad(path, files);
  } catch (...) {
    failure_ = std::current_exception();
    return;
  }
  if (onThread_) {
    // Born with the signals that end the program held, as the unpack's
    // writers are: the clean-up runs on the command's own thread.
    const CleanupSignalsHeld held;
    try {
      thread_ = std::thread([this, &memory] { Read(memory); });
      return;
    } catch (const std::system_error&) {  // no thread: read it here
    }
  }
  Read(memory);
}

void SlotFileReadAhead::Read(PictureMemory& memory) {
  try {
    LoadInto(*file_, picture_, memory);
  } catch (...) {
    failure_ = std::current_exception();
  }
}

Picture SlotFileReadAhead::Take() {
  if (thread_.joinable()) thread_.join();
  file_.reset();
  path_.clear();
  if (failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
  return std::exchange(picture_, Picture());
}

void SlotFileReadAhead::Drop() {
  if (thread_.joinable()) thread_.join();
  file_.reset();
  path_.clear();
  failure_ = nullptr;
  picture_ = Picture();
}

}  // namespace bootpane
