/*
 * Looks texts up in the translations' Window context; an I/O code with no text of its own is shown
 * by its number.
 */
#include "qt/window_texts.h"

#include <QCoreApplication>

#include "core/error.h"

namespace bootpane {

QString WindowText(const QString& text) { return QCoreApplication::translate("Window", text.toUtf8().constData()); }

QString IoText(int code) {
  if (const char* text = IoCodeText(code)) return QCoreApplication::translate("Window", text);
  return QCoreApplication::translate("Window", "I/O error %1").arg(code);
}

}  // namespace bootpane
