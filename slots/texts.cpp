/*
 * Builds the container's names and the slot labels and caption that the user sees.
 */
#include "slots/texts.h"

#include "qt/paths.h"
#include "core/commands/working_image.h"

namespace bootpane {

QString ContainerFileName() { return QStringLiteral("StartUpRes.dll"); }

QString ContainerFilterName() { return QStringLiteral("开机文件(*.DLL)"); }

// Slots are numbered from 1 for the user, so index 2 gives "3:不存在".
QString MissingSlotLabel(int index) { return QString::number(index + 1) + QStringLiteral(":不存在"); }

QString LoadedSlotLabel(const QString& path, int width, int height) {
  // Only the name part is shown: "/x/a.bmp" at 640 by 480 gives "a.bmp -> W:640 x H:480".
  return FileNamePart(path) + QStringLiteral(" -> W:") + QString::number(width) + QStringLiteral(" x H:") +
         QString::number(height);
}

QString LoadedSlotCaption(const QString& path) { return QStringLiteral("图片 - ") + path; }

}  // namespace bootpane
