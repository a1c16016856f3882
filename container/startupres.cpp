#include "container/startupres.h"

namespace bootpane {

EntryHeader PresentEntry(int index, std::int32_t width, std::int32_t height) {
  // The device's files store width * height * 2 as it wraps in 32 bits; the
  // multiplication is done unsigned so the wrap is defined behaviour.
  const auto size = static_cast<std::uint32_t>(width) * static_cast<std::uint32_t>(height) * 2u;
  return {KindOfEntry(index), width, height, static_cast<std::int32_t>(size), 1};
}

EntryHeader AbsentEntry(int index) {
  return {KindOfEntry(index), kAbsentWidth, kAbsentHeight, 0, 0};
}

void EncodeEntryHeader(std::uint8_t* dst, const EntryHeader& header) {
  EncodeFixed32(dst + 0, header.kind);
  EncodeFixed32(dst + 4, header.width);
  EncodeFixed32(dst + 8, header.height);
  EncodeFixed32(dst + 12, header.dataSize);
  EncodeFixed32(dst + 16, header.present);
}

EntryHeader DecodeEntryHeader(const std::uint8_t* src) {
  EntryHeader header;
  header.kind = DecodeFixed32(src + 0);
  header.width = DecodeFixed32(src + 4);
  header.height = DecodeFixed32(src + 8);
  header.dataSize = DecodeFixed32(src + 12);
  header.present = DecodeFixed32(src + 16);
  return header;
}

}  // namespace bootpane
