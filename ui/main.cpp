// Bootpane's start-up: the application, its one window fMain, the event loop.
// Closing the window ends the program; there are no arguments or settings.
#include <QApplication>

#include "ui/application.h"
#include "system/posix/process_signals.h"
#include "ui/umain.h"

int main(int argc, char* argv[]) {
  bootpane::PrepareProcessSignals();
  QApplication app(argc, argv);
  bootpane::SetUpApplication(app);
  TfMain fMain;
  fMain.show();
  return QApplication::exec();
}
