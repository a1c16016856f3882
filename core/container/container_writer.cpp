/*
 * Encodes the container through a BufferedWriter and counts entry headers, so a ninth header or a
 * Finish before the eighth throws logic_error. The file header always carries kWrittenEntryCount.
 */
#include "core/container/container_writer.h"

#include <stdexcept>

namespace bootpane {

void ContainerWriter::WriteFileHeader() {
  std::uint8_t bytes[kFileHeaderSize];
  EncodeFixed32(bytes, kWrittenEntryCount);
  out_.Write(bytes, sizeof bytes);
}

void ContainerWriter::WriteEntryHeader(const EntryHeader& header) {
  if (entriesWritten_ == kSlotCount) throw std::logic_error("a container holds eight entries");
  std::uint8_t bytes[kEntryHeaderSize];
  EncodeEntryHeader(bytes, header);
  out_.Write(bytes, sizeof bytes);
  ++entriesWritten_;
}

void ContainerWriter::WriteWords(const std::uint16_t* words, std::size_t count) {
  // Each chunk passes the index of its first word, so the lambda reads from that point of the
  // caller's array.
  WriteWordsWith(count, [words](std::size_t first, std::size_t n, std::uint8_t* dst) {
    for (std::size_t i = 0; i < n; ++i) EncodeFixed16(dst + i * kPixelWordSize, words[first + i]);
  });
}

void ContainerWriter::Finish() {
  if (entriesWritten_ != kSlotCount) throw std::logic_error("a container holds eight entries");
  out_.Flush();
}

}  // namespace bootpane
