// How a picture is fitted to the device's size: where it lands and how large
// it is scaled. The scaling itself is the front end's (Qt's on the desktop).
#pragma once

namespace bootpane {

enum class Fit {
  kCover,    // fill the size, crop the rest around the centre, as the window crops
  kContain,  // the whole picture, bars in the background colour
  kStretch,  // the whole picture, each side scaled on its own
};

struct Size {
  int width = 0;
  int height = 0;
  friend bool operator==(const Size&, const Size&) = default;
};

struct Point {
  int x = 0;
  int y = 0;
  friend bool operator==(const Point&, const Point&) = default;
};

// The picture scaled to `scaled` with its top-left at `topLeft` in the target:
// for kCover topLeft is zero or negative (the crop), for kContain zero or
// positive (the bars). Both scaled sides are at least 1.
struct Placement {
  Size scaled;
  Point topLeft;
};

// For a picture of `source` pixels, upright. Centring is the window's: the
// halves truncate toward zero, so an odd excess loses its last column or row.
Placement PlacePicture(Size source, Size target, Fit fit);

}  // namespace bootpane
