// The sizes at which libheif will decode a HEIF file's picture, read from
// the file's own boxes before libheif decodes anything. libheif holds only
// each item's declared size (`ispe`) to its limit, and that is not what it
// allocates for: a grid is decoded at the output size its item data gives,
// an overlay at its canvas, and the alpha plane is an item of its own, so a
// file declaring 64 x 48 can make libheif take gigabytes.
#pragma once

#include <QIODevice>
#include <cstdint>
#include <vector>

#include "core/error.h"

namespace bootpane {

// Boxes that cannot be walked: cut short, or larger than what holds them.
class HeifBoxesDamaged : public Error {
 public:
  using Error::Error;
};

struct HeifImageSize {
  std::int64_t width = 0, height = 0;
};

// Every size the decode of the primary picture allocates for, as the file
// states it: each item reached from the primary one (the primary, a grid's
// or an overlay's tiles and layers, an `iden`'s source) and from its alpha
// item, with each item's `ispe` and each grid's output or overlay's canvas.
// Reads through `file` (left at another position) and holds at most the
// `meta` box; one beyond 4 MiB is refused with an Error. A file whose boxes
// cannot be walked throws HeifBoxesDamaged with the reason, without a path:
// "no meta box".
std::vector<HeifImageSize> HeifDecodedSizes(QIODevice& file);

}  // namespace bootpane
