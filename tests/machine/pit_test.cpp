// The 8254's channel 0: interrupt rates from the divisor, and when a new count takes effect.
#include <gtest/gtest.h>

#include "tests/machine/fixture.h"

namespace machine {
namespace {

using testing::MakeMachine;
using testing::SetTimerDivisor;

struct RateCase {
  std::uint16_t divisor;  // as written to port 40h (0 means 65536)
  std::uint32_t ticksIn100Seconds;
};

class PitRate : public ::testing::TestWithParam<RateCase> {};

// The BIOS's handler counts every IRQ 0 it receives at 0040:006Ch, so the count shows
// interrupts delivered, not only raised.
TEST_P(PitRate, InterruptsPerVirtualSecond) {
  auto m = MakeMachine();
  SetTimerDivisor(*m, GetParam().divisor);
  const std::uint32_t before = m->BiosServices().TickCount();
  const Nanoseconds start = m->Now();
  m->Time().AdvanceTo(start + 100 * kSecond);
  EXPECT_EQ(m->BiosServices().TickCount() - before, GetParam().ticksIn100Seconds);
}

INSTANTIATE_TEST_SUITE_P(Divisors, PitRate,
                         ::testing::Values(RateCase{1193, 100015},   // 1,193,182 / 1193 = 1000.1526 Hz
                                           RateCase{0, 1820},        // 65536: 18.2065 Hz
                                           RateCase{11932, 9999}));  // 99.9985 Hz

TEST(Pit, PowerOnRateIsTheBiosRate) {
  auto m = MakeMachine();
  EXPECT_EQ(m->Pit().Divisor(), 65536u);
  m->Time().AdvanceTo(10 * kSecond);
  EXPECT_EQ(m->BiosServices().TickCount(), 182u);  // 10 x 18.2065
}

TEST(Pit, PeriodDoesNotDriftOverTenMinutes) {
  auto m = MakeMachine();
  SetTimerDivisor(*m, 1193);
  const Nanoseconds start = m->Now();
  m->Time().AdvanceTo(start + 600 * kSecond);
  // 600 x 1,193,182 / 1193 = 600,091.5 periods; rounding each period to whole nanoseconds
  // would lose or gain dozens.
  EXPECT_EQ(m->BiosServices().TickCount(), 600'091u);
}

TEST(Pit, CountWithoutControlWordWaitsForThePeriodEnd) {
  auto m = MakeMachine();
  SetTimerDivisor(*m, 11932);  // 10 ms periods from now
  const Nanoseconds start = m->Now();
  m->Time().AdvanceTo(start + 5 * kMillisecond);
  m->OutByte(0x40, 0xA9);  // 1193, with no new control word
  m->OutByte(0x40, 0x04);
  EXPECT_EQ(m->Pit().Divisor(), 11932u);
  m->Time().AdvanceTo(start + 11 * kMillisecond);
  EXPECT_EQ(m->Pit().Divisor(), 1193u);
}

TEST(Pit, LatchedCountCountsDown) {
  auto m = MakeMachine();
  SetTimerDivisor(*m, 60000);
  const auto read = [&] {
    m->OutByte(0x43, 0x00);  // latch channel 0
    const std::uint8_t low = m->InByte(0x40);
    return static_cast<std::uint16_t>(low | (m->InByte(0x40) << 8));
  };
  const std::uint16_t first = read();
  m->ChargeNanoseconds(1 * kMillisecond);
  const std::uint16_t second = read();
  // Mode 3 counts down by two per input clock: 1 ms and three port accesses are 1,196.8
  // clocks, so about 2,394 counts.
  EXPECT_LE(first, 60000);
  EXPECT_NEAR(first - second, 2394, 4);
}

TEST(Pit, ResetGoesBackToTheBiosRate) {
  auto m = MakeMachine();
  SetTimerDivisor(*m, 1193);
  m->Pit().Reset();
  EXPECT_EQ(m->Pit().Divisor(), 65536u);
}

}  // namespace
}  // namespace machine
