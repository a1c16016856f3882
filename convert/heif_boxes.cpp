#include "convert/heif_boxes.h"

#include <QByteArray>
#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>

#include "core/error.h"

namespace bootpane {

namespace {

// The boxes read, as ISO/IEC 14496-12 and 23008-12 lay them out, every
// number big-endian; a full box is a box whose payload starts with u8
// version, u24 flags.
//
//   box   u32 size (1: a u64 size follows; 0: up to the end), 4cc type
//   meta  full box of boxes:
//   pitm  full box; the primary item's id (u16; version 1: u32)
//   iinf  full box; a count (u16; version 1: u32), then `infe` boxes
//   infe  full box; version 2 and 3: the item's id (u16; version 3: u32),
//         u16 protection index, 4cc item type
//   iref  full box of boxes, each typed by its reference (`dimg`, `auxl`):
//         from id, u16 count, the ids referred to (ids u16; version 1: u32)
//   iloc  full box; u4 offset size, u4 length size, u4 base offset size,
//         u4 index size (versions 1 and 2), an item count (u16; version 2:
//         u32); for each item: its id (u16; version 2: u32), in versions 1
//         and 2 u16 whose low 4 bits are the construction method (0: in
//         the file, 1: in `idat`), u16 data reference, the base offset,
//         u16 extent count, and for each extent its index (versions 1 and
//         2, index size), offset and length (0: all the rest)
//   idat  the data of items kept in the meta box
//   iprp  boxes: `ipco`, the properties, numbered from 1, and `ipma`
//   ipma  full box; u32 count; for each item: its id (u16; version 1 and
//         later: u32), u8 count of properties, each u8 (flags bit 0: u16)
//         whose low 7 (15) bits are the property's number
//   ispe  full box; u32 width, u32 height
//   auxC  full box; the auxiliary type, a NUL-ended string
//
// and the item data of the two kinds that say their own size:
//   grid  u8 version, u8 flags (bit 0: 32-bit sides), u8 rows - 1,
//         u8 columns - 1, the output's width and height (u16, or u32)
//   iovl  u8 version, u8 flags (bit 0: 32-bit fields), u16 x 4 the fill
//         colour, the canvas's width and height, then the offsets

// Far more than any phone's file holds (a grid of 48 tiles included); the
// meta box is read whole, and what it lists is held at a few dozen bytes an
// item or reference.
constexpr qint64 kMaxMetaBytes = qint64(4) << 20;
// The most extents kept of an item: its first bytes are all that is read.
constexpr std::size_t kMaxExtentsKept = 8;
// The most item data that says a size: an overlay's header with 32-bit fields.
constexpr int kSizeDataBytes = 18;

[[noreturn]] void Damaged(const std::string& reason) { throw HeifBoxesDamaged(reason); }

std::uint32_t FourCc(const char (&name)[5]) {
  return std::uint32_t(std::uint8_t(name[0])) << 24 | std::uint32_t(std::uint8_t(name[1])) << 16 |
         std::uint32_t(std::uint8_t(name[2])) << 8 | std::uint32_t(std::uint8_t(name[3]));
}

// Big-endian numbers from a span of bytes, each read checked against its end.
class Reader {
 public:
  Reader(const QByteArray& bytes, qint64 begin, qint64 end) : bytes_(bytes), at_(begin), end_(end) {}

  qint64 at() const { return at_; }
  qint64 end() const { return end_; }
  bool done() const { return at_ >= end_; }

  std::uint64_t Number(int byteCount) {
    if (byteCount < 0 || end_ - at_ < byteCount) Damaged("a box is cut short");
    std::uint64_t value = 0;
    for (int i = 0; i < byteCount; ++i) value = value << 8 | std::uint8_t(bytes_[qsizetype(at_++)]);
    return value;
  }
  std::uint32_t U8() { return std::uint32_t(Number(1)); }
  std::uint32_t U16() { return std::uint32_t(Number(2)); }
  std::uint32_t U32() { return std::uint32_t(Number(4)); }
  // An id or count of 16 bits, or 32 where the version says so.
  std::uint32_t U16Or32(bool wide) { return wide ? U32() : U16(); }
  void Skip(qint64 count) {
    if (count < 0 || end_ - at_ < count) Damaged("a box is cut short");
    at_ += count;
  }
  // A full box's version; the flags are returned through `flags`.
  std::uint32_t Version(std::uint32_t* flags = nullptr) {
    const std::uint32_t version = U8();
    const std::uint32_t f = std::uint32_t(Number(3));
    if (flags) *flags = f;
    return version;
  }
  std::string String() {
    std::string text;
    while (!done()) {
      const char c = char(U8());
      if (c == '\0') break;
      text += c;
    }
    return text;
  }

