/*
 * Finds the size that most slots with a picture share and lists every slot of another size in slot
 * order, then words one such slot against that common size.
 */
#include "core/container/slot_sizes.h"

namespace bootpane {

SlotSizes SurveySlotSizes(const std::array<std::optional<Size>, kSlotCount>& sizes) {
  SlotSizes survey;
  int best = 0;
  bool tie = false;
  for (const std::optional<Size>& size : sizes) {
    // Skipping the size already taken as common keeps it from being counted again and tying with
    // itself: with A, B, B the first B sets best to 2, and the second B is skipped rather than
    // matching best.
    if (!size || size == survey.common) continue;
    int count = 0;
    for (const std::optional<Size>& other : sizes) count += other == size ? 1 : 0;
    if (count == best) tie = true;
    if (count > best) best = count, survey.common = size, tie = false;
  }
  // Two sizes as common as each other: neither is "the others'".
  if (tie) return {};
  std::optional<Size> otherSize;
  for (int i = 0; i < kSlotCount; ++i) {
    const std::optional<Size>& size = sizes[std::size_t(i)];
    if (!size || size == survey.common) continue;
    survey.odd.push_back({i, *size});
    // Each odd size is compared only with the odd size before it, so any two odd slots of
    // different sizes clear the flag.
    if (otherSize && otherSize != size) survey.oneOtherSize = false;
    otherSize = size;
  }
  return survey;
}

std::string OddSizeText(const SlotSizes& survey, const OddSizedSlot& slot) {
  const auto text = [](Size s) { return std::to_string(s.width) + " x " + std::to_string(s.height); };
  const Size common = survey.common.value_or(Size{});
  // Indices are 0-based, so index 2 is named "slot 3".
  return "slot " + std::to_string(slot.index + 1) + " is " + text(slot.size) +
         (survey.oneOtherSize ? ", the others " : ", most others ") + text(common);
}

}  // namespace bootpane
