#include "core/container/file_kind.h"

#include <algorithm>
#include <string_view>

namespace bootpane {

namespace {

struct Signature {
  std::string_view bytes;
  const char* kind;
};

using namespace std::string_view_literals;

// The signatures as their formats define them. "MZ" opens every Windows
// program and library (a real .dll), the one a user most often picks by
// mistake, since the container carries that suffix.
constexpr Signature kSignatures[] = {
    {"MZ"sv, "a Windows program file"},   {"\x89PNG\r\n\x1a\n"sv, "a PNG picture"},
    {"\xff\xd8\xff"sv, "a JPEG picture"}, {"GIF87a"sv, "a GIF picture"},
    {"GIF89a"sv, "a GIF picture"},        {"BM"sv, "a BMP picture"},
    {"PK\x03\x04"sv, "a ZIP archive"},    {"PK\x05\x06"sv, "a ZIP archive"},  // an empty one
    {"Rar!\x1a\x07"sv, "a RAR archive"},  {"7z\xbc\xaf\x27\x1c"sv, "a 7z archive"},
    {"\x1f\x8b"sv, "a gzip file"},
};

}  // namespace

std::optional<std::string> ForeignFileKind(std::span<const std::uint8_t> start) {
  for (const Signature& signature : kSignatures) {
    if (start.size() < signature.bytes.size()) continue;
    const bool matches = std::equal(signature.bytes.begin(), signature.bytes.end(), start.begin(),
                                    [](char expected, std::uint8_t got) { return std::uint8_t(expected) == got; });
    if (matches) return signature.kind;
  }
  return std::nullopt;
}

}  // namespace bootpane
