/*
 * Loads a slot's file into the shared working image, then writes its label and the caption through
 * the window. A slot whose path is empty or names no existing file only gets the missing label.
 */
#include "slots/slot_set.h"

#include "core/image_limits.h"
#include "qt/paths.h"
#include "slots/texts.h"

namespace bootpane {

bool SlotSet::ShowSlot(int index) {
  if (index < 0 || index >= kSlotCount) return false;
  if (!HasFile(index)) {
    window_.SetSlotLabel(index, MissingSlotLabel(index));
    return false;
  }
  try {
    // Only a size refusal is caught here; any other load failure leaves before the label or
    // caption changes.
    image_.LoadFromFile(ToPath(SlotFiles[index]), files_);
  } catch (const ImageSizeError& e) {
    CheckImageSize(e.width(), e.height(), index);  // the same refusal, its slot named
  }
  window_.ProcessPendingEvents();  // the view shows the new picture now
  ShowLoaded(index);
  return true;
}

void SlotSet::ShowLoaded(int index) {
  const QString& path = SlotFiles[index];
  window_.SetCaption(LoadedSlotCaption(path));
  window_.SetSlotLabel(index, LoadedSlotLabel(path, image_.Width(), image_.Height()));
}

bool SlotSet::HasFile(int index) const {
  const QString& path = SlotFiles[std::size_t(index)];
  // An empty path counts as no file, without asking the file system.
  return !path.isEmpty() && files_.Exists(ToPath(path));
}

}  // namespace bootpane
