// SpinTick and SceneTick as IRQ 0 handlers: installed over the BIOS handler, they step their
// counters at every timer interrupt and pass it on, so the BIOS tick count keeps going.
#include <gtest/gtest.h>

#include "demo/frame_timer.h"
#include "machine/machine.h"
#include "player/player.h"
#include "video/video.h"

namespace demo {
namespace {

class FrameTimer : public ::testing::Test {
 protected:
  FrameTimer() : services(m), player(m) {}

  // Runs the machine idle for `ticks` periods of the BIOS timer (18.2 Hz).
  void RunTicks(int ticks) {
    const machine::Nanoseconds period = machine::kSecond * 65536 / 1'193'182;
    m.Time().AdvanceTo(m.Now() + ticks * period + period / 2);
  }

  machine::Machine m{machine::MachineOptions::NoCard()};
  video::Services services;
  player::Player player;
  FrameCounters counters;
};

TEST_F(FrameTimer, SpinTickTurnsTheAngleAndChainsToTheBios) {
  const machine::FarPointer handler =
      m.Processor().RegisterHandler("SpinTick", [this] { SpinTick(m, services, counters); });
  counters.SpinAngle = 1;
  services.InstallTimer(handler);
  const std::uint32_t biosTicks = m.BiosServices().TickCount();
  RunTicks(10);
  EXPECT_EQ(counters.SpinAngle, 1 + 8 * 10);
  EXPECT_EQ(m.BiosServices().TickCount() - biosTicks, 10u);
  services.RestoreTimer();
  RunTicks(5);
  EXPECT_EQ(counters.SpinAngle, 81);  // no longer called
  EXPECT_EQ(m.BiosServices().TickCount() - biosTicks, 15u);
}

TEST_F(FrameTimer, SceneTickCountsSecondsAtTheBiosRate) {
  const machine::FarPointer handler =
      m.Processor().RegisterHandler("SceneTick", [this] { SceneTick(m, services, player, counters); });
  services.InstallTimer(handler);
  counters.SubSecondTicks = 0;
  counters.TickSeconds = 0;
  counters.WarpShiftU = 0;
  counters.WarpShiftV = 0;
  counters.WarpStep = 6;
  const std::uint32_t biosTicks = m.BiosServices().TickCount();
  RunTicks(18 * 5 + 3);
  // Nothing plays, so channel 8 is silent and the warp never reverses.
  EXPECT_EQ(counters.TickSeconds, 5);
  EXPECT_EQ(counters.SubSecondTicks, 3);
  EXPECT_EQ(counters.WarpShiftU, 6 * 93);
  EXPECT_EQ(counters.WarpShiftV, static_cast<std::uint16_t>(-10 * 93));
  EXPECT_EQ(counters.SpinAngle, 3 * 93);
  EXPECT_EQ(m.BiosServices().TickCount() - biosTicks, 93u);
}

}  // namespace
}  // namespace demo
