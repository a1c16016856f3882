#include "cli/console_window.h"

namespace bootpane::cli {

// Keeps the dialog answer and the program folder, adding a trailing '/' when it is missing:
// "/opt/bp" becomes "/opt/bp/".
ConsoleWindow::ConsoleWindow(QString answer, const QString& programDirectory)
    : answer_(std::move(answer)),
      programDirectory_(programDirectory.endsWith(u'/') ? programDirectory : programDirectory + u'/') {}

}  // namespace bootpane::cli
