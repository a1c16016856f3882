/*
 * Encodes a picture in memory in the format its output's suffix names, as a PNG here or through
 * the caller's OtherFormat. It then writes the bytes through a FileSystem replacement file, and
 * every error names the path.
 */
#include "cli/picture_file.h"

#include <memory>

#include "cli/arguments.h"
#include "cli/language.h"
#include "cli/output.h"
#include "cli/png_file.h"
#include "cli/terminal.h"
#include "cli/text.h"
#include "core/error.h"
#include "core/files/byte_stream.h"

namespace bootpane::cli {

std::string PictureSuffix(const std::string& path) {
  if (path == kStandardStream) return {};
  // With no slash, npos + 1 wraps to 0, so the whole path is the name. "out/Sheet.PNG" gives
  // "png", and "x." gives "", which is written as a PNG.
  const std::string name = path.substr(path.rfind('/') + 1);
  const std::size_t dot = name.rfind('.');
  if (dot == std::string::npos) return {};
  std::string suffix = name.substr(dot + 1);
  for (char& c : suffix) {
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  }
  return suffix;
}

void WriteFileBytes(const std::vector<std::uint8_t>& bytes, const std::string& path, FileSystem& files) {
  try {
    const std::unique_ptr<ReplacementFile> file = files.CreateReplacement(path);
    BufferedWriter out(*file);
    out.Write(bytes.data(), bytes.size());
    out.Flush();
    // Commit is reached only after every byte is flushed; an IoError at any step goes to
    // FailAbout.
    file->Commit();
  } catch (const IoError& e) {
    FailAbout(path, e);
  }
}

void WritePictureFile(const Picture& picture, const std::string& path, FileSystem& files,
                      const OtherFormat& otherFormat, Command command) {
  const std::string suffix = PictureSuffix(path);
  std::vector<std::uint8_t> bytes;
  // The suffix says the format: a picture no writer here makes is never a
  // PNG under its name.
  bool written = false;
  try {
    // otherFormat runs only for a suffix other than "" and "png". Its false leads to the usage
    // error below, for example for "out.xyz".
    written = suffix.empty() || suffix == "png" || otherFormat(picture.view(), suffix, bytes);
    if (suffix.empty() || suffix == "png") bytes = EncodePng(picture.view());
  } catch (const Failure&) {
    throw;
  } catch (const Error& e) {
    throw Failure(Tr("%1: %2", {Name(path), ErrorLine(e)}));
  }
  if (!written) throw UsageError(Tr("%1: no picture of this suffix can be written", {Name(path)}), command);
  WriteFileBytes(bytes, path, files);
}

}  // namespace bootpane::cli
