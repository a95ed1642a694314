// The window layout of the 320 x 200 picture at 4:3, sharp-bilinear or whole multiples only.
#include "host/scaling.h"

#include <algorithm>

#include "host/frame_colors.h"

namespace host {

namespace {
// The vertical factor that goes with horizontal factor k at 4:3: 1.2 k, rounded.
int IntegerHeightFactor(int k) { return (12 * k + 5) / 10; }
}  // namespace

ScreenLayout ComputeLayout(int outputWidth, int outputHeight, bool integerOnly) {
  outputWidth = std::max(outputWidth, 1);
  outputHeight = std::max(outputHeight, 1);
  ScreenLayout layout;
  if (integerOnly) {
    int k = 1;
    while (kFrameWidth * (k + 1) <= outputWidth && kFrameHeight * IntegerHeightFactor(k + 1) <= outputHeight) ++k;
    layout.prescaleX = k;
    layout.prescaleY = IntegerHeightFactor(k);
    layout.dest.w = kFrameWidth * layout.prescaleX;
    layout.dest.h = kFrameHeight * layout.prescaleY;
    layout.linear = false;
  } else {
    // The largest 4:3 rectangle that fits.
    if (outputWidth * 3 > outputHeight * 4) {
      layout.dest.h = outputHeight;
      layout.dest.w = outputHeight * 4 / 3;
    } else {
      layout.dest.w = outputWidth;
      layout.dest.h = outputWidth * 3 / 4;
    }
    layout.prescaleX = std::max(1, layout.dest.w / kFrameWidth);
    layout.prescaleY = std::max(1, layout.dest.h / kFrameHeight);
  }
  layout.dest.x = (outputWidth - layout.dest.w) / 2;
  layout.dest.y = (outputHeight - layout.dest.h) / 2;
  return layout;
}

}  // namespace host
