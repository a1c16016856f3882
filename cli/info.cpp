/*
 * Turns a container survey into text, in one of two forms. PrintContainerInfo writes a header
 * line, a right-aligned table of the entry headers, one line for each oddity and the unpack
 * verdict. ContainerInfoJson writes the same facts as an indented JSON document with sorted keys.
 * Both word each oddity through OddityText, so the text and JSON outputs say the same words. The
 * JSON is built as a small JsonValue tree and written in one pass; strings go through JsonString,
 * so names that are not UTF-8 survive as escaped bytes.
 */
#include "cli/info.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "cli/language.h"
#include "cli/terminal.h"
#include "cli/text.h"
#include "core/image_limits.h"

namespace bootpane::cli {

namespace {

// "1 word", "3 words".
std::string Bytes(std::int64_t n) { return n == 1 ? Tr("1 byte") : Tr("%1 bytes", {n}); }
std::string Words(std::int64_t n) { return n == 1 ? Tr("1 word") : Tr("%1 words", {n}); }
std::string Pixels(std::int64_t n) { return n == 1 ? Tr("1 pixel") : Tr("%1 pixels", {n}); }

// The last slot alone is worded in the singular; otherwise the range runs from `first`, e.g. first
// 3 gives "slots 3 to 8 as they were".
std::string SlotsLeft(int first) {
  if (first == kSlotCount) return Tr("slot 8 as it was");
  return Tr("slots %1 to 8 as they were", {first});
}

// width x height x 2 needs 64 bits, and one bit more for INT_MIN x INT_MIN
// (2^62 pixels): the byte count is written unsigned.
std::string BytesOfPixels(std::int64_t pixels) {
  // A positive count is doubled as unsigned, so the largest products (up to 2^63) do not overflow;
  // e.g. 800 x 480 = 384000 pixels gives "768000". Zero or a negative product is doubled as it
  // stands.
  return pixels > 0 ? std::to_string(std::uint64_t(pixels) * 2) : std::to_string(pixels * 2);
}

std::string DataSizeNote(std::int64_t dataSize, Size sides) {
  // Both sides are widened before multiplying, so the product of two int sides cannot overflow
  // int.
  const std::int64_t pixels = std::int64_t{sides.width} * sides.height;
  // A zero or negative dataSize counts no words; an odd size drops its last byte, so 7 bytes are 3
  // words.
  const std::int64_t words = dataSize > 0 ? dataSize / 2 : 0;
  std::string note = Tr("dataSize %1 is not width x height x 2 = %2", {dataSize, BytesOfPixels(pixels)});
  if (dataSize > 0 && dataSize % 2 != 0) note += Tr("; its odd last byte is left to the next entry header");
  // Only with a non-negative product: dataSize 10 for 2 x 2 is 5 words against 4 pixels, giving "1
  // word outside the picture".
  if (pixels >= 0 && words > pixels) note += Tr("; %1 outside the picture", {Words(words - pixels)});
  // dataSize 6 for 2 x 2 is 3 words against 4 pixels, so "1 pixel left white".
  if (pixels > 0 && words < pixels) note += Tr("; %1 left white", {Pixels(pixels - words)});
  return note;
}

// Columns right-aligned to their widest cell; every cell is a number or a
// field's name, one character a byte.
void PrintTable(const std::vector<std::vector<std::string>>& rows, std::ostream& out) {
  // The first row, the header, fixes the column count; every row must have as many cells, as
  // EntryRow gives the header's eight.
  std::vector<std::size_t> widths(rows.front().size(), 0);
  for (const std::vector<std::string>& row : rows) {
    for (std::size_t c = 0; c < row.size(); ++c) widths[c] = std::max(widths[c], row[c].size());
  }
  for (const std::vector<std::string>& row : rows) {
    std::string line;
    for (std::size_t c = 0; c < row.size(); ++c) {
      if (c > 0) line += "  ";
      // Padding on the left right-aligns each cell; a cell's byte length stands for its width.
      line += std::string(widths[c] - row[c].size(), ' ') + row[c];
    }
    PrintLine(out, line);
  }
}

// The cells follow the header's column order in PrintContainerInfo, and the same fields as the
// JSON entries.
std::vector<std::string> EntryRow(const SurveyedEntry& e) {
  const EntryHeader& h = e.header;
  return {std::to_string(e.slot),   std::to_string(e.offset),   std::to_string(h.kind),    std::to_string(h.width),
          std::to_string(h.height), std::to_string(h.dataSize), std::to_string(h.present), std::to_string(e.wordsRead)};
}

// A JSON string as Qt's writer gave it: quotes, backslashes and control
// characters escaped, a byte of a name that is no UTF-8 as the lone
// surrogate that carries it (U+DC80 + byte, as Python's surrogateescape
// reads it back), everything else as its bytes.
std::string JsonString(const std::string& text) {
  std::string out = "\"";
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    // A length of 0 marks a byte that starts no valid UTF-8 sequence and is escaped; a longer
    // sequence is copied whole; a single byte goes through the switch below.
    if (const std::size_t length = Utf8SequenceAt(text, i); length != 1) {
      if (length == 0) {
        char escaped[8];
        std::snprintf(escaped, sizeof escaped, "\\u%04x", 0xDC00u + std::uint8_t(c));
        out += escaped;
      } else {
        out.append(text, i, length);
        i += length - 1;
      }
      continue;
    }
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (std::uint8_t(c) < 0x20) {
          char escaped[8];
          std::snprintf(escaped, sizeof escaped, "\\u%04x", unsigned(c));
          out += escaped;
        } else {
          out += c;
        }
    }
  }
  return out + '"';
}

