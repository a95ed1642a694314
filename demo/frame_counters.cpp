// The counter steps of the two frame-timer handlers.
#include "demo/frame_counters.h"

namespace demo {

namespace {

void AdvanceAngle(std::uint16_t& angle, std::uint16_t step) {
  angle = static_cast<std::uint16_t>(angle + step);
  if (angle >= kSpinAngleLimit) angle = 1;
}

}  // namespace

void AdvanceSpinCounters(FrameCounters& counters) { AdvanceAngle(counters.SpinAngle, 8); }

void AdvanceSceneCounters(FrameCounters& counters, std::uint8_t channel8Level) {
  counters.SubSecondTicks = static_cast<std::uint16_t>(counters.SubSecondTicks + 1);
  if (counters.SubSecondTicks > kTicksPerSecond - 1) {
    counters.TickSeconds = static_cast<std::uint16_t>(counters.TickSeconds + 1);
    counters.SubSecondTicks = 0;
  }
  counters.WarpShiftV = static_cast<std::uint16_t>(counters.WarpShiftV - 10);
  if (channel8Level > kWarpReverseLevel) {
    counters.WarpStep = static_cast<std::int16_t>(-counters.WarpStep);
  }
  // The reversed step already applies on the tick that reversed it.
  counters.WarpShiftU = static_cast<std::uint16_t>(counters.WarpShiftU + counters.WarpStep);
  AdvanceAngle(counters.SpinAngle, 3);
}

}  // namespace demo
