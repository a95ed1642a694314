// The tick interrupt on both time bases: installation and removal, interrupt and tick
// rates, the BIOS chain in PIT mode, pause, and the card staying untouched without a card.
#include <gtest/gtest.h>

#include <set>

#include "machine/bios.h"
#include "tests/player/play_fixture.h"

namespace player::play_testing {
namespace {

using PlayTiming = PlayFixture;
using PlayTimingNoCard = PlayFixtureNoCard;

TEST_F(PlayTiming, CardTimerDrivesTheHandlerAt1250Hz) {
  Install(TestSong{});
  const machine::FarPointer before = m.Processor().GetVector(0x73);
  player.StartPlayback(255, 36, true);
  EXPECT_EQ(player.Gus().UseCardTimer, 1);
  EXPECT_EQ(State().InterruptRate, 1250);
  EXPECT_EQ(m.Processor().GetVector(0x73), player.Play().TickHandlerPointer());  // IRQ 11
  EXPECT_EQ(m.Pic().SlaveMask() & 0x08, 0);                                      // line 11 unmasked

  m.Time().AdvanceTo(m.Now() + 10 * machine::kSecond);
  EXPECT_NEAR(player.GetInterruptCount(), 12'500u, 2u);
  EXPECT_EQ(player.GetPlaySeconds(), 10);

  player.StopPlayback();
  EXPECT_EQ(m.Processor().GetVector(0x73), before);
  EXPECT_EQ(m.Pic().SlaveMask() & 0x08, 0x08);
  // Counted only after the stop, so a card timer still running would add about 1,250 in the next
  // simulated second.
  const std::uint64_t raised = m.Card()->IrqsRaised();
  m.Time().AdvanceTo(m.Now() + machine::kSecond);
  EXPECT_EQ(m.Card()->IrqsRaised(), raised);  // timer interrupts off
}

TEST_F(PlayTiming, CardTimerWithoutIrqFallsBackToThePit) {
  // The IRQ is cleared before the start, because the start picks the time base. Asking for the
  // card timer with true is then not enough, and the rate becomes 1000 Hz: 1,193,182 / 1193 is
  // about 1000.15.
  player.SetGusIrq(0);
  Install(TestSong{});
  player.StartPlayback(255, 36, true);
  EXPECT_EQ(player.Gus().UseCardTimer, 0);
  EXPECT_EQ(State().InterruptRate, 1000);
  EXPECT_EQ(m.Pit().Divisor(), 1193u);
  EXPECT_EQ(m.Processor().GetVector(0x08), player.Play().TickHandlerPointer());
}

TEST_F(PlayTimingNoCard, PitModePassesEvery55thInterruptToTheBios) {
  Install(TestSong{});
  const machine::FarPointer bios = m.Processor().GetVector(0x08);
  player.StartPlayback(255, 36, true);  // no card: the PIT whatever was asked
  EXPECT_EQ(player.Gus().UseCardTimer, 0);
  EXPECT_EQ(m.Pit().Divisor(), 1193u);
  const std::uint32_t ticks = m.BiosServices().TickCount();

  // 1000 Hz / 55 is about 18.2 per second, the rate the BIOS clock expects. The 54 interrupts here
  // must pass nothing on, and the next one makes the first BIOS tick.
  StepInterrupts(54);
  EXPECT_EQ(m.BiosServices().TickCount(), ticks);
  StepInterrupt();
  EXPECT_EQ(m.BiosServices().TickCount(), ticks + 1);
  // 55 + 164 = 219 interrupts so far, one short of 4 x 55, so only three have been passed on.
  StepInterrupts(55 * 3 - 1);
  EXPECT_EQ(m.BiosServices().TickCount(), ticks + 3);
  StepInterrupt();
  EXPECT_EQ(m.BiosServices().TickCount(), ticks + 4);
  EXPECT_EQ(player.GetInterruptCount(), 55u * 4);

  player.StopPlayback();
  EXPECT_EQ(m.Processor().GetVector(0x08), bios);
  // 65536 is the divisor the BIOS runs the timer with. Leaving 1193 would make its clock run about
  // 55 times too fast.
  EXPECT_EQ(m.Pit().Divisor(), 65536u);
}

// Tempo 125 at 1000 Hz adds 0CCCCCCCh per interrupt: the first carry is on the 21st
// interrupt, then one every 20 (50 per second; the increment is rounded down, so the 50th
// carry needs the 1001st interrupt).
TEST_F(PlayTimingNoCard, TicksFollowThePhaseCarry) {
  Install(TestSong{});
  player.StartPlayback(255, 36, false);
  EXPECT_EQ(State().TickIncrement, 0x0CCCCCCCu);
  std::vector<unsigned> tickAt;
  for (unsigned i = 1; i <= 1001; ++i) {
    if (StepIsTick()) tickAt.push_back(i);
  }
  // Twenty increments fall 16 short of 2^32, which is why the first carry waits for interrupt 21.
  // The shortfall grows to 800 after 1000 interrupts, still less than one increment, so each later
  // carry is just one interrupt late as well.
  ASSERT_EQ(tickAt.size(), 50u);
  EXPECT_EQ(tickAt.front(), 21u);
  EXPECT_EQ(tickAt[1], 41u);
  EXPECT_EQ(tickAt.back(), 1001u);
}

TEST_F(PlayTimingNoCard, Tempo82IsOneTickPerSecondFasterUnderTheModRule) {
  for (ModuleFormat format : {ModuleFormat::kS3m, ModuleFormat::kMod}) {
    TestSong song;
    song.format = format;
    song.tempo = 82;
    Install(song);
    player.StartPlayback(255, 36, false);
    unsigned ticks = 0;
    // 2 x 82 / 5 is 32.8 ticks per second, which the S3M rule takes as 32 and the MOD rule as 33.
    // Both increments are rounded down, so the last carry of the second comes on interrupt 1001.
    for (unsigned i = 0; i < 1001; ++i) ticks += StepIsTick() ? 1 : 0;  // one second and the rounding
    EXPECT_EQ(ticks, format == ModuleFormat::kS3m ? 32u : 33u);
    player.StopPlayback();
  }
}

TEST_F(PlayTimingNoCard, FirstRowOnTheSixthTickAtSpeed6) {
  TestSong song;
  song.patterns[0].At(0, 0, Note(0x40, 0));
  Install(song);
  player.StartPlayback(255, 36, false);
  EXPECT_EQ(player.GetOrder(), 0);
  for (int tick = 1; tick <= 5; ++tick) {
    StepTick();
    EXPECT_EQ(State().RowCounter, 0) << "tick " << tick;
    EXPECT_EQ(Channel(0).Triggered, 0) << "tick " << tick;
  }
  StepTick();
  // RowCounter counts the rows begun, while GetRow gives the index of the row playing, so the
  // first row reads 1 here and 0 there.
  EXPECT_EQ(State().RowCounter, 1);
  EXPECT_EQ(Channel(0).Triggered, 1);
  EXPECT_EQ(player.GetRow(), 0);
}

TEST_F(PlayTimingNoCard, PauseFreezesCountersMetersAndPhase) {
  TestSong song;
  song.patterns[0].At(0, 0, Note(0x40, 0, 40));
  Install(song);
  player.StartPlayback(255, 36, false);
  for (int i = 0; i < 6; ++i) StepTick();
  // The note's level appears only on the fifth interrupt after the row tick, when its voice is
  // programmed.
  StepInterrupts(5);
  ASSERT_EQ(player.GetChannelLevel(0), 40);

  EXPECT_EQ(player.TogglePause(), 1);
  // A copy, not a reference: the comparisons below need the values as they were at the pause.
  const PlaybackState frozen = State();
  const std::uint32_t biosTicks = m.BiosServices().TickCount();
  // 200 is 3 x 55 + 35, so at least three interrupts reach the BIOS wherever its count stood at
  // the pause.
  StepInterrupts(200);
  EXPECT_EQ(State().InterruptCount, frozen.InterruptCount);
  EXPECT_EQ(State().TickPhase, frozen.TickPhase);
  EXPECT_EQ(State().TickCountdown, frozen.TickCountdown);
  EXPECT_EQ(player.GetChannelLevel(0), 40);
  EXPECT_GE(m.BiosServices().TickCount(), biosTicks + 3);  // still passed on while paused

  EXPECT_EQ(player.TogglePause(), 0);
  // Enough interrupts for the meter to fall at least one step, which shows that it runs again
  // along with the counter.
  StepInterrupts(16);
  EXPECT_EQ(State().InterruptCount, frozen.InterruptCount + 16);
  EXPECT_LT(player.GetChannelLevel(0), 40);
}

TEST_F(PlayTiming, PauseTurnsTheLineOutputOff) {
  Install(TestSong{});
  player.StartPlayback(255, 36, true);
  player.TogglePause();
  // Bit 1 set switches the line output off. It is the only one of the low four bits that differs
  // between 0Bh and 09h, so a pause must leave the others alone.
  EXPECT_EQ(m.Card()->MixControl() & 0x0F, 0x0B);  // 0Ah with line input off
  player.TogglePause();
  EXPECT_EQ(m.Card()->MixControl() & 0x0F, 0x09);
}

TEST_F(PlayTimingNoCard, StopPlaybackTwiceDoesNothingTheSecondTime) {
  Install(TestSong{});
  player.StopPlayback();  // not started: nothing
  player.StartPlayback(255, 36, false);
  StepInterrupts(30);
  player.StopPlayback();
  EXPECT_FALSE(player.Playing());
  EXPECT_EQ(player.GetInterruptCount(), 0u);
  // Taken after the first stop; an equal count later proves that the second stop neither reads nor
  // writes a port.
  const std::uint64_t accesses = m.Ports().AccessCount();
  player.StopPlayback();
  EXPECT_EQ(m.Ports().AccessCount(), accesses);
  player.FreeModule();  // stops first (nothing to stop) and frees nothing held
}

// A second start stops the first, so the handler never saves itself as the previous one.
TEST_F(PlayTimingNoCard, StartingTwiceKeepsTheBiosVector) {
  Install(TestSong{});
  const machine::FarPointer bios = m.Processor().GetVector(0x08);
  player.StartPlayback(255, 36, false);
  player.StartPlayback(255, 36, false);
  // A single stop has to undo both starts.
  player.StopPlayback();
  EXPECT_EQ(m.Processor().GetVector(0x08), bios);
}

TEST_F(PlayTimingNoCard, APlayerGoneWhilePlayingGivesItsVectorBack) {
  const machine::FarPointer bios = m.Processor().GetVector(0x08);
  {
    Player second(m);
    second.CurrentSong() = player.CurrentSong();
    // There is no StopPlayback on purpose: the end of this scope destroys the player, and its
    // destructor must unhook the interrupt. Otherwise vector 08h would still lead to a handler
    // whose object is gone.
    second.StartPlayback(255, 36, false);
    EXPECT_NE(m.Processor().GetVector(0x08), bios);
  }
  EXPECT_EQ(m.Processor().GetVector(0x08), bios);
  EXPECT_EQ(m.Pit().Divisor(), 65536u);
}

// Catches every access to the ports below 200h other than the 8259s' and the 8254's.
class LowPortSpy : public machine::PortDevice {
 public:
  std::uint8_t InByte(std::uint16_t port) override {
    touched.insert(port);
    return 0xFF;
  }
  void OutByte(std::uint16_t port, std::uint8_t) override {
    // A write goes into both sets, so touched holds reads and writes alike, and written can name a
    // stray write on its own.
    written.insert(port);
    touched.insert(port);
  }
  std::set<std::uint16_t> written, touched;
};

TEST_F(PlayTimingNoCard, WithoutACardTheClockRunsAndNoLowPortIsWritten) {
  TestSong song;
  song.orders = {0, 0};
  song.patterns[0].At(0, 0, Note(0x40, 0)).At(0, 1, Note(0x50, 0));
  Install(song);
  LowPortSpy spy;
  for (std::uint16_t port = 0; port < 0x200; ++port) {
    const bool pic = port == 0x20 || port == 0x21 || port == 0xA0 || port == 0xA1;
    const bool pit = port >= 0x40 && port <= 0x43;
    // Mapped before the start so that the start's own accesses are caught too. The 8259 and 8254
    // ports stay with their devices, since the PIT clock needs them to run.
    if (!pic && !pit) m.Ports().Map(port, port, &spy);
  }
  player.StartPlayback(255, 36, true);
  player.SetPanSeparation(20);
  player.SetChannelPan(1, 200);
  player.TogglePause();
  // The second toggle resumes playback; left paused, the interrupt and row counts checked below
  // would stand still.
  player.TogglePause();
  player.SetPosition(1);
  player.StopVoice(0);
  player.PlaySample(0, 0, 0, 0, 4);
  m.Time().AdvanceTo(m.Now() + 3 * machine::kSecond);
  EXPECT_GT(player.GetInterruptCount(), 2900u);
  EXPECT_GT(State().RowCounter, 0);
  player.StopPlayback();
  // The message is evaluated only when the check fails, so begin() is not dereferenced on an empty
  // set.
  EXPECT_TRUE(spy.written.empty()) << "first port written: " << std::hex << *spy.written.begin();
  EXPECT_TRUE(spy.touched.empty());
}

}  // namespace
}  // namespace player::play_testing
