#include "slots/slot_set.h"

#include "platform/file_io.h"
#include "platform/paths.h"

namespace bootpane {

QString MissingSlotLabel(int index) { return QString::number(index + 1) + QStringLiteral(":不存在"); }

QString LoadedSlotLabel(const QString& path, int width, int height) {
  return FileNamePart(path) + QStringLiteral(" -> W:") + QString::number(width) +
         QStringLiteral(" x H:") + QString::number(height);
}

QString LoadedSlotCaption(const QString& path) { return QStringLiteral("图片 - ") + path; }

bool SlotSet::ShowSlot(int index) {
  if (index < 0 || index >= kSlotCount) return false;
  const QString path = SlotFiles[index];
  if (path.isEmpty() || !FileExists(ToPath(path))) {
    window_.SetSlotLabel(index, MissingSlotLabel(index));
    return false;
  }
  image_.LoadFromFile(path);
  window_.ProcessPendingEvents();  // the view shows the new picture now
  window_.SetCaption(LoadedSlotCaption(path));
  window_.SetSlotLabel(index, LoadedSlotLabel(path, image_.Width(), image_.Height()));
  return true;
}

}  // namespace bootpane