 private:
  const QByteArray& bytes_;
  qint64 at_, end_;
};

struct Box {
  std::uint32_t type = 0;
  qint64 begin = 0, end = 0;  // the payload
};

// The box starting at `reader`'s position, which is moved past it.
Box NextBox(Reader& reader) {
  const qint64 start = reader.at();
  qint64 size = reader.U32();
  Box box;
  box.type = reader.U32();
  if (size == 1) {
    const std::uint64_t large = reader.Number(8);
    if (large > std::uint64_t(reader.end() - start)) Damaged("a box is larger than its parent");
    size = qint64(large);
  } else if (size == 0) {
    size = reader.end() - start;
  }
  box.begin = reader.at();
  box.end = start + size;
  if (box.end < box.begin || box.end > reader.end()) Damaged("a box is larger than its parent");
  reader.Skip(box.end - reader.at());
  return box;
}

std::vector<Box> Children(const QByteArray& bytes, qint64 begin, qint64 end) {
  std::vector<Box> boxes;
  Reader reader(bytes, begin, end);
  while (!reader.done()) boxes.push_back(NextBox(reader));
  return boxes;
}

const Box* Find(const std::vector<Box>& boxes, std::uint32_t type) {
  const auto found = std::find_if(boxes.begin(), boxes.end(), [&](const Box& b) { return b.type == type; });
  return found == boxes.end() ? nullptr : &*found;
}

// The meta box's payload, read from the file's top-level boxes.
QByteArray ReadMeta(QIODevice& file) {
  const qint64 fileSize = file.size();
  qint64 at = 0;
  while (fileSize - at >= 8) {
    if (!file.seek(at)) Damaged("the file cannot be read");
    const QByteArray header = file.read(16);
    Reader reader(header, 0, header.size());
    std::uint64_t size = reader.U32();
    const std::uint32_t type = reader.U32();
    if (size == 1) size = reader.Number(8);
    if (size == 0) size = std::uint64_t(fileSize - at);
    if (size < std::uint64_t(reader.at()) || size > std::uint64_t(fileSize - at)) Damaged("a box is cut short");
    if (type == FourCc("meta")) {
      const qint64 payload = qint64(size) - reader.at();
      if (payload > kMaxMetaBytes) {
        throw Error("its meta box of " + std::to_string(payload) + " bytes is larger than convert reads (4 MiB)");
      }
      if (!file.seek(at + reader.at())) Damaged("the file cannot be read");
      QByteArray meta = file.read(payload);
      if (meta.size() != payload) Damaged("the file cannot be read");
      return meta;
    }
    at += qint64(size);
  }
  Damaged("no meta box");
}

struct Extent {
  std::uint64_t offset = 0, length = 0;
};

struct Item {
  std::uint32_t type = 0;
  std::vector<std::uint32_t> properties;  // numbers into ipco, from 1
  int constructionMethod = 0;
  std::vector<Extent> extents;  // base offset included
};

struct Reference {
  std::uint32_t type, to;
};

// What the meta box says of the items, enough to follow the decode.
struct Items {
  std::uint32_t primary = 0;
  std::map<std::uint32_t, Item> items;
  std::map<std::uint32_t, std::vector<Reference>> references;  // by the item they are from
  std::vector<Box> properties;
  Box idat;
};

void ReadItemTypes(const QByteArray& meta, const Box& iinf, Items& out) {
  Reader reader(meta, iinf.begin, iinf.end);
  const std::uint32_t version = reader.Version();
  reader.U16Or32(version != 0);  // the count: the boxes that follow say it
  for (const Box& infe : Children(meta, reader.at(), iinf.end)) {
    if (infe.type != FourCc("infe")) continue;
    Reader entry(meta, infe.begin, infe.end);
    const std::uint32_t entryVersion = entry.Version();
    if (entryVersion < 2) continue;  // no item type before version 2
    const std::uint32_t id = entry.U16Or32(entryVersion >= 3);
    entry.U16();  // protection index
    out.items[id].type = entry.U32();
  }
}

void ReadReferences(const QByteArray& meta, const Box& iref, Items& out) {
  Reader head(meta, iref.begin, iref.end);
  const bool wide = head.Version() != 0;
  for (const Box& kind : Children(meta, head.at(), iref.end)) {
    Reader reader(meta, kind.begin, kind.end);
    const std::uint32_t from = reader.U16Or32(wide);
    const std::uint32_t count = reader.U16();
    std::vector<Reference>& references = out.references[from];
    for (std::uint32_t i = 0; i < count; ++i) references.push_back({kind.type, reader.U16Or32(wide)});
  }
}

void ReadLocations(const QByteArray& meta, const Box& iloc, Items& out) {
  Reader reader(meta, iloc.begin, iloc.end);
  const std::uint32_t version = reader.Version();
  if (version > 2) Damaged("an iloc box of an unknown version");
  const std::uint32_t sizes = reader.U16();
  const int offsetSize = int(sizes >> 12), lengthSize = int(sizes >> 8 & 15), baseSize = int(sizes >> 4 & 15);
  const int indexSize = version >= 1 ? int(sizes & 15) : 0;
  for (const int size : {offsetSize, lengthSize, baseSize, indexSize}) {
    if (size != 0 && size != 4 && size != 8) Damaged("an iloc box with fields of " + std::to_string(size) + " bytes");
  }
  const std::uint32_t count = reader.U16Or32(version == 2);
  const int extentBytes = indexSize + offsetSize + lengthSize;
  for (std::uint32_t i = 0; i < count; ++i) {
    Item unlisted;
    const auto listed = out.items.find(reader.U16Or32(version == 2));
    Item& item = listed == out.items.end() ? unlisted : listed->second;
    item.constructionMethod = version >= 1 ? int(reader.U16() & 15) : 0;
    reader.U16();  // data reference: 0, this file
    const std::uint64_t base = reader.Number(baseSize);
    const std::uint32_t extentCount = reader.U16();
    item.extents.clear();
    // Extents of no bytes each are all one: the whole item at the base.
    const std::uint32_t extentsRead = extentBytes == 0 ? std::min<std::uint32_t>(extentCount, 1) : extentCount;
    for (std::uint32_t e = 0; e < extentsRead; ++e) {
      reader.Number(indexSize);
      const std::uint64_t offset = reader.Number(offsetSize);
      const std::uint64_t length = reader.Number(lengthSize);
      if (item.extents.size() < kMaxExtentsKept) item.extents.push_back({base + offset, length});
    }
  }
}

void ReadProperties(const QByteArray& meta, const Box& iprp, Items& out) {
  const std::vector<Box> boxes = Children(meta, iprp.begin, iprp.end);
  if (const Box* ipco = Find(boxes, FourCc("ipco"))) out.properties = Children(meta, ipco->begin, ipco->end);
  const Box* ipma = Find(boxes, FourCc("ipma"));
  if (!ipma) return;
  Reader reader(meta, ipma->begin, ipma->end);
  std::uint32_t flags = 0;
  const std::uint32_t version = reader.Version(&flags);
  const std::uint32_t count = reader.U32();
  for (std::uint32_t i = 0; i < count; ++i) {
    Item unlisted;
    const auto listed = out.items.find(reader.U16Or32(version >= 1));
    Item& item = listed == out.items.end() ? unlisted : listed->second;
    const std::uint32_t associations = reader.U8();
    for (std::uint32_t a = 0; a < associations; ++a) {
      item.properties.push_back((flags & 1) ? reader.U16() & 0x7FFF : reader.U8() & 0x7F);
    }
  }
}

Items ReadItems(const QByteArray& meta) {
  Reader head(meta, 0, meta.size());
  head.Version();
  const std::vector<Box> boxes = Children(meta, head.at(), meta.size());
  Items items;
  const Box* pitm = Find(boxes, FourCc("pitm"));
  if (!pitm) Damaged("no primary item");
  Reader primary(meta, pitm->begin, pitm->end);
  items.primary = primary.U16Or32(primary.Version() != 0);
  if (const Box* iinf = Find(boxes, FourCc("iinf"))) ReadItemTypes(meta, *iinf, items);
  if (const Box* iref = Find(boxes, FourCc("iref"))) ReadReferences(meta, *iref, items);
  if (const Box* iloc = Find(boxes, FourCc("iloc"))) ReadLocations(meta, *iloc, items);
  if (const Box* iprp = Find(boxes, FourCc("iprp"))) ReadProperties(meta, *iprp, items);
  if (const Box* idat = Find(boxes, FourCc("idat"))) items.idat = *idat;
  return items;
}

const Box* Property(const Items& items, const Item& item, std::uint32_t type) {
  for (const std::uint32_t number : item.properties) {
    if (number >= 1 && number <= items.properties.size() && items.properties[number - 1].type == type) {
      return &items.properties[number - 1];
    }
  }
  return nullptr;
}

// The first bytes of an item's data, where a grid or an overlay keeps its size.
QByteArray ItemDataStart(QIODevice& file, const QByteArray& meta, const Items& items, const Item& item) {
  QByteArray data;
  for (const Extent& extent : item.extents) {
    const qint64 wanted = kSizeDataBytes - data.size();
    if (wanted <= 0) break;
    const std::uint64_t length = extent.length == 0 ? std::uint64_t(wanted) : extent.length;
    const qint64 count = qint64(std::min<std::uint64_t>(length, std::uint64_t(wanted)));
    if (item.constructionMethod == 1) {
      const std::uint64_t room = std::uint64_t(items.idat.end - items.idat.begin);
      if (extent.offset > room) Damaged("an item's data lies outside its idat box");
      data += meta.mid(qsizetype(items.idat.begin + qint64(extent.offset)),
                       qsizetype(std::min<std::uint64_t>(std::uint64_t(count), room - extent.offset)));
    } else if (item.constructionMethod == 0) {
      if (extent.offset > std::uint64_t(file.size()) || !file.seek(qint64(extent.offset)))
        Damaged("an item's data lies outside the file");
      data += file.read(count);
    } else {
      Damaged("an item's data is kept in another item");
    }
  }
  return data;
}

// The size a grid's or an overlay's item data gives its picture.
HeifImageSize DerivedSize(const QByteArray& data, bool overlay) {
  Reader reader(data, 0, data.size());
  reader.U8();  // version
  const bool wide = (reader.U8() & 1) != 0;
  if (overlay) {
    reader.Skip(8);  // the fill colour
  } else {
    reader.Skip(2);  // rows and columns
  }
  const std::int64_t width = reader.U16Or32(wide);
  return {width, reader.U16Or32(wide)};
}

bool IsAlpha(const QByteArray& meta, const Items& items, const Item& item) {
  const Box* auxC = Property(items, item, FourCc("auxC"));
  if (!auxC) return false;
  Reader reader(meta, auxC->begin, auxC->end);
  reader.Version();
  const std::string type = reader.String();
  return type == "urn:mpeg:hevc:2015:auxid:1" || type == "urn:mpeg:avc:2015:auxid:1" ||
         type == "urn:mpeg:mpegB:cicp:systems:auxiliary:alpha";
}

}  // namespace

std::vector<HeifImageSize> HeifDecodedSizes(QIODevice& file) {
  const QByteArray meta = ReadMeta(file);
  const Items items = ReadItems(meta);
  // The primary item and its alpha items, then whatever they are made of.
  std::vector<std::uint32_t> toVisit{items.primary};
  for (const auto& [from, references] : items.references) {
    const auto item = items.items.find(from);
    for (const Reference& reference : references) {
      if (reference.type == FourCc("auxl") && reference.to == items.primary && item != items.items.end() &&
          IsAlpha(meta, items, item->second)) {
        toVisit.push_back(from);
      }
    }
  }
  std::set<std::uint32_t> visited;
  std::vector<HeifImageSize> sizes;
  while (!toVisit.empty()) {
    const std::uint32_t id = toVisit.back();
    toVisit.pop_back();
    if (!visited.insert(id).second) continue;
    const auto found = items.items.find(id);
    if (found == items.items.end()) continue;  // libheif refuses a reference to nothing
    const Item& item = found->second;
    if (const Box* ispe = Property(items, item, FourCc("ispe"))) {
      Reader reader(meta, ispe->begin, ispe->end);
      reader.Version();
      const std::int64_t width = reader.U32();
      sizes.push_back({width, reader.U32()});
    }
    const bool grid = item.type == FourCc("grid"), overlay = item.type == FourCc("iovl");
    if (grid || overlay) sizes.push_back(DerivedSize(ItemDataStart(file, meta, items, item), overlay));
    if (const auto references = items.references.find(id); references != items.references.end()) {
      for (const Reference& reference : references->second) {
        if (reference.type == FourCc("dimg")) toVisit.push_back(reference.to);
      }
    }
  }
  return sizes;
}

}  // namespace bootpane
