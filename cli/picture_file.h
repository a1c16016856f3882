// Pictures that bootpane-cli writes for people to look at (a container's
// sheet, a dither preview): PNG by libpng (cli/png_file.h), another format
// that OUT's suffix names by Qt's writers in the convert module; through the
// file layer, so that "-" is standard output and a file is replaced whole or
// not at all.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "cli/arguments.h"
#include "core/files/file_system.h"
#include "core/pixels/picture.h"

namespace bootpane::cli {

// The suffix of a picture file's name, in lower case; "" for none and for
// standard output, which always gets a PNG.
std::string PictureSuffix(const std::string& path);

// Encodes a picture in the format a suffix other than "png" names; false
// where there is no such format.
using OtherFormat =
    std::function<bool(ConstPictureView picture, const std::string& suffix, std::vector<std::uint8_t>& bytes)>;

// Writes `picture` (not empty) as `path`, in the format its suffix names
// (PNG without one); a suffix no writer knows is a usage error of `command`.
// Errors name the path: "out/sheet.png: File access denied (Permission denied)".
void WritePictureFile(const Picture& picture, const std::string& path, FileSystem& files,
                      const OtherFormat& otherFormat, Command command);

// The encoded bytes as `path`, replaced whole.
void WriteFileBytes(const std::vector<std::uint8_t>& bytes, const std::string& path, FileSystem& files);

}  // namespace bootpane::cli
