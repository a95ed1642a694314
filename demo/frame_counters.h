// The frame-timer counters: animation that runs on IRQ0 ticks rather than on frames, so its
// speed does not depend on how fast the machine draws. `SpinTick` steps them in scenes 1 to
// 3, `SceneTick` from scene 4 on; the scene loops only read them and set starting values.
#pragma once

#include <cstdint>

namespace demo {

// Every counter is one 16-bit word, written and read in one access by the handler and the
// main flow, so neither ever sees half an update.
struct FrameCounters {
  std::uint16_t SpinAngle = 0;       // degrees, 1..358 as the handlers leave it
  std::uint16_t SubSecondTicks = 0;  // 0..17 within one TickSeconds step
  std::uint16_t TickSeconds = 0;     // +1 every 18 ticks, about a second at 18.2 Hz
  std::uint16_t WarpShiftU = 0;      // horizontal texture shift; only its low byte is used
  std::uint16_t WarpShiftV = 0;      // vertical texture shift; only its low byte is used
  std::int16_t WarpStep = 6;         // +6 or -6
};

// The angle restarts at 1 (not the remainder) once a step reaches 359, so it stays inside
// the 0..360 range of the trigonometry tables.
constexpr std::uint16_t kSpinAngleLimit = 359;
constexpr std::uint16_t kTicksPerSecond = 18;
// Channel 8 above this level reverses the warp's horizontal direction on that tick.
constexpr std::uint8_t kWarpReverseLevel = 60;

// The counter work of one IRQ0 under `SpinTick`, before it chains.
void AdvanceSpinCounters(FrameCounters& counters);
// The counter work of one IRQ0 under `SceneTick`, given the level meter of channel 8 read at
// that tick, before it chains.
void AdvanceSceneCounters(FrameCounters& counters, std::uint8_t channel8Level);

}  // namespace demo
