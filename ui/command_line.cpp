/*
 * Turns bootpane's arguments into one StartRequest before Qt starts, and answers the requests that
 * need no window by printing. ReadArguments stops at the first help, version or usage error;
 * AnswerWithoutWindow gives exit status 0, 1 or 2 for them.
 */
#include "ui/command_line.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>

namespace bootpane {

namespace {

constexpr std::string_view kHelp =
    "Usage: bootpane [FILE]\n"
    "Opens Bootpane's window, which packs BMP pictures into a StartUpRes.dll\n"
    "and unpacks one into 1.bmp ... 8.bmp in its slot folder.\n"
    "With FILE, the window unpacks FILE as soon as it opens, exactly as its\n"
    "unpack button does with the file picked in its dialog.\n"
    "\n"
    "  -h, --help     print this help and exit\n"
    "      --version  print the version and exit\n"
    "\n"
    "bootpane-cli runs the same pack and unpack from a shell (bootpane-cli --help).\n";

StartRequest UsageError(std::string text) { return {StartRequest::Action::kUsageError, {}, std::move(text)}; }

bool Print(std::FILE* stream, std::string_view text) {
  // Checking the flush and ferror as well catches text that fwrite only buffered and that failed
  // on the way out.
  const bool written = std::fwrite(text.data(), 1, text.size(), stream) == text.size();
  return std::fflush(stream) == 0 && written && !std::ferror(stream);
}

// 0 once `text` is on standard output; 1 with the system's reason on
// standard error when it cannot be (closed, or a full disk under it).
int PrintOut(std::string_view text) {
  if (Print(stdout, text)) return 0;
  // errno still holds the failed write's reason, because the message is built before the second
  // Print runs.
  Print(stderr, std::string("bootpane: standard output: ") + std::strerror(errno) + "\n");
  return 1;
}

}  // namespace

StartRequest ReadArguments(std::span<const char* const> arguments) {
  StartRequest request;
  bool optionsEnded = false;
  // The first help, version or error decides: "--bogus --help" is a usage error, and "--help
  // --bogus" prints the help.
  for (const char* argument : arguments) {
    const std::string_view word(argument);
    if (!optionsEnded && word == "--") {
      optionsEnded = true;
    } else if (!optionsEnded && (word == "--help" || word == "-h")) {
      return {StartRequest::Action::kPrintHelp, {}, {}};
    } else if (!optionsEnded && word == "--version") {
      return {StartRequest::Action::kPrintVersion, {}, {}};
    } else if (!optionsEnded && word.size() > 1 && word.front() == '-') {
      return UsageError(std::string("unknown option '").append(word).append("'"));
    } else if (word.empty()) {
      return UsageError("an empty file name");
    } else if (!request.file.isEmpty()) {
      return UsageError(std::string("one file at most: '").append(word).append("' is a second"));
    } else {
      request.file = QByteArray(word.data(), qsizetype(word.size()));
    }
  }
  return request;
}

int AnswerWithoutWindow(const StartRequest& request) {
  switch (request.action) {
    case StartRequest::Action::kPrintHelp: return PrintOut(kHelp);
    // BOOTPANE_VERSION is joined to the literals at compile time.
    case StartRequest::Action::kPrintVersion: return PrintOut("bootpane " BOOTPANE_VERSION "\n");
    case StartRequest::Action::kUsageError:
      // Whether standard error takes the text or not, a usage error exits with 2.
      Print(stderr, "bootpane: " + request.error + "\nTry 'bootpane --help'.\n");
      return 2;
    case StartRequest::Action::kOpenWindow: break;
  }
  return 0;
}

}  // namespace bootpane
