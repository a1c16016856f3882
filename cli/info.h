// `bootpane-cli info`: a StartUpRes.dll as the reader sees it, entry by
// entry, and what about it is odd, for checking a file before it goes onto a
// device.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <ostream>
#include <vector>

#include "core/files/byte_stream.h"
#include "core/container/startupres.h"
#include "core/error.h"
#include "core/image_limits.h"

namespace bootpane::cli {

struct EntryInfo {
  int slot = 0;             // 1..8
  std::int64_t offset = 0;  // of the entry header
  EntryHeader header;
  std::int64_t wordsRead = 0;
};

// Something odd about the file, at the offset where the reader met it.
struct Oddity {
  std::int64_t offset = 0;
  QString text;
};

struct ContainerInfo {
  std::int64_t fileSize = 0;
  bool fileHeaderRead = false;
  std::int32_t entryCount = 0;
  std::vector<EntryInfo> entries;
  std::vector<Oddity> odd;  // in the order the reader meets it
  // What stops the unpack, empty when it reads the whole file; the slot it
  // stops at, 0 for the file header.
  QString unpackError;
  QString unpackErrorLine;  // the same in the line's language
  int unpackErrorSlot = 0;
};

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

// What info says of a file longer than kMostContainerBytes, noticed once one
// byte more was read, in the line's language.
QString StoppedAfterText();
// What a command says of standard input that goes on past it: the stream is
// kept in a file for a command that reads it through first (unpack -,
// pack N=-, convert -), and a stream that never ends would fill the disk.
QString KeptNoFurtherText();

// A file or stream that went on past kMostContainerBytes.
class StreamTooLong : public Error {
 public:
  explicit StreamTooLong(const QString& text) : Error(text.toStdString()) {}
};

// Counts what the file gave. Once the reader has met the end of the file this
// is its size, whatever kind of file it is. One byte past kMostContainerBytes
// is read, no more, and throws StreamTooLong(refusal()).
class BoundedSource final : public ByteSource {
 public:
  BoundedSource(ByteSource& inner, QString (*refusal)()) : inner_(inner), refusal_(refusal) {}
  std::size_t ReadSome(std::uint8_t* dst, std::size_t size) override;
  std::int64_t total() const { return total_; }

 private:
  ByteSource& inner_;
  QString (*refusal_)();
  std::int64_t total_ = 0;
};

// Walks the whole file with the container reader. Only a read past the end
// is the file's own fault and becomes a note; other I/O errors are thrown,
// and StreamTooLong past kMostContainerBytes.
ContainerInfo InspectContainer(ByteSource& file);

// The table and the notes, for reading.
void PrintContainerInfo(const QString& path, const ContainerInfo& info, std::ostream& out);
// The same facts as one JSON document, for scripts (the README names its fields).
QByteArray ContainerInfoJson(const QString& path, const ContainerInfo& info);

}  // namespace bootpane::cli