// A JSON document laid out as the program always gave it (Qt's indented
// form): four spaces a level, an object's keys in sorted order, an empty
// array's brackets on lines of their own. nlohmann-json lays empty arrays
// out as "[]", so its output would not be the same bytes.
class JsonValue {
 public:
  // Each scalar factory stores the JSON text ready-made; Write copies it out unchanged.
  static JsonValue Number(std::int64_t n) { return JsonValue(std::to_string(n)); }
  static JsonValue String(const std::string& text) { return JsonValue(JsonString(text)); }
  static JsonValue Bool(bool value) { return JsonValue(value ? "true" : "false"); }
  static JsonValue Null() { return JsonValue("null"); }
  static JsonValue Array(std::vector<JsonValue> items) {
    JsonValue v("");
    v.array_ = std::move(items);
    v.isArray_ = true;
    return v;
  }
  static JsonValue Object(std::vector<std::pair<std::string, JsonValue>> members) {
    // Keys are sorted by byte order, which fixes the output order whatever order the caller gives.
    std::sort(members.begin(), members.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    JsonValue v("");
    v.members_ = std::move(members);
    v.isObject_ = true;
    return v;
  }

  void Write(std::string& out, int indent) const {
    // `indent` is the level of this value: its children go one level deeper and its closing
    // bracket at its own level. A top-level object puts its keys at 4 spaces and its brace at
    // column 0.
    const std::string inner(std::size_t(4 * (indent + 1)), ' ');
    const std::string closing(std::size_t(4 * indent), ' ');
    if (isArray_) {
      // An empty array still takes a newline, so at level 1 it is written as "[", a line break,
      // then four spaces and "]".
      out += "[\n";
      for (std::size_t i = 0; i < array_.size(); ++i) {
        out += inner;
        array_[i].Write(out, indent + 1);
        // A comma follows every item but the last.
        out += i + 1 < array_.size() ? ",\n" : "\n";
      }
      out += closing + ']';
    } else if (isObject_) {
      out += "{\n";
      for (std::size_t i = 0; i < members_.size(); ++i) {
        out += inner + JsonString(members_[i].first) + ": ";
        members_[i].second.Write(out, indent + 1);
        out += i + 1 < members_.size() ? ",\n" : "\n";
      }
      out += closing + '}';
    } else {
      out += scalar_;
    }
  }

 private:
  explicit JsonValue(std::string scalar) : scalar_(std::move(scalar)) {}
  std::string scalar_;
  std::vector<JsonValue> array_;
  std::vector<std::pair<std::string, JsonValue>> members_;
  // Neither flag set means a scalar, and Write emits scalar_.
  bool isArray_ = false, isObject_ = false;
};

}  // namespace

