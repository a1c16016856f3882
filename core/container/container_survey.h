// The one walk of a StartUpRes.dll for every front end that shows a file
// before it goes onto a device (`bootpane-cli info`, the page): each entry
// as the reader sees it, everything odd about the file as data, and where
// the unpack would stop. It walks on past the first thing the unpack would
// stop at, so that one run shows everything; each front end words the
// oddities in its own language.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/container/startupres.h"
#include "core/error.h"
#include "core/files/byte_stream.h"
#include "core/image_limits.h"
#include "core/pixels/placement.h"

namespace bootpane {

// The most bytes any container holds: the file header and eight entries,
// each with the pixels of a picture at the size limit, 1 GiB and 164 bytes.
// The writer puts width x height words after each header and no picture
// holds more than kMaxImagePixels, so no file the writer makes, nor one the
// unpack turns into eight whole pictures, is longer; what a longer file holds
// beyond is words outside every picture or bytes after the eighth entry.
// A stream that never ends (`yes`, /dev/zero) is read this far and no further.
inline constexpr std::int64_t kMostContainerBytes =
    std::int64_t(kFileHeaderSize) +
    kSlotCount * (std::int64_t(kEntryHeaderSize) + std::int64_t(kPixelWordSize) * kMaxImagePixels);

// A file or stream that went on past kMostContainerBytes.
class ContainerTooLong : public Error {
 public:
  ContainerTooLong() : Error("stopped after " + std::to_string(kMostContainerBytes + 1) + " bytes") {}
};

// Counts what the file gave. Once the reader has met the end of the file this
// is its size, whatever kind of file it is. One byte past kMostContainerBytes
// is read, no more, and throws ContainerTooLong.
class BoundedSource final : public ByteSource {
 public:
  explicit BoundedSource(ByteSource& inner) : inner_(inner) {}
  std::size_t ReadSome(std::uint8_t* dst, std::size_t size) override;
  std::int64_t total() const { return total_; }

 private:
  ByteSource& inner_;
  std::int64_t total_ = 0;
};

struct SurveyedEntry {
  int slot = 0;             // 1..8
  std::int64_t offset = 0;  // of the entry header
  EntryHeader header;
  std::int64_t wordsRead = 0;
};

enum class OddityKind {
  kForeignFile,       // the file is plainly something else: `kind`
  kCutInFileHeader,   // `count` bytes, less than the 4-byte file header
  kEntryCount,        // entryCount is `count`, not 8
  kCutInEntryHeader,  // slot `slot`'s header needs 20 bytes, `count` left
  kCutInWord,         // a single byte where word `count` of slot `slot` should be
  kEndsInPixels,      // slot `slot` ends after `count` of its `total` words
  kKind,              // slot `slot`'s kind is `count`, the writer puts `total`
  kDataSizeNoImage,   // slot `slot` has no image, yet dataSize is `count`
  kDataSizeMismatch,  // slot `slot`'s dataSize `count` is not width x height x 2 (`size`)
  kFewerEntries,      // the file holds `count` of 8 entries
  kBytesAfterEighth,  // `count` bytes after the eighth entry, never read
  kOddSize,           // slot `slot` is `size`, the others (or most, !oneOtherSize) `common`
};

struct Oddity {
  OddityKind kind = OddityKind::kForeignFile;
  std::int64_t offset = 0;  // where in the file the reader met it
  int slot = 0;             // 1..8 where it is about a slot
  std::int64_t count = 0;
  std::int64_t total = 0;
  std::string fileKind;  // kForeignFile: "a PNG picture"
  Size size, common;     // kOddSize; kDataSizeMismatch: the entry's sides
  bool oneOtherSize = true;
};

// What stops the unpack.
enum class UnpackStopKind {
  kForeignFile,    // `fileKind`
  kImageSize,      // the entry's sides cannot be held: `width` x `height`
  kWordPlacement,  // words for a picture 0 pixels wide: "Division by zero"
  kCut,            // the file ends inside a header or a word: IoError `ioCode`
};

struct UnpackStop {
  UnpackStopKind kind = UnpackStopKind::kCut;
  int slot = 0;  // 1..8, 0 for the file header
  std::string fileKind;
  std::int64_t width = 0, height = 0;
  int ioCode = 0;
  // The unpack's own text, in English: what the window would show.
  std::string text;
};

struct ContainerSurvey {
  std::int64_t fileSize = 0;
  std::optional<std::int32_t> entryCount;  // nothing when the file header is cut short
  std::vector<SurveyedEntry> entries;
  std::vector<Oddity> odd;         // in the order the reader meets them
  std::optional<UnpackStop> stop;  // nothing when the unpack reads the whole file
};

// Whether dataSize is width x height x 2, in 64 bits and one bit more.
bool DataSizeMatches(const EntryHeader& header);

// Walks the whole file with the container reader. Only a read past the end
// is the file's own fault and becomes an oddity; other I/O errors are
// thrown, and ContainerTooLong past kMostContainerBytes.
ContainerSurvey SurveyContainer(ByteSource& file);

}  // namespace bootpane
