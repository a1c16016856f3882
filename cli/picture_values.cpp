/*
 * Turns testcard's and convert's values into sizes. ParseSize reads WIDTHxHEIGHT, and ParseLike
 * splits CONTAINER[:SLOT]. SizeOfEntry opens the container through the FileSystem, refuses a file
 * of a known foreign kind, then reads entry headers up to the slot. Each refusal is an Error whose
 * text, in the Convert context, starts with the value it is about.
 */
#include "cli/picture_values.h"

#include <algorithm>
#include <charconv>
#include <memory>
#include <optional>
#include <span>

#include "cli/language.h"
#include "core/container/container_reader.h"
#include "core/container/file_kind.h"
#include "core/error.h"
#include "core/files/byte_stream.h"
#include "core/image_limits.h"
#include "system/linux/file_io.h"

namespace bootpane::cli {

namespace {

// The texts of convert's values, which testcard shares.
std::string ConvertText(std::string_view english, std::initializer_list<TextArg> values = {}) {
  return Fill(Translate("Convert", english), values);
}

// Every error names what it is about first: "size \"80x\": expected ...".
[[noreturn]] void Fail(const std::string& about, const std::string& reason) {
  throw Error(ConvertText("%1: %2", {about, reason}));
}

[[noreturn]] void FailIo(const std::string& path, const IoError& e) {
  std::string reason = IoText(e.code());
  if (e.systemError() != 0) reason = ConvertText("%1 (%2)", {reason, SystemReason(e.systemError())});
  Fail(path, reason);
}

// The sides every output must have; the size refusal of the picture limit,
// naming the rule that was broken.
void CheckSize(Size size) {
  const std::string about = ConvertText("size %1 x %2", {size.width, size.height});
  // The side check comes first, so a zero or negative side never reaches ImageSizeFits.
  if (size.width < 1 || size.height < 1) Fail(about, ConvertText("each side must be at least 1"));
  if (!ImageSizeFits(size.width, size.height)) Fail(about, ImageSizeClauseText(size.width, size.height));
}

void CheckSlotNumber(int slotNumber) {
  if (slotNumber < 1 || slotNumber > kSlotCount) {
    Fail(ConvertText("slot %1", {slotNumber}), ConvertText("slots are numbered 1 to %1", {kSlotCount}));
  }
}

// A space, or tab through carriage return: tab, line feed, vertical tab, form feed and carriage
// return.
bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Up to nine digits at `at`, which moves past them; none when there are none or more.
std::optional<int> DigitsAt(const std::string& text, std::size_t& at) {
  const std::size_t start = at;
  while (at < text.size() && IsDigit(text[at])) ++at;
  // Nine digits at most (999999999) always fit an int, so NumberOf cannot fail on them. Leading
  // zeros count, so "0800" is 800.
  if (at == start || at - start > 9) return std::nullopt;
  return NumberOf(text.substr(start, at - start));
}

void SkipSpaces(const std::string& text, std::size_t& at) {
  while (at < text.size() && IsSpace(text[at])) ++at;
}

}  // namespace

std::optional<int> NumberOf(const std::string& digits) {
  int number = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
  // An out-of-range value, trailing characters or an empty string all give none.
  if (digits.empty() || error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return number;
}

Size ParseSize(const std::string& text) {
  std::size_t at = 0;
  SkipSpaces(text, at);
  const std::optional<int> width = DigitsAt(text, at);
  SkipSpaces(text, at);
  // For " 800 x 480 ", spaces are skipped, then width 800, "x", height 480 and the trailing
  // spaces, leaving at == size. "800480" has no x, so height stays none and the whole text is
  // refused.
  const bool times = at < text.size() && (text[at] == 'x' || text[at] == 'X');
  if (times) ++at;
  SkipSpaces(text, at);
  const std::optional<int> height = times ? DigitsAt(text, at) : std::nullopt;
  SkipSpaces(text, at);
  if (!width || !height || at != text.size()) {
    Fail(ConvertText("size \"%1\"", {text}), ConvertText("expected WIDTHxHEIGHT, such as 800x480"));
  }
  const Size size{*width, *height};
  // Syntax is checked first, then the limits, so "0x480" parses and is refused by CheckSize.
  CheckSize(size);
  return size;
}

EntryReference ParseLike(const std::string& containerAndSlot) {
  // The last colon splits, so "a:b:3" is container "a:b", slot 3. With no colon, a leading or
  // trailing colon, or a non-digit after it, the whole text is the container and the slot is 1:
  // "box:x2" is a file of that name.
  const std::size_t colon = containerAndSlot.rfind(':');
  if (colon == std::string::npos || colon == 0 || colon + 1 == containerAndSlot.size()) return {containerAndSlot, 1};
  const std::string digits = containerAndSlot.substr(colon + 1);
  for (const char c : digits) {
    if (!IsDigit(c)) return {containerAndSlot, 1};
  }
  // Digits too many for an int give 0, which is refused below as slot 0.
  const int slot = NumberOf(digits).value_or(0);
  CheckSlotNumber(slot);
  return {containerAndSlot.substr(0, colon), slot};
}

// A file that is plainly something else is told for what it is, as info,
// unpack and sheet tell it, not by what its bytes read as in place of entries.
namespace {

void RefuseForeignFile(BufferedReader& in, const std::string& containerPath) {
  const std::span<const std::uint8_t> start = in.Peek();
  // Only the first kFileKindBytes of the peeked bytes go to ForeignFileKind, or fewer when the
  // file is shorter.
  const std::optional<std::string> kind = ForeignFileKind(start.first(std::min(start.size(), kFileKindBytes)));
  if (!kind) return;
  const std::string name = containerPath.substr(containerPath.rfind('/') + 1);
  throw NamedFileError({FileFailure::kNotAContainer, name, *kind}, 0, 0);
}

}  // namespace

Size SizeOfEntry(const std::string& containerPath, int slotNumber, FileSystem& files) {
  CheckSlotNumber(slotNumber);
  const std::string about = ConvertText("%1: %2", {containerPath, ConvertText("slot %1", {slotNumber})});
  try {
    const std::unique_ptr<ByteSource> file = files.OpenForReading(containerPath);
    BufferedReader in(*file);
    RefuseForeignFile(in, containerPath);
    ContainerReader reader(in);
    reader.ReadFileHeader();
    while (const std::optional<EntryHeader> entry = reader.NextEntry()) {
      // Entries before the slot are passed by; the first entry for which entriesRead() reaches
      // slotNumber is the slot's.
      if (reader.entriesRead() < slotNumber) continue;
      if (!entry->HasImage()) Fail(about, ConvertText("the entry holds no picture"));
      if (entry->width < 1 || entry->height < 1 || !ImageSizeFits(entry->width, entry->height)) {
        Fail(about, ConvertText("the entry's size %1 x %2 is not a picture's", {entry->width, entry->height}));
      }
      return Size{entry->width, entry->height};
    }
    const int held = reader.entriesRead();
    // Reached when the file ended before the slot, as in "box.bin: slot 6: the file holds only 5
    // entries".
    Fail(about, held == 1 ? ConvertText("the file holds only 1 entry")
                          : ConvertText("the file holds only %1 entries", {held}));
  } catch (const IoError& e) {
    FailIo(containerPath, e);
  }
}

}  // namespace bootpane::cli