// The count named is one byte past kMostContainerBytes, the most a container may hold.
std::string StoppedAfterText() {
  return Tr("stopped after %1 bytes: no container holds more than %2 (eight pictures at the size limit)",
            {kMostContainerBytes + 1, kMostContainerBytes});
}

// The same limit worded for standard input, which is read and kept only up to that size.
std::string KeptNoFurtherText() {
  return Tr(
      "stopped after %1 bytes: standard input is kept no further than %2 bytes, the most a container "
      "holds (eight pictures at the size limit)",
      {kMostContainerBytes + 1, kMostContainerBytes});
}

// Each kind uses the Oddity fields its own way: for kEndsInPixels, count is the words read and
// total the words the slot needs; for kKind, count is the kind found and total the one the writer
// puts.
std::string OddityText(const Oddity& odd) {
  switch (odd.kind) {
    case OddityKind::kForeignFile: return Tr("the file is %1", {ForeignFileText(odd.fileKind)});
    case OddityKind::kCutInFileHeader:
      return Tr("the file is cut short: %1, less than the 4-byte file header", {Bytes(odd.count)});
    case OddityKind::kEntryCount: return Tr("entryCount is %1, not 8 (the reader ignores it)", {odd.count});
    case OddityKind::kCutInEntryHeader:
      return Tr("the file is cut short at offset %1: the header of slot %2 needs 20 bytes, only %3 left",
                {odd.offset, odd.slot, Bytes(odd.count)});
    case OddityKind::kCutInWord:
      return Tr("the file is cut short at offset %1: a single byte where word %2 of slot %3 should be",
                {odd.offset, odd.count, odd.slot});
    case OddityKind::kEndsInPixels:
      return Tr("slot %1: the file ends at offset %2, after %3 of its %4",
                {odd.slot, odd.offset, odd.count, Words(odd.total)});
    case OddityKind::kKind:
      return Tr("slot %1: kind is %2, the writer puts %3 here (the reader ignores it)",
                {odd.slot, odd.count, odd.total});
    case OddityKind::kDataSizeNoImage:
      return Tr("slot %1: no image, yet dataSize is %2 (no pixel data is read)", {odd.slot, odd.count});
    case OddityKind::kDataSizeMismatch: return Tr("slot %1: %2", {odd.slot, DataSizeNote(odd.count, odd.size)});
    case OddityKind::kFewerEntries: {
      const std::string held =
          odd.count == 0 ? Tr("the file holds no entries") : Tr("the file holds %1 of 8 entries", {odd.count});
      // The slots after those held are the ones the unpack leaves: 5 entries gives "slots 6 to 8",
      // 7 gives "slot 8 as it was", 0 gives "slots 1 to 8".
      return Tr("%1; the unpack leaves %2", {held, SlotsLeft(int(odd.count) + 1)});
    }
    case OddityKind::kBytesAfterEighth:
      return Tr("%1 after the eighth entry, from offset %2, never read", {Bytes(odd.count), odd.offset});
    case OddityKind::kOddSize: {
      // The wording depends on whether one other size or a most common size is compared, so it is
      // looked up in the "Cli" context and then filled.
      const std::string_view text =
          odd.oneOtherSize ? "slot %1 is %2 x %3, the others %4 x %5" : "slot %1 is %2 x %3, most others %4 x %5";
      return Fill(Translate("Cli", text),
                  {odd.slot, odd.size.width, odd.size.height, odd.common.width, odd.common.height});
    }
  }
  // A kind outside the switch gives an empty line.
  return {};
}

