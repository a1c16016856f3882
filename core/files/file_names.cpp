#include "core/files/file_names.h"

#include <system_error>
#include <type_traits>

namespace bootpane {

namespace {

constexpr bool kNamesAreWide = std::is_same_v<std::filesystem::path::value_type, wchar_t>;

}  // namespace

std::string PathText(const std::filesystem::path& path) {
  if constexpr (kNamesAreWide) {
    const std::u8string text = path.u8string();
    return {text.begin(), text.end()};
  } else {
    return path.string();  // the system's bytes, as they stand
  }
}

std::filesystem::path PathOfText(const std::string& text) {
  if constexpr (kNamesAreWide) {
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
  } else {
    return std::filesystem::path(text);
  }
}

// A relative path is taken from the current folder, and "." and ".." are
// resolved by name alone: the file may not exist yet, and a link on the way
// is the user's own business.
std::string QuotedFullPath(const std::filesystem::path& path) {
  std::error_code ignored;
  std::filesystem::path full = std::filesystem::absolute(path, ignored);
  if (full.empty()) full = path;
  return '"' + PathText(full.lexically_normal()) + '"';
}

}  // namespace bootpane
