// Bootpane's start-up: the arguments, the application, its one window fMain,
// the event loop. Closing the window ends the program; there are no settings.
#include <QApplication>
#include <QMetaObject>
#include <span>

#include "qt/paths.h"
#include "system/linux/process_signals.h"
#include "ui/application.h"
#include "ui/command_line.h"
#include "ui/umain.h"

int main(int argc, char* argv[]) {
  const bootpane::StartRequest request = bootpane::ReadArguments(std::span<const char* const>(argv + 1, argc - 1));
  if (request.action != bootpane::StartRequest::Action::kOpenWindow) return bootpane::AnswerWithoutWindow(request);
  bootpane::PrepareProcessSignals();
  // Qt sees the program's name alone: the arguments are bootpane's, read above.
  int qtArgc = 1;
  QApplication app(qtArgc, argv);
  bootpane::SetUpApplication(app);
  TfMain fMain;
  fMain.show();
  if (!request.file.isEmpty()) {
    // Queued, so that the window is on screen before the unpack's box asks
    // anything of the user.
    const QString file = bootpane::FileNameFromBytes(request.file);
    QMetaObject::invokeMethod(
        &fMain, [&fMain, file] { fMain.UnpackFile(file); }, Qt::QueuedConnection);
  }
  return QApplication::exec();
}
