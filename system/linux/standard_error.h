// What a library writes to standard error itself, held back for a while.
//
// Some of the picture libraries under Qt print their errors straight to
// file descriptor 2 (libpng: "libpng error: IDAT: CRC error"; libtiff), past
// Qt's log and any handler of it. For the length of a read the command
// takes those lines, so that the user sees one error in the program's words
// with the library's reason in it, not the library's line before it.
#pragma once

#include <string>

namespace bootpane {

class StandardErrorHeld {
 public:
  // Where standard error cannot be redirected (no temporary file, no
  // descriptor left), nothing is held and the lines go out as before.
  StandardErrorHeld();
  // Standard error as it was; what was held is dropped.
  ~StandardErrorHeld();
  StandardErrorHeld(const StandardErrorHeld&) = delete;
  StandardErrorHeld& operator=(const StandardErrorHeld&) = delete;

  // What was written to standard error so far (at most 64 KiB of it).
  std::string Text() const;

 private:
  int saved_ = -1;  // the real standard error
  int held_ = -1;   // the unnamed file standing in for it
};

}  // namespace bootpane
