/*
 * Checks that turn a path's condition into a one-line Failure before or while a command runs, each
 * naming the path through Name. kStandardStream passes every check that concerns files, since the
 * stream is no file on disk.
 */
#include "cli/output.h"

#include <sys/stat.h>

#include <filesystem>
#include <system_error>

#include "cli/arguments.h"
#include "cli/language.h"
#include "cli/terminal.h"
#include "cli/text.h"
#include "system/linux/file_io.h"

namespace bootpane::cli {

// A zero systemError means there is no system reason, so the text is returned unchanged.
std::string WithReason(const std::string& text, int systemError) {
  if (systemError == 0) return text;
  // strerror speaks the language of the line (cli/language.h), in UTF-8.
  return Tr("%1 (%2)", {text, SystemReason(systemError)});
}

void FailAbout(const std::string& path, const IoError& e) {
  throw Failure(Tr("%1: %2", {Name(path), WithReason(IoText(e.code()), e.systemError())}));
}

// Refuses devices, pipes and sockets; folders pass. A path stat cannot reach passes too, leaving
// the later open to give the system's reason.
void RefuseSpecialFile(const std::string& path) {
  struct stat st;
  if (path == kStandardStream || ::stat(path.c_str(), &st) != 0) return;
  if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) throw Failure(Tr("%1: not a regular file", {Name(path)}));
}

bool IsFolder(const std::string& path) {
  std::error_code error;
  return std::filesystem::is_directory(path, error);
}

void RequireFolder(const std::string& path) {
  if (!IsFolder(path)) throw Failure(Tr("%1: no such folder", {Name(path)}));
}

// A folder at the output path counts as existing as well.
void RefuseToReplace(const std::string& output, FileSystem& files) {
  if (output == kStandardStream) return;
  if (files.Exists(output) || IsFolder(output)) {
    throw Failure(Tr("%1: exists, not replaced (--no-clobber)", {Name(output)}));
  }
}

void RefuseOutputThatIsAnInput(const std::string& output, const std::vector<std::string>& inputs) {
  if (output == kStandardStream) return;
  for (const std::string& input : inputs) {
    if (input == kStandardStream) continue;
    // With an error_code, equivalent returns false when either path is missing, so no match is
    // found.
    std::error_code unknown;  // a file that is not there yet is no input's
    if (std::filesystem::equivalent(output, input, unknown)) {
      throw Failure(Tr("%1 and %2 are the same file", {Name(input), Name(output)}));
    }
  }
}

std::string StreamOrPath(const std::string& path, bool output) {
  if (path != kStandardStream) return Name(path);
  return output ? Tr("standard output") : Tr("standard input");
}

}  // namespace bootpane::cli
