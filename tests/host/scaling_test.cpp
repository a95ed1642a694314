// Where the picture lands in the window: 4:3, centred, whole prescale factors.
#include <gtest/gtest.h>

#include "host/scaling.h"

namespace host {
namespace {

struct Case {
  const char* what;
  int outW, outH;
  bool integerOnly;
  ScreenRect dest;
  int prescaleX, prescaleY;
};

TEST(Scaling, Layouts) {
  const Case cases[] = {
      {"the first window, 960 x 720", 960, 720, false, {0, 0, 960, 720}, 3, 3},
      {"wide screen: pillars left and right", 1920, 1080, false, {240, 0, 1440, 1080}, 4, 5},
      {"tall window: bars above and below", 800, 1000, false, {0, 200, 800, 600}, 2, 3},
      {"smaller than the picture", 200, 100, false, {33, 0, 133, 100}, 1, 1},
      {"integer: 1.2 x k rows, whole factors", 1920, 1080, true, {320, 40, 1280, 1000}, 4, 5},
      {"integer: exact 4:3 at k = 5", 1600, 1200, true, {0, 0, 1600, 1200}, 5, 6},
      {"integer: never below 1", 100, 100, true, {-110, -50, 320, 200}, 1, 1},
  };
  for (const Case& c : cases) {
    const ScreenLayout layout = ComputeLayout(c.outW, c.outH, c.integerOnly);
    EXPECT_EQ(layout.dest, c.dest) << c.what << ": " << layout.dest.x << "," << layout.dest.y << " " << layout.dest.w
                                   << "x" << layout.dest.h;
    EXPECT_EQ(layout.prescaleX, c.prescaleX) << c.what;
    EXPECT_EQ(layout.prescaleY, c.prescaleY) << c.what;
    EXPECT_EQ(layout.linear, !c.integerOnly) << c.what;
  }
}

}  // namespace
}  // namespace host
