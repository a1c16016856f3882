/*
 * Maps file-layer codes to their fixed texts, and builds the texts of foreign-file refusals and
 * named-file errors from their parts.
 */
#include "core/error.h"

namespace bootpane {

const char* IoCodeText(int code) {
  // kIoFullDiskSystem has no case here, so it falls to default and is told by its number.
  switch (code) {
    case kIoFileNotFound: return "File not found";
    case kIoInvalidFilename: return "Invalid filename";
    case kIoTooManyOpenFiles: return "Too many open files";
    case kIoAccessDenied: return "File access denied";
    case kIoReadBeyondEnd: return "Read beyond end of file";
    case kIoDiskFull: return "Disk full";
    case kIoInvalidNumericInput: return "Invalid numeric input";
    default: return nullptr;
  }
}

std::string ForeignFileRefusal(const std::string& kind) { return "not a picture container: it is " + kind; }

std::string NamedFileError::TextOf(const NamedFileParts& parts) {
  // For kNotAContainer the detail is the kind of file, so it goes through ForeignFileRefusal
  // instead of being added after a full stop as a reason.
  switch (parts.failure) {
    case FileFailure::kCannotOpen: return "Cannot open file " + parts.file + ". " + parts.detail;
    case FileFailure::kCannotCreate: return "Cannot create file " + parts.file + ". " + parts.detail;
    case FileFailure::kCannotCreateFolder: return "Cannot create folder " + parts.file + ". " + parts.detail;
    case FileFailure::kNotAContainer: return parts.file + ": " + ForeignFileRefusal(parts.detail);
  }
  // Reached only for a failure value outside the four named cases.
  return parts.file + ": " + parts.detail;
}

std::string IoErrorText(int code) {
  const char* text = IoCodeText(code);
  // A code without its own text is told by number: code 7 gives "I/O error 7".
  return text ? text : "I/O error " + std::to_string(code);
}

}  // namespace bootpane
