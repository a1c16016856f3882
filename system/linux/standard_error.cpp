/*
 * Swaps descriptor 2 for an unnamed temporary file while the object lives, letting Text read back
 * what was written.
 */
#include "system/linux/standard_error.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace bootpane {

StandardErrorHeld::StandardErrorHeld() {
  std::FILE* file = std::tmpfile();  // unnamed once open: nothing is left behind
  if (!file) return;
  // The duplicate, numbered 3 or above, keeps the file open after fclose.
  held_ = ::fcntl(::fileno(file), F_DUPFD_CLOEXEC, 3);
  std::fclose(file);
  saved_ = held_ < 0 ? -1 : ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
  // Flushed first so earlier buffered output reaches the real stderr.
  std::fflush(stderr);
  if (saved_ < 0 || ::dup2(held_, STDERR_FILENO) < 0) {
    if (saved_ >= 0) ::close(saved_);
    if (held_ >= 0) ::close(held_);
    saved_ = held_ = -1;
  }
}

StandardErrorHeld::~StandardErrorHeld() {
  if (saved_ < 0) return;
  std::fflush(stderr);
  while (::dup2(saved_, STDERR_FILENO) < 0 && errno == EINTR) {
  }
  ::close(saved_);
  ::close(held_);
}

std::string StandardErrorHeld::Text() const {
  if (held_ < 0) return {};
  std::fflush(stderr);
  std::string text(64 * 1024, '\0');
  ssize_t n;
  // Reading from offset 0 with pread leaves the shared file position, where writes go, unchanged.
  while ((n = ::pread(held_, text.data(), text.size(), 0)) < 0 && errno == EINTR) {
  }
  text.resize(n > 0 ? std::size_t(n) : 0);
  return text;
}

}  // namespace bootpane
