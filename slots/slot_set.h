// The eight image slots: each is nothing but the path of a BMP file, or empty.
// Slot index 0..7 in code is slot number 1..8 to the user and entry i of the
// StartUpRes container.
#pragma once

#include <QString>
#include <array>
#include <functional>

#include "core/container/startupres.h"
#include "core/files/file_system.h"
#include "slots/slot_file_read_ahead.h"
#include "slots/window_services.h"
#include "slots/working_image.h"

namespace bootpane {

class SlotSet {
 public:
  // The commands reach the window, the picture and the files through these.
  SlotSet(WindowServices& window, WorkingImage& image, FileSystem& files)
      : window_(window), image_(image), files_(files) {}

  std::array<QString, kSlotCount> SlotFiles;

  // Loads slot `index` into the working image and describes it in its label
  // and the window caption. False when the index is out of range (nothing
  // happens) or the file is missing (the label says so). A file that exists
  // but cannot be loaded throws, leaving label, caption and path as they were.
  bool ShowSlot(int index);
  // The same for the file `ahead` reads: its picture, or its error, in place
  // of loading the file here. A read of another file is dropped.
  bool ShowSlot(int index, SlotFileReadAhead& ahead);

  // Whether slot `index` names a file that exists.
  bool HasFile(int index) const;

  // True while a command runs; the window starts nothing else meanwhile.
  bool busy() const { return busy_; }

  WindowServices& window() { return window_; }
  WorkingImage& image() { return image_; }
  FileSystem& files() { return files_; }

 private:
  friend class CommandScope;

  bool Show(int index, const std::function<void(const QString& path)>& load);

  WindowServices& window_;
  WorkingImage& image_;
  FileSystem& files_;
  bool busy_ = false;
};

// Marks a command as running for its lifetime.
class CommandScope {
 public:
  explicit CommandScope(SlotSet& slotSet) : slots_(slotSet) { slots_.busy_ = true; }
  ~CommandScope() { slots_.busy_ = false; }
  CommandScope(const CommandScope&) = delete;
  CommandScope& operator=(const CommandScope&) = delete;

 private:
  SlotSet& slots_;
};

}  // namespace bootpane
