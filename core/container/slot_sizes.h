// Which slots hold a picture of another size than the rest: most often a
// picture made for another device, which this one shows cut off or with a
// border.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "core/container/startupres.h"
#include "core/pixels/placement.h"

namespace bootpane {

struct OddSizedSlot {
  int index = 0;  // slot index, 0 to 7
  Size size;
};

struct SlotSizes {
  // The size more slots with a picture have than any other. Nothing when no
  // slot has a picture, or when two sizes are as common as each other (then
  // no slot is named either).
  std::optional<Size> common;
  std::vector<OddSizedSlot> odd;  // every slot of another size, in slot order
  bool oneOtherSize = true;       // whether the odd ones are all of one size
};

// `sizes` holds the size of each slot with a picture, nothing for the others.
SlotSizes SurveySlotSizes(const std::array<std::optional<Size>, kSlotCount>& sizes);

// "slot 3 is 640 x 480, the others 800 x 480"; "most others" when the odd
// slots are of more than one size.
std::string OddSizeText(const SlotSizes& survey, const OddSizedSlot& slot);

}  // namespace bootpane
