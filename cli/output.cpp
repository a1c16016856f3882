#include "cli/output.h"

#include <sys/stat.h>

#include <filesystem>

#include "cli/arguments.h"
#include "cli/language.h"
#include "cli/terminal.h"
#include "qt/paths.h"
#include "system/posix/file_io.h"

namespace bootpane::cli {

QString WithReason(const QString& text, int systemError) {
  if (systemError == 0) return text;
  // strerror speaks the language of the line (cli/language.h), in UTF-8.
  return Cli::tr("%1 (%2)").arg(text, QString::fromStdString(SystemReason(systemError)));
}

void FailAbout(const QString& path, const IoError& e) {
  throw Failure(Cli::tr("%1: %2").arg(Name(path), WithReason(IoText(e.code()), e.systemError())));
}

void RefuseSpecialFile(const QString& path) {
  struct stat st;
  if (path == kStandardStream || ::stat(ToPath(path).c_str(), &st) != 0) return;
  if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) throw Failure(Cli::tr("%1: not a regular file").arg(Name(path)));
}

bool IsFolder(const QString& path) {
  std::error_code error;
  return std::filesystem::is_directory(ToPath(path), error);
}

void RequireFolder(const QString& path) {
  if (!IsFolder(path)) throw Failure(Cli::tr("%1: no such folder").arg(Name(path)));
}

void RefuseToReplace(const QString& output, FileSystem& files) {
  if (output == kStandardStream) return;
  if (files.Exists(ToPath(output)) || IsFolder(output)) {
    throw Failure(Cli::tr("%1: exists, not replaced (--no-clobber)").arg(Name(output)));
  }
}

QString StreamOrPath(const QString& path, bool output) {
  if (path != kStandardStream) return Name(path);
  return output ? Cli::tr("standard output") : Cli::tr("standard input");
}

}  // namespace bootpane::cli
