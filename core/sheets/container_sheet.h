// One picture of a whole container: its eight slots as the window orders
// them (two rows of four, slots 1 to 4 on top), each a thumbnail of the
// entry's RGB565 words as the device shows them, all at one scale (a
// picture of another size shows smaller or larger), with its slot number
// and size under it. What would surprise on the device is marked: a slot whose
// size differs from the others, a dataSize that is not width x height x 2,
// a file cut short inside an entry. An absent entry, and a slot the file
// holds no entry for, are drawn as such.
//
//   margin  cell 1   gap  cell 2  ...  cell 4   margin
//           +---------+               one cell:  thumbnail box (kSheetThumbnail)
//           | thumb   |                          "3  800x480"      caption
//           |         |                          "SIZE DIFFERS"    marks, red,
//           +---------+                          "CUT SHORT"       each a line
//           caption, marks
#pragma once

#include <array>
#include <cstdint>

#include "core/container/slot_sizes.h"
#include "core/container/startupres.h"
#include "core/files/byte_stream.h"
#include "core/pixels/picture.h"
#include "core/pixels/placement.h"
#include "core/sheets/drawing.h"

namespace bootpane {

inline constexpr Size kSheetThumbnail{200, 120};
inline constexpr int kSheetTextScale = 2;

inline constexpr std::uint32_t kSheetBackground = 0xFF303030u;
inline constexpr std::uint32_t kSheetCell = 0xFF202020u;
inline constexpr std::uint32_t kSheetThumbnailBars = 0xFF000000u;  // around a thumbnail of another shape
inline constexpr std::uint32_t kSheetText = 0xFFFFFFFFu;
inline constexpr std::uint32_t kSheetMark = 0xFFFF3030u;  // the border and texts of a marked slot
inline constexpr std::uint32_t kSheetAbsent = 0xFF585858u;
inline constexpr std::uint32_t kSheetAbsentCross = 0xFF909090u;
inline constexpr int kSheetMarkBorder = 3;

enum class SheetSlotState {
  kNotInFile,  // the file ends before this entry
  kAbsent,     // an entry without a picture
  kPicture,
  kCannotShow,  // an entry with words but no size a picture can have
};

struct SheetSlot {
  SheetSlotState state = SheetSlotState::kNotInFile;
  EntryHeader header;
  bool sizeDiffers = false;  // another size than most slots'
  bool dataSizeOdd = false;  // dataSize is not width x height x 2
  bool cutShort = false;     // the file ends inside this entry
  Picture thumbnail;         // kPicture: the picture fitted whole into kSheetThumbnail

  bool marked() const { return sizeDiffers || dataSizeOdd || cutShort || state == SheetSlotState::kCannotShow; }
};

struct SheetContents {
  std::array<SheetSlot, kSlotCount> perSlot;
  SlotSizes sizes;
  bool headerCut = false;  // the file is shorter than its 4-byte header
};

// Reads the container by the reader's rules, one entry's picture at a time.
// A file cut short is marked where it ends, not refused; the file's other
// IoErrors are thrown, and a file that is plainly something else (a
// picture, a program) is refused with Error "not a picture container: it
// is a PNG picture" (core/container/file_kind.h).
SheetContents ReadSheetContents(BufferedReader& in, PictureMemory& memory);

struct SheetLayout {
  Size size;
  std::array<Rect, kSlotCount> cells{};
  std::array<Rect, kSlotCount> thumbnails{};  // the box of each, kSheetThumbnail
  std::array<Point, kSlotCount> captions{};   // the top-left of the caption's first line
  int lineHeight = 0;                         // from one caption or mark line to the next
};

SheetLayout LayOutSheet();

Picture DrawSheet(const SheetContents& contents, PictureMemory& memory);

}  // namespace bootpane
