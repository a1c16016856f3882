// What bootpane-cli says, and where: the failures it reports, the lines a
// command prints, and the system's reason after an I/O error. Paths are the
// bytes of the arguments that name them.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "core/error.h"
#include "core/files/file_system.h"

namespace bootpane::cli {

inline constexpr int kExitFailed = 1;
inline constexpr int kExitUsage = 2;

// A failure with everything it is about already in its text, such as
// "slot 6: pics/x.bmp: Bitmap image is not valid". The text is kept as it
// is, file names' bytes and all, for the terminal.
class Failure : public Error {
 public:
  explicit Failure(const std::string& text) : Error(text) {}
  std::string text() const { return what(); }
};

struct Printing {
  std::ostream& lines;            // the command's lines: stdout, or stderr when stdout carries a file
  bool quiet = false;             // -q: nothing but errors
  std::ostream* notes = nullptr;  // where a slot of another size is told, if anywhere
};

// "I/O error 112 (No space left on device)": a text already in the line's
// language, then the system's reason where there is one.
std::string WithReason(const std::string& text, int systemError);

// "photo.jpg: File not found (No such file or directory)".
[[noreturn]] void FailAbout(const std::string& path, const IoError& e);

// Reading a FIFO or a device would wait for a writer or never end; such a
// path is refused before anything is opened or created.
void RefuseSpecialFile(const std::string& path);
bool IsFolder(const std::string& path);
void RequireFolder(const std::string& path);
// --no-clobber: an output that exists already is refused.
void RefuseToReplace(const std::string& output, FileSystem& files);
// An output that is one of the command's inputs, by device and inode
// whatever the spelling, refused before anything is written, as cp refuses
// it: "photo.bmp and ./photo.bmp are the same file".
void RefuseOutputThatIsAnInput(const std::string& output, const std::vector<std::string>& inputs);

// "standard input" for "-", else the path as given.
std::string StreamOrPath(const std::string& path, bool output);

}  // namespace bootpane::cli
