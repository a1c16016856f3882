/*
 * Reads a container's entries in file order into per-slot records, then draws all eight slots onto
 * one sheet picture. ReadSheetContents first refuses files of another kind, then reads the file
 * header and each entry. Each entry with pixels is read whole and at once shrunk into its
 * thumbnail, and the full-size picture is dropped before the next entry is read. A file that ends
 * early stops the reading and marks the slot where it ended. DrawSheet takes its geometry from
 * LayOutSheet and uses the surveyed common size to scale every thumbnail against the same
 * reference.
 */
#include "core/sheets/container_sheet.h"

#include <algorithm>
#include <span>
#include <string>
#include <vector>

#include "core/container/container_reader.h"
#include "core/container/entry_pixels.h"
#include "core/container/file_kind.h"
#include "core/error.h"
#include "core/image_limits.h"
#include "core/pixels/smooth_scale.h"

namespace bootpane {

namespace {

constexpr int kMargin = 16, kGap = 16, kPadding = 8;
constexpr int kColumns = 4, kRows = 2;
constexpr int kLines = 4;  // the caption and up to three marks

// A read past the end is the one IoError that means a cut file; callers rethrow every other code.
bool IsCut(const IoError& e) { return e.code() == kIoReadBeyondEnd; }

// Compared as pixels: width x height x 2 needs more than 32 bits.
bool DataSizeMatches(const EntryHeader& h) {
  // An odd dataSize fails before the halving, so halving cannot round it into a match. For
  // example, 800x480 needs 768000, and 768001 is refused.
  return h.dataSize % 2 == 0 && h.dataSize / 2 == std::int64_t{h.width} * h.height;
}

// A side of 0, or a size ImageSizeClause has a clause for, makes the slot kCannotShow and leaves
// its words unread.
bool CanHold(const EntryHeader& h) { return h.width >= 1 && h.height >= 1 && !ImageSizeClause(h.width, h.height); }

// The picture fitted whole into the thumbnail box, averaged where it shrinks.
Picture Thumbnail(const Picture& picture, PictureMemory& memory) {
  // The thumbnail is exactly the contained size placed at (0, 0), so it has no bars. The
  // background shows only under pixels that are not opaque.
  const Placement fit = PlacePicture({picture.width(), picture.height()}, kSheetThumbnail, Fit::kContain);
  Picture thumbnail(fit.scaled.width, fit.scaled.height, memory);
  // The mask drops the alpha byte because PlaceOnBackground takes 0xRRGGBB.
  PlaceOnBackground(picture.view(), {fit.scaled, {0, 0}}, kSheetThumbnailBars & 0xFFFFFF, thumbnail.view());
  return thumbnail;
}

// Where in its box a slot's picture shows: at the scale that fits the
// common size into the box, so that a picture of another size shows smaller
// or larger than the others, as it would beside them; centred, as the
// window shows it. One too large for the box at that scale is fitted.
Rect ShownRect(const EntryHeader& entry, const std::optional<Size>& common) {
  const Size own{entry.width, entry.height};
  // Without a common size, each picture is its own reference and fills the box as a plain contain
  // fit.
  const Size reference = common.value_or(own);
  const Size fitted = PlacePicture(reference, kSheetThumbnail, Fit::kContain).scaled;
  // For a common size of 800x480, fitted is 200x120. An own size of 400x240 shows as 100x60 at
  // (50, 30). An own size of 1600x960 would give 400x240, so it is refitted below.
  Size shown{std::max(1, int(std::int64_t(own.width) * fitted.width / reference.width)),
             std::max(1, int(std::int64_t(own.height) * fitted.height / reference.height))};
  if (shown.width > kSheetThumbnail.width || shown.height > kSheetThumbnail.height) {
    shown = PlacePicture(own, kSheetThumbnail, Fit::kContain).scaled;
  }
  return {(kSheetThumbnail.width - shown.width) / 2, (kSheetThumbnail.height - shown.height) / 2, shown.width,
          shown.height};
}

// Reads one present entry's words into a thumbnail; false when the file
// ended with a lone byte, after which nothing more can be read.
bool ReadPicture(ContainerReader& reader, SheetSlot& slot, PictureMemory& memory) {
  Picture picture(slot.header.width, slot.header.height, memory);
  bool readOn = true;
  try {
    // Fewer words than the header calls for marks the slot as cut, but the loop still asks for the
    // next header.
    slot.cutShort = ReadEntryPixels(reader, slot.header, picture.view()) < slot.header.WordCount();
  } catch (const IoError& e) {
    if (!IsCut(e)) throw;
    slot.cutShort = true;
    // A lone trailing byte throws instead, and nothing after it can be read.
    readOn = false;
  }
  // A cut picture still becomes a thumbnail made from the words that were read.
  slot.state = SheetSlotState::kPicture;
  slot.thumbnail = Thumbnail(picture, memory);
  return readOn;
}

void ReadEntries(ContainerReader& reader, SheetContents& contents, PictureMemory& memory) {
  for (;;) {
    // The index is taken before NextEntry, so a header that is itself cut marks the slot it would
    // have filled.
    const int index = reader.entriesRead();
    std::optional<EntryHeader> header;
    try {
      header = reader.NextEntry();
    } catch (const IoError& e) {
      if (!IsCut(e)) throw;
      contents.perSlot[std::size_t(index)].cutShort = true;  // its header ends early
      return;
    }
    // Slots after the last entry keep their default state, kNotInFile.
    if (!header) return;
    SheetSlot& slot = contents.perSlot[std::size_t(index)];
    slot.header = *header;
    if (!header->HasImage()) {
      slot.state = SheetSlotState::kAbsent;
      continue;
    }
    // This is set before the size check so that a slot that cannot be shown is still marked for
    // its dataSize.
    slot.dataSizeOdd = !DataSizeMatches(*header);
    if (!CanHold(*header)) {
      slot.state = SheetSlotState::kCannotShow;  // its words are skipped with the next header
      continue;
    }
    if (!ReadPicture(reader, slot, memory)) return;
  }
}

std::string SizeText(const EntryHeader& h) { return std::to_string(h.width) + "x" + std::to_string(h.height); }

void DrawCross(PictureView picture, const Rect& box, std::uint32_t pixel) {
  for (int x = 0; x < box.width; ++x) {
    // Each column gets one 2x2 dot on each diagonal. While the height is at most the width, as in
    // kSheetThumbnail, y moves by at most 1 per column, so both lines are unbroken.
    const int y = int(std::int64_t(x) * box.height / box.width);
    FillRect(picture, {box.x + x, box.y + y, 2, 2}, pixel);
    FillRect(picture, {box.x + x, box.bottom() - 2 - y, 2, 2}, pixel);
  }
}

// On a patch of the absent colour, so that the cross never runs through it.
void DrawCentredText(PictureView picture, const Rect& box, const std::string& text, std::uint32_t pixel) {
  constexpr int kPatchMargin = 4;
  const int width = TextWidth(text, kSheetTextScale), height = kGlyphHeight * kSheetTextScale;
  const Point at{box.x + (box.width - width) / 2, box.y + (box.height - height) / 2};
  FillRect(picture, {at.x - kPatchMargin, at.y - kPatchMargin, width + 2 * kPatchMargin, height + 2 * kPatchMargin},
           kSheetAbsent);
  DrawText(picture, at.x, at.y, text, pixel, kSheetTextScale);
}

void DrawThumbnail(PictureView sheet, const Rect& box, const SheetSlot& slot, const std::optional<Size>& common) {
  switch (slot.state) {
    case SheetSlotState::kPicture: {
      const Rect shown = ShownRect(slot.header, common);
      const Placement placement{{shown.width, shown.height}, {shown.x, shown.y}};
      // The sub-view makes the placement relative to the box, and PlaceOnBackground fills the
      // whole box, so bars surround a smaller picture.
      PlaceOnBackground(slot.thumbnail.view(), placement, kSheetThumbnailBars & 0xFFFFFF, SubView(sheet, box));
      return;
    }
    // These three states differ only in their label.
    case SheetSlotState::kAbsent:
    case SheetSlotState::kNotInFile:
    case SheetSlotState::kCannotShow:
      FillRect(sheet, box, kSheetAbsent);
      DrawCross(sheet, box, kSheetAbsentCross);
      DrawCentredText(sheet, box,
                      slot.state == SheetSlotState::kAbsent      ? "ABSENT"
                      : slot.state == SheetSlotState::kNotInFile ? "NOT IN FILE"
                                                                 : "CANNOT SHOW",
                      kSheetText);
      return;
  }
}

std::vector<std::string> MarkLines(const SheetSlot& slot) {
  std::vector<std::string> lines;
  if (slot.sizeDiffers) lines.push_back("SIZE DIFFERS");
  if (slot.dataSizeOdd) lines.push_back("DATASIZE " + std::to_string(slot.header.dataSize));
  if (slot.cutShort) lines.push_back("CUT SHORT");
  return lines;
}

}  // namespace

SheetContents ReadSheetContents(BufferedReader& in, PictureMemory& memory) {
  // A picture or a program is refused for what it is, as the unpack refuses it.
  const std::span<const std::uint8_t> start = in.Peek();
  // Peek may return fewer bytes than kFileKindBytes for a short file, hence the min.
  if (const std::optional<std::string> kind = ForeignFileKind(start.first(std::min(start.size(), kFileKindBytes)))) {
    throw ForeignFileError(*kind);
  }
  SheetContents contents;
  ContainerReader reader(in);
  try {
    reader.ReadFileHeader();
  } catch (const IoError& e) {
    if (!IsCut(e)) throw;
    // With a cut header, every slot stays kNotInFile and no size survey is made.
    contents.headerCut = true;
    return contents;
  }
  ReadEntries(reader, contents, memory);
  // Only kPicture slots are surveyed, so a size from a slot that cannot be shown never sways the
  // common size.
  std::array<std::optional<Size>, kSlotCount> sizes;
  for (int i = 0; i < kSlotCount; ++i) {
    const SheetSlot& slot = contents.perSlot[std::size_t(i)];
    if (slot.state == SheetSlotState::kPicture) sizes[std::size_t(i)] = Size{slot.header.width, slot.header.height};
  }
  contents.sizes = SurveySlotSizes(sizes);
  for (const OddSizedSlot& odd : contents.sizes.odd) contents.perSlot[std::size_t(odd.index)].sizeDiffers = true;
  return contents;
}

SheetLayout LayOutSheet() {
  SheetLayout layout;
  layout.lineHeight = (kGlyphHeight + 3) * kSheetTextScale;
  const int cellWidth = kPadding + kSheetThumbnail.width + kPadding;
  // The cell height leaves room for kLines text lines under the thumbnail box. Across, cellWidth
  // is 8 + 200 + 8 = 216, and the sheet is 32 + 4 * 216 + 3 * 16 = 944 wide.
  const int cellHeight = kPadding + kSheetThumbnail.height + kPadding + kLines * layout.lineHeight + kPadding;
  layout.size = {2 * kMargin + kColumns * cellWidth + (kColumns - 1) * kGap,
                 2 * kMargin + kRows * cellHeight + (kRows - 1) * kGap};
  for (int i = 0; i < kSlotCount; ++i) {
    const int column = i % kColumns, row = i / kColumns;
    const Rect cell{kMargin + column * (cellWidth + kGap), kMargin + row * (cellHeight + kGap), cellWidth, cellHeight};
    layout.cells[std::size_t(i)] = cell;
    layout.thumbnails[std::size_t(i)] = {cell.x + kPadding, cell.y + kPadding, kSheetThumbnail.width,
                                         kSheetThumbnail.height};
    // The caption starts one padding below the thumbnail box.
    layout.captions[std::size_t(i)] = {cell.x + kPadding, cell.y + 2 * kPadding + kSheetThumbnail.height};
  }
  return layout;
}

Picture DrawSheet(const SheetContents& contents, PictureMemory& memory) {
  const SheetLayout layout = LayOutSheet();
  Picture sheet(layout.size.width, layout.size.height, memory);
  sheet.Fill(kSheetBackground);
  for (int i = 0; i < kSlotCount; ++i) {
    const SheetSlot& slot = contents.perSlot[std::size_t(i)];
    const Rect& cell = layout.cells[std::size_t(i)];
    FillRect(sheet.view(), cell, kSheetCell);
    // The border, 3 pixels wide, stays inside the 8-pixel padding, so the thumbnail drawn next
    // never covers it.
    if (slot.marked()) DrawBorder(sheet.view(), cell, kSheetMarkBorder, kSheetMark);
    DrawThumbnail(sheet.view(), layout.thumbnails[std::size_t(i)], slot, contents.sizes.common);
    // Texts stay inside their cell, however long a size from a damaged header is.
    const PictureView inside =
        SubView(sheet.view(), {cell.x + kSheetMarkBorder, cell.y, cell.width - 2 * kSheetMarkBorder, cell.height});
    // Caption coordinates become relative to the narrowed view, so clipped text never reaches the
    // border columns.
    const Point caption{layout.captions[std::size_t(i)].x - cell.x - kSheetMarkBorder,
                        layout.captions[std::size_t(i)].y - cell.y};
    // A slot that cannot be shown still has a header size to print; the other empty states print
    // "-".
    const bool sized = slot.state == SheetSlotState::kPicture || slot.state == SheetSlotState::kCannotShow;
    DrawText(inside, caption.x, caption.y, std::to_string(i + 1) + "  " + (sized ? SizeText(slot.header) : "-"),
             kSheetText, kSheetTextScale);
    // Marks start one line below the caption. There are at most three, which fills the kLines rows
    // the layout reserved.
    int line = 1;
    for (const std::string& mark : MarkLines(slot)) {
      DrawText(inside, caption.x, caption.y + line++ * layout.lineHeight, mark, kSheetMark, kSheetTextScale);
    }
  }
  return sheet;
}

}  // namespace bootpane
