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
  m->Keyboard().PressKey(0x1E);  // A
  m->Keyboard().ReleaseKey(0x1E);
  m->Keyboard().PressKey(0x01);  // Escape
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

// The codes a handler of our own reads from port 60h, with their times.
struct Seen {
  std::uint8_t code;
  Nanoseconds when;
  bool operator==(const Seen&) const = default;
};

void Collect(Machine& m, std::vector<Seen>& seen) {
  m.Processor().SetVector(0x09, m.Processor().RegisterHandler("test keyboard", [&m, &seen] {
    seen.push_back({m.InByte(0x60), m.Now()});
    m.OutByte(0x20, 0x20);
  }));
}

std::vector<std::uint8_t> Codes(const std::vector<Seen>& seen) {
  std::vector<std::uint8_t> codes;
  for (const Seen& s : seen) codes.push_back(s.code);
  return codes;
}

TEST(Keyboard, AHeldKeyRepeatsAfterHalfASecondThenTenTimesASecond) {
  auto m = MakeMachine();
  std::vector<Seen> seen;
  Collect(*m, seen);
  m->Keyboard().ScheduleCode(100 * kMillisecond, 0x1E);  // A down
  m->Keyboard().ScheduleCode(900 * kMillisecond, 0x9E);  // A up
  m->Time().AdvanceTo(2 * kSecond);
  // The press at 0.1 s; repeats from 0.6 s every 91.7 ms (10.9 a second) until the release.
  ASSERT_EQ(Codes(seen), (std::vector<std::uint8_t>{0x1E, 0x1E, 0x1E, 0x1E, 0x1E, 0x9E}));
  const Nanoseconds read = kMicrosecond;  // the handler's read of port 60h
  EXPECT_EQ(seen[1].when, 100 * kMillisecond + KeyboardController::kTypematicDelay + read);
  for (std::size_t i = 2; i < 5; ++i) {
    EXPECT_EQ(seen[i].when - seen[i - 1].when, KeyboardController::kTypematicInterval) << i;
  }
  EXPECT_EQ(seen[5].when, 900 * kMillisecond + read);
}

TEST(Keyboard, OnlyTheLastKeyPressedRepeats) {
  struct Case {
    const char* what;
    std::vector<std::uint8_t> sent;     // at 0 ms, 1 ms, 2 ms, ...
    std::vector<std::uint8_t> repeats;  // what follows half a second after the last
  };
  const Case cases[] = {
      {"a second key takes over", {0x1E, 0x30}, {0x30}},
      {"releasing the other key leaves the repeat", {0x1E, 0x30, 0x9E}, {0x30}},
      {"releasing the repeating key ends it", {0x1E, 0x30, 0xB0}, {}},
      {"an extended key repeats with its prefix", {0xE0, 0x48}, {0xE0, 0x48}},
      {"the keypad key of the same code is another key", {0xE0, 0x48, 0xC8}, {0xE0, 0x48}},
  };
  for (const Case& c : cases) {
    auto m = MakeMachine();
    std::vector<Seen> seen;
    Collect(*m, seen);
    for (std::size_t i = 0; i < c.sent.size(); ++i) {
      m->Keyboard().ScheduleCode(static_cast<Nanoseconds>(i) * kMillisecond, c.sent[i]);
    }
    const Nanoseconds last = static_cast<Nanoseconds>(c.sent.size() - 1) * kMillisecond;
    m->Time().AdvanceTo(last + KeyboardController::kTypematicDelay + 10 * kMillisecond);
    const std::vector<std::uint8_t> codes = Codes(seen);
    ASSERT_GE(codes.size(), c.sent.size()) << c.what;
    EXPECT_EQ(std::vector<std::uint8_t>(codes.begin() + static_cast<std::ptrdiff_t>(c.sent.size()), codes.end()),
              c.repeats)
        << c.what;
  }
}

TEST(Keyboard, AKeyHeldBeforeAHandlerIsInstalledIsSeenByIt) {
  // Escape goes down while the BIOS handler has the keyboard; a program's own handler, put in
  // later, still learns of it from the repeats.
  auto m = MakeMachine();
  m->Keyboard().PressKey(0x01);
  m->ChargeNanoseconds(200 * kMillisecond);
  EXPECT_EQ(Buffer(*m), (std::vector<std::uint8_t>{0x01}));
  std::vector<Seen> seen;
  Collect(*m, seen);
  m->ChargeNanoseconds(350 * kMillisecond);  // the first repeat, at 500 ms
  EXPECT_EQ(Codes(seen), (std::vector<std::uint8_t>{0x01}));
}

TEST(Keyboard, RepeatsDoNotPileUpWhileNobodyReads) {
  auto m = MakeMachine();
  m->Processor().DisableInterrupts();
  m->Keyboard().PressKey(0x1E);
  m->ChargeNanoseconds(10 * kSecond);
  EXPECT_LE(m->Keyboard().QueuedCodes(), KeyboardController::kKeyboardBufferCodes);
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
