// Errors and the fixed texts the user sees for them.
//
// Every failure in Bootpane is an exception carrying one of these texts; the
// window turns an escaped exception into its error box. The texts are the
// program's own and must not be reworded: users and support notes match them.
#pragma once

#include <stdexcept>
#include <string>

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

// An error whose text already names its file, as the platform words it:
// "Cannot open file "/home/li/1.bmp". Permission denied". The file layer's
// code and the system's error stay beside it.
class NamedFileError : public Error {
 public:
  NamedFileError(const std::string& text, int code, int systemError)
      : Error(text), code_(code), systemError_(systemError) {}
  int code() const { return code_; }
  int systemError() const { return systemError_; }

 private:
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