std::string UnpackStopText(const UnpackStop& stop) {
  switch (stop.kind) {
    case UnpackStopKind::kForeignFile: return ForeignFileText(stop.fileKind);
    case UnpackStopKind::kImageSize: return ImageSizeClauseText(stop.width, stop.height);
    case UnpackStopKind::kWordPlacement: return WindowText(stop.text);
    case UnpackStopKind::kCut: return IoText(stop.ioCode);
  }
  // A stop kind outside the switch falls back to the stop's own text.
  return stop.text;
}

void PrintContainerInfo(const std::string& path, const ContainerSurvey& survey, std::ostream& out) {
  // The entry count is named only where the survey read one.
  PrintLine(out, survey.entryCount
                     ? Tr("%1: %2 bytes, entryCount %3", {Name(path), survey.fileSize, *survey.entryCount})
                     : Tr("%1: %2 bytes", {Name(path), survey.fileSize}));
  // The columns are the fields' own names, as --json names them, in either language.
  std::vector<std::vector<std::string>> rows{
      {"slot", "offset", "kind", "width", "height", "dataSize", "present", "words"}};
  for (const SurveyedEntry& entry : survey.entries) rows.push_back(EntryRow(entry));
  // A header row alone means no entries were read, and no table is printed.
  if (rows.size() > 1) PrintTable(rows, out);
  if (survey.odd.empty()) PrintLine(out, Tr("nothing odd"));
  for (const Oddity& note : survey.odd) PrintLine(out, Tr("odd: %1", {OddityText(note)}));
  if (!survey.stop) {
    PrintLine(out, Tr("unpack: reads the file without error"));
  } else if (survey.stop->slot > 0) {
    PrintLine(out, Tr("unpack: fails at slot %1: %2", {survey.stop->slot, UnpackStopText(*survey.stop)}));
  } else {
    PrintLine(out, Tr("unpack: fails: %1", {UnpackStopText(*survey.stop)}));
  }
}

// The keys are sorted by Object, so the document reads entries, entryCount, file, odd, size,
// unpack, and each entry's keys are sorted in the same way.
std::string ContainerInfoJson(const std::string& path, const ContainerSurvey& survey) {
  std::vector<JsonValue> entries;
  for (const SurveyedEntry& e : survey.entries) {
    const EntryHeader& h = e.header;
    entries.push_back(JsonValue::Object({{"slot", JsonValue::Number(e.slot)},
                                         {"offset", JsonValue::Number(e.offset)},
                                         {"kind", JsonValue::Number(h.kind)},
                                         {"width", JsonValue::Number(h.width)},
                                         {"height", JsonValue::Number(h.height)},
                                         {"dataSize", JsonValue::Number(h.dataSize)},
                                         {"present", JsonValue::Number(h.present)},
                                         {"words", JsonValue::Number(e.wordsRead)}}));
  }
  std::vector<JsonValue> odd;
  for (const Oddity& note : survey.odd) {
    odd.push_back(
        JsonValue::Object({{"offset", JsonValue::Number(note.offset)}, {"text", JsonValue::String(OddityText(note))}}));
  }
  const std::optional<UnpackStop>& stop = survey.stop;
  const JsonValue unpack =
      JsonValue::Object({{"succeeds", JsonValue::Bool(!stop)},
                         {"error", stop ? JsonValue::String(stop->text) : JsonValue::Null()},
                         {"slot", stop && stop->slot > 0 ? JsonValue::Number(stop->slot) : JsonValue::Null()}});
  const JsonValue document =
      JsonValue::Object({{"file", JsonValue::String(path)},
                         {"size", JsonValue::Number(survey.fileSize)},
                         {"entryCount", survey.entryCount ? JsonValue::Number(*survey.entryCount) : JsonValue::Null()},
                         {"entries", JsonValue::Array(std::move(entries))},
                         {"odd", JsonValue::Array(std::move(odd))},
                         {"unpack", unpack}});
  std::string out;
  document.Write(out, 0);
  // The document ends with a newline after its closing brace.
  return out + '\n';
}

}  // namespace bootpane::cli
