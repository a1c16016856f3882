// Paths as the texts name them. A path is held as std::filesystem::path
// from the front end to the file system: the system's own bytes on Linux,
// where a name need not be UTF-8, and UTF-16 on Windows.
#pragma once

#include <filesystem>
#include <string>

namespace bootpane {

// A path as text: its bytes as they stand where the system's names are
// bytes, UTF-8 where they are UTF-16.
std::string PathText(const std::filesystem::path& path);
// The path a text names: the inverse of PathText.
std::filesystem::path PathOfText(const std::string& text);

// For messages that name a file: the full path, in double quotes, as the
// platform's own messages give it ("Cannot open file "/home/li/1.bmp"").
std::string QuotedFullPath(const std::filesystem::path& path);

}  // namespace bootpane
