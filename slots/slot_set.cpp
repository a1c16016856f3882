#include "slots/slot_set.h"

#include "core/image_limits.h"
#include "qt/paths.h"
#include "slots/texts.h"

namespace bootpane {

bool SlotSet::ShowSlot(int index) {
  return Show(index, [this](const QString& path) { image_.LoadFromFile(path, files_); });
}

bool SlotSet::ShowSlot(int index, SlotFileReadAhead& ahead) {
  return Show(index, [this, &ahead](const QString& path) {
    if (ahead.path() != path) {
      ahead.Drop();
      image_.LoadFromFile(path, files_);
      return;
    }
    image_.PutLoaded(ahead.Take());
  });
}

bool SlotSet::HasFile(int index) const {
  const QString& path = SlotFiles[std::size_t(index)];
  return !path.isEmpty() && files_.Exists(ToPath(path));
}

bool SlotSet::Show(int index, const std::function<void(const QString& path)>& load) {
  if (index < 0 || index >= kSlotCount) return false;
  const QString path = SlotFiles[index];
  if (!HasFile(index)) {
    window_.SetSlotLabel(index, MissingSlotLabel(index));
    return false;
  }
  try {
    load(path);
  } catch (const ImageSizeError& e) {
    CheckImageSize(e.width(), e.height(), index);  // the same refusal, its slot named
  }
  window_.ProcessPendingEvents();  // the view shows the new picture now
  window_.SetCaption(LoadedSlotCaption(path));
  window_.SetSlotLabel(index, LoadedSlotLabel(path, image_.Width(), image_.Height()));
  return true;
}

}  // namespace bootpane
