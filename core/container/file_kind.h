// What a file that is plainly not a picture container is: a Windows program,
// a picture, an archive, told by the first bytes that every such file starts
// with. A container starts with its entry count, which the writer sets to 8
// (08 00 00 00), so no container the program writes is ever taken for one of
// these; the reader ignores the count, and so does this for any other value.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "core/error.h"

namespace bootpane {

// The most bytes ForeignFileKind looks at.
inline constexpr std::size_t kFileKindBytes = 8;

// "a Windows program file", "a PNG picture", "a ZIP archive" ... for the
// file whose first bytes are `start` (as many as it has, up to
// kFileKindBytes), or nothing when it may be a container.
std::optional<std::string> ForeignFileKind(std::span<const std::uint8_t> start);

// That refusal (ForeignFileRefusal, core/error.h), its kind beside it for a front end that words it anew.
class ForeignFileError : public Error {
 public:
  explicit ForeignFileError(const std::string& kind) : Error(ForeignFileRefusal(kind)), kind_(kind) {}
  const std::string& kind() const { return kind_; }

 private:
  std::string kind_;
};

}  // namespace bootpane
