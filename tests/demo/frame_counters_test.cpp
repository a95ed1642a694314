// The counter steps of SpinTick and SceneTick, one IRQ0 at a time.
#include <gtest/gtest.h>

#include "demo/frame_counters.h"

namespace demo {
namespace {

TEST(FrameCounters, SpinAngleRestartsAtOneNotAtTheRemainder) {
  struct Case {
    std::uint16_t before;
    bool scene;  // SceneTick (+3) rather than SpinTick (+8)
    std::uint16_t after;
  };
  const Case cases[] = {
      // clang-format off
      {353, false, 1},    // 361 passes 358
      {350, false, 358},  // the largest angle a handler leaves
      {351, false, 1},    // 359 is already past it
      {356, true, 1},     // 359
      {355, true, 358},
      {0, true, 3},       // scene 8 starts from 0
      {1, false, 9},      // scene 3 starts from 1
      // clang-format on
  };
  for (const Case& c : cases) {
    FrameCounters counters;
    counters.SpinAngle = c.before;
    if (c.scene) {
      AdvanceSceneCounters(counters, 0);
    } else {
      AdvanceSpinCounters(counters);
    }
    EXPECT_EQ(counters.SpinAngle, c.after) << "from " << c.before << (c.scene ? " (scene)" : " (spin)");
  }
}

TEST(FrameCounters, SpinTickTouchesOnlyTheAngle) {
  FrameCounters counters;
  counters.WarpShiftU = 7;
  counters.WarpShiftV = 9;
  counters.TickSeconds = 4;
  AdvanceSpinCounters(counters);
  EXPECT_EQ(counters.WarpShiftU, 7);
  EXPECT_EQ(counters.WarpShiftV, 9);
  EXPECT_EQ(counters.TickSeconds, 4);
  EXPECT_EQ(counters.SubSecondTicks, 0);
}

TEST(FrameCounters, TickSecondsAdvancesOnEveryEighteenthTick) {
  FrameCounters counters;
  for (int tick = 1; tick <= 18 * 3; ++tick) {
    AdvanceSceneCounters(counters, 0);
    EXPECT_EQ(counters.TickSeconds, tick / 18) << "tick " << tick;
    EXPECT_EQ(counters.SubSecondTicks, tick % 18) << "tick " << tick;
  }
}

TEST(FrameCounters, TickSecondsWrapsAtSixteenBits) {
  FrameCounters counters;
  counters.TickSeconds = 0xFFFF;
  counters.SubSecondTicks = 17;
  AdvanceSceneCounters(counters, 0);
  EXPECT_EQ(counters.TickSeconds, 0);
  EXPECT_EQ(counters.SubSecondTicks, 0);
}

TEST(FrameCounters, WarpShiftsFollowChannelEight) {
  FrameCounters counters;
  counters.WarpStep = 6;
  // Levels per tick, and the shifts after it. 61 is the first loud level; every loud tick
  // reverses the step again, so a held loud note shakes the texture back and forth.
  struct Tick {
    std::uint8_t level;
    std::uint16_t u;
    std::uint16_t v;
  };
  const Tick ticks[] = {
      {0, 6, 0xFFF6},        // silent: u +6, v -10
      {60, 12, 0xFFEC},      // 60 is not above 60
      {61, 6, 0xFFE2},       // reversed on this very tick
      {0, 0, 0xFFD8},        // stays reversed
      {0, 0xFFFA, 0xFFCE},   // u wraps below 0
      {64, 0, 0xFFC4},       // loud again: forward
      {64, 0xFFFA, 0xFFBA},  // and back while it stays loud
  };
  for (std::size_t i = 0; i < std::size(ticks); ++i) {
    AdvanceSceneCounters(counters, ticks[i].level);
    EXPECT_EQ(counters.WarpShiftU, ticks[i].u) << "tick " << i;
    EXPECT_EQ(counters.WarpShiftV, ticks[i].v) << "tick " << i;
  }
}

}  // namespace
}  // namespace demo
