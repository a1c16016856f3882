// What bootpane's arguments ask for. They are read before anything of Qt
// starts, so that --help and --version answer where there is no display, and
// Qt is given none of them: a file named "-reverse" stays a file.
#pragma once

#include <QByteArray>
#include <span>
#include <string>

namespace bootpane {

struct StartRequest {
  enum class Action { kOpenWindow, kPrintHelp, kPrintVersion, kUsageError };
  Action action = Action::kOpenWindow;
  // The container to unpack once the window is shown, as the bytes of its
  // name; empty for none.
  QByteArray file;
  // For kUsageError: what is wrong, naming the argument.
  std::string error;
};

// `arguments` without the program's own name. "--" ends the options.
StartRequest ReadArguments(std::span<const char* const> arguments);

// Prints what a request that opens no window asks for (the help, the version
// or the usage error) and returns the exit status: 0, or 2 for a usage
// error, or 1 when standard output cannot take the text.
int AnswerWithoutWindow(const StartRequest& request);

}  // namespace bootpane
