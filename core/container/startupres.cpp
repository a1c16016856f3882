#include "core/container/startupres.h"

namespace bootpane {

EntryHeader PresentEntry(int index, std::int32_t width, std::int32_t height) {
  // dataSize is width * height * 2 as it wraps in 32-bit arithmetic; the
  // multiplication is done unsigned so the wrap is defined behaviour.
  const auto size = static_cast<std::uint32_t>(width) * static_cast<std::uint32_t>(height) * 2u;
  return {KindOfEntry(index), width, height, static_cast<std::int32_t>(size), 1};
}

EntryHeader AbsentEntry(int index) { return {KindOfEntry(index), kAbsentWidth, kAbsentHeight, 0, 0}; }

void EncodeEntryHeader(std::uint8_t* dst, const EntryHeader& header) {
  EncodeFixed32(dst + kKindOffset, header.kind);
  EncodeFixed32(dst + kWidthOffset, header.width);
  EncodeFixed32(dst + kHeightOffset, header.height);
  EncodeFixed32(dst + kDataSizeOffset, header.dataSize);
  EncodeFixed32(dst + kPresentOffset, header.present);
}

EntryHeader DecodeEntryHeader(const std::uint8_t* src) {
  EntryHeader header;
  header.kind = DecodeFixed32(src + kKindOffset);
  header.width = DecodeFixed32(src + kWidthOffset);
  header.height = DecodeFixed32(src + kHeightOffset);
  header.dataSize = DecodeFixed32(src + kDataSizeOffset);
  header.present = DecodeFixed32(src + kPresentOffset);
  return header;
}

}  // namespace bootpane
