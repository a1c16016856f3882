// The eight image slots: each is nothing but the path of a BMP file, or empty.
// Slot index 0..7 in code is slot number 1..8 to the user and entry i of the
// StartUpRes container.
#pragma once

#include <QString>
#include <array>

#include "core/commands/unpack.h"
#include "core/commands/working_image.h"
#include "core/container/startupres.h"
#include "core/files/file_system.h"
#include "slots/window_services.h"

namespace bootpane {

class SlotSet {
 public:
  // The commands reach the window, the picture, the files and the helper
  // threads (none: the commands work on the window's thread alone) through
  // these.
  SlotSet(WindowServices& window, WorkingImage& image, FileSystem& files, HelperThreads* threads = nullptr)
      : window_(window), image_(image), files_(files), threads_(threads) {}

  std::array<QString, kSlotCount> SlotFiles;

  // Loads slot `index` into the working image and describes it in its label
  // and the window caption. False when the index is out of range (nothing
  // happens) or the file is missing (the label says so). A file that exists
  // but cannot be loaded throws, leaving label, caption and path as they were.
  bool ShowSlot(int index);
  // The label and caption of slot `index` for the picture the working image
  // holds, which a command has just loaded from the slot's file.
  void ShowLoaded(int index);

  // Whether slot `index` names a file that exists.
  bool HasFile(int index) const;

  // True while a command runs; the window starts nothing else meanwhile.
  bool busy() const { return busy_; }

  WindowServices& window() { return window_; }
  WorkingImage& image() { return image_; }
  FileSystem& files() { return files_; }
  CommandTools tools() { return {files_, image_, threads_}; }

 private:
  friend class CommandScope;

  WindowServices& window_;
  WorkingImage& image_;
  FileSystem& files_;
  HelperThreads* threads_;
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
