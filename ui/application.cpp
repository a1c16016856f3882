#include "ui/application.h"

#include <QApplication>
#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace bootpane {

void SetUpApplication(QApplication& app) {
  // The name, not the display name: Qt would append a display name to every
  // window title, and the caption must read exactly "Bootpane".
  QApplication::setApplicationName(QString::fromUtf16(kApplicationTitle));
  QApplication::setDesktopFileName(QStringLiteral("bootpane"));
  QApplication::setWindowIcon(QIcon(QStringLiteral(":/bootpane/icons/bootpane.png")));
  // The program speaks Chinese whatever the system's language, so the file
  // dialogs and box buttons do too, where Qt's translations are installed.
  auto* translator = new QTranslator(&app);
  if (translator->load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qtbase"), QStringLiteral("_"),
                       QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    QApplication::installTranslator(translator);
  }
}

}  // namespace bootpane
