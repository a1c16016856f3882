// A picture scaled to the size PlacePicture gives and put on the background
// colour, pixel for pixel as `bootpane-cli convert` does it with Qt (smooth
// scaling, then painting over the background), so that a front end without
// Qt (the browser page) makes the same slot file from the same pixels.
//
// The rule, per axis, is the one of Qt's smooth scaling (Imlib2's):
//
//   growing    bilinear: destination pixel i samples the source at
//              (i + 1/2) * s / d - 1/2 in 16.16 fixed point; the two
//              neighbours are weighed by the top 8 bits of the fraction
//              (none at the edges, where the nearest pixel is taken);
//   shrinking  area average: each destination pixel covers s / d source
//              pixels from i * s / d on; a whole source pixel weighs
//              ceil(d * 2^14 / s), the first one its covered fraction of
//              that, the last one what is left of 2^14.
//
// An axis grows when d >= s (so an unchanged side is copied). When both
// axes shrink the horizontal sums are cut by 4 bits before the vertical
// ones, and every sum is truncated, never rounded: that is where a result
// of this kind differs from an exact average, and why it is kept.
//
// Pixels with alpha are worked on premultiplied (0xAARRGGBB, each colour
// already multiplied by its alpha), so that a transparent pixel's colour
// never bleeds into its neighbours; an opaque picture is its own
// premultiplied form.
#pragma once

#include <cstdint>

#include "core/pixels/picture.h"
#include "core/pixels/placement.h"

namespace bootpane {

// Straight alpha to premultiplied, in place: each of red, green and blue
// becomes c * a / 255, rounded as Qt rounds it:
// (c * a + (c * a >> 8) + 0x80) >> 8.
void PremultiplyAlpha(PictureView pixels);

// Fills every pixel of `target` (opaque 0xffRRGGBB afterwards): `picture`
// (premultiplied, any size of at least 1 x 1) scaled to placement.scaled
// with its top-left at placement.topLeft, painted over `background`
// (0xRRGGBB) source-over, and the background wherever the picture does not
// reach. Only the part of the scaled picture that lands in the target is
// computed, so a cover of a long panorama costs no more than the target.
void PlaceOnBackground(ConstPictureView picture, const Placement& placement, std::uint32_t background,
                       PictureView target);

}  // namespace bootpane
