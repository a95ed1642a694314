// The keyboard controller with the BIOS's IRQ 1 handler: codes reach the handler one per
// interrupt, in order, at their times.
#include <gtest/gtest.h>

#include <vector>

#include "tests/machine/fixture.h"

namespace machine {
namespace {

using testing::MakeMachine;

std::vector<std::uint8_t> Buffer(Machine& m) {
  const auto& b = m.BiosServices().KeyBuffer();
  return {b.begin(), b.end()};
}

TEST(Keyboard, PressAndReleaseReachTheBiosHandlerInOrder) {
  auto m = MakeMachine();
  m->Keyboard().PressKey(0x1E);    // A
  m->Keyboard().ReleaseKey(0x1E);
  m->Keyboard().PressKey(0x01);    // Escape
  m->ChargeNanoseconds(10 * kMillisecond);
  EXPECT_EQ(Buffer(*m), (std::vector<std::uint8_t>{0x1E, 0x9E, 0x01}));
  EXPECT_FALSE(m->Keyboard().OutputFull());
}

TEST(Keyboard, NextCodeWaitsUntilTheFirstIsRead) {
  auto m = MakeMachine();
  m->Processor().DisableInterrupts();
  m->Keyboard().PressKey(0x10);
  m->Keyboard().PressKey(0x11);
  m->ChargeNanoseconds(5 * kMillisecond);
  // Nobody read port 60h: the first code waits there and the second stays queued.
  EXPECT_TRUE(m->Keyboard().OutputFull());
  EXPECT_EQ(m->Keyboard().QueuedCodes(), 1u);
  EXPECT_EQ(m->InByte(0x64) & 1, 1);
  EXPECT_EQ(m->InByte(0x60), 0x10);
  EXPECT_EQ(m->InByte(0x64) & 1, 0);
  m->ChargeNanoseconds(KeyboardController::kCodeInterval);
  EXPECT_EQ(m->InByte(0x60), 0x11);
}

TEST(Keyboard, ScheduledCodesArriveAtTheirTimes) {
  auto m = MakeMachine();
  std::vector<std::pair<std::uint8_t, Nanoseconds>> seen;
  m->Processor().SetVector(0x09, m->Processor().RegisterHandler("test keyboard", [&] {
    const std::uint8_t code = m->InByte(0x60);
    seen.emplace_back(code, m->Now());
    m->OutByte(0x20, 0x20);
  }));
  m->Keyboard().ScheduleCode(300 * kMillisecond, 0x81);
  m->Keyboard().ScheduleCode(100 * kMillisecond, 0x01);
  m->Time().AdvanceTo(1 * kSecond);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].first, 0x01);
  EXPECT_EQ(seen[0].second, 100 * kMillisecond + kMicrosecond);  // after the read's 1 us
  EXPECT_EQ(seen[1].first, 0x81);
  EXPECT_EQ(seen[1].second, 300 * kMillisecond + kMicrosecond);
}

TEST(Bios, TimerHandlerCountsTicksAndCallsTheUserTickVector) {
  auto m = MakeMachine();
  int userTicks = 0;
  m->Processor().SetVector(0x1C, m->Processor().RegisterHandler("user tick", [&] { ++userTicks; }));
  m->Time().AdvanceTo(1 * kSecond);
  EXPECT_EQ(m->BiosServices().TickCount(), 18u);
  EXPECT_EQ(userTicks, 18);
  EXPECT_EQ(m->Pic().MasterInService(), 0);
}

}  // namespace
}  // namespace machine
