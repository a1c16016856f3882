// Errors and the fixed texts the user sees for them.
//
// Every failure in Bootpane is an exception carrying one of these texts; the
// window turns an escaped exception into its error box. The texts are the
// program's own and must not be reworded: users and support notes match them.
#pragma once

#include <stdexcept>
#include <string>
#include <utility>

namespace bootpane {

class Error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Error codes of the file layer, with the text each one shows.
enum IoCode : int {
  kIoFileNotFound = 2,
  kIoInvalidFilename = 3,
  kIoTooManyOpenFiles = 4,
  kIoAccessDenied = 5,
  kIoReadBeyondEnd = 100,
  kIoDiskFull = 101,
  kIoInvalidNumericInput = 106,
  kIoFullDiskSystem = 112,  // what the system reports for a full disk
};

// "File not found", "Disk full", ... and "I/O error N" for any other code.
std::string IoErrorText(int code);
// The text of a code that has one of its own ("File not found" ...), or
// nullptr for a code told by its number.
const char* IoCodeText(int code);

// An error of the file layer; what() is IoErrorText(code).
// systemError keeps the system's own error number where there was one, for
// callers that name the system's reason beside a path.
class IoError : public Error {
 public:
  explicit IoError(int code, int systemError = 0) : Error(IoErrorText(code)), code_(code), systemError_(systemError) {}
  int code() const { return code_; }
  int systemError() const { return systemError_; }

 private:
  int code_;
  int systemError_;
};

// What befell the file a NamedFileError names.
enum class FileFailure {
  kCannotOpen,          // "Cannot open file "/home/li/1.bmp". Permission denied"
  kCannotCreate,        // "Cannot create file "/home/li/1.bmp". Disk full"
  kCannotCreateFolder,  // "Cannot create folder "/home/li/.local/share/Bootpane". Permission denied"
  kNotAContainer,       // "StartUpRes.dll: not a picture container: it is a PNG picture"
};

// The parts such a text is made of, so that a front end can word it in a
// language of its own without taking the text apart.
struct NamedFileParts {
  FileFailure failure = FileFailure::kCannotOpen;
  std::string file;    // as the text names it: the quoted full path, or the file's name
  std::string detail;  // the reason (the system's, or the file layer's text), or the kind of file
};

// "not a picture container: it is a PNG picture": the refusal of a file of
// another kind (core/container/file_kind.h), after the file's name.
std::string ForeignFileRefusal(const std::string& kind);

// An error whose text names its file, as the platform words it, made from
// its parts. The parts, the file layer's code and the system's error stay
// beside it.
class NamedFileError : public Error {
 public:
  NamedFileError(NamedFileParts parts, int code, int systemError)
      : Error(TextOf(parts)), parts_(std::move(parts)), code_(code), systemError_(systemError) {}
  // "Cannot open file "/home/li/1.bmp". Permission denied" ...
  static std::string TextOf(const NamedFileParts& parts);

  const NamedFileParts& parts() const { return parts_; }
  int code() const { return code_; }
  int systemError() const { return systemError_; }

 private:
  NamedFileParts parts_;
  int code_;
  int systemError_;
};

namespace texts {
inline constexpr const char* kDivisionByZero = "Division by zero";
inline constexpr const char* kStreamReadError = "Stream read error";
inline constexpr const char* kBitmapNotValid = "Bitmap image is not valid";
inline constexpr const char* kOutOfMemory = "Out of memory";
}  // namespace texts

}  // namespace bootpane
