// Where the 320 x 200 picture goes in a window: shown at 4:3, so each pixel is 1.2 times as
// tall as it is wide. Sharp-bilinear scaling first enlarges by whole factors with nearest
// neighbour, then lets linear filtering cover the remaining fraction, so pixel edges stay
// crisp without uneven rows; the integer-only choice keeps whole factors and no filtering.
#pragma once

namespace host {

struct ScreenRect {
  int x = 0, y = 0, w = 0, h = 0;
  friend bool operator==(const ScreenRect&, const ScreenRect&) = default;
};

struct ScreenLayout {
  ScreenRect dest;      // where the picture lands in the output, centred; borders around it
  int prescaleX = 1;    // whole nearest-neighbour factors before the linear step
  int prescaleY = 1;
  bool linear = true;   // false: the prescaled picture is shown as it is
};

ScreenLayout ComputeLayout(int outputWidth, int outputHeight, bool integerOnly);

}  // namespace host
