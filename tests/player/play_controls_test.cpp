// The query and control operations of the playback core.
#include <gtest/gtest.h>

#include "player/play/tick_timing.h"
#include "tests/player/play_fixture.h"

namespace player::play_testing {
namespace {

using PlayControls = PlayFixture;

TEST_F(PlayControls, SetPositionFFFFRestartsThePositionBeingPlayed) {
  TestSong song;
  song.speed = 1;
  song.orders = {0, 1, 2};
  song.patterns.assign(3, TestPattern{});
  song.patterns[1].At(0, 0, Note(0x40, 0, 40));
  Install(song);
  player.StartPlayback(255, 36, true);
  for (int t = 0; t < 64 + 10; ++t) StepTick();  // order 1, row 9
  StepInterrupts(5);
  ASSERT_EQ(player.GetOrder(), 1);
  ASSERT_EQ(player.GetRow(), 9);
  ASSERT_GT(player.GetChannelLevel(0), 0);

  player.SetPosition(0xFFFF);
  EXPECT_EQ(State().NextOrder, 2);
  EXPECT_EQ(player.GetRow(), 0);
  EXPECT_EQ(player.GetChannelLevel(0), 0);
  EXPECT_EQ(Channel(0).Instrument, kNoInstrument);
  EXPECT_EQ(Voice(0).control & 0x03, 0x03);  // stopped
  StepTick();
  EXPECT_EQ(State().CurrentOrder, 1);
  EXPECT_EQ(player.GetRow(), 0);
  EXPECT_EQ(Channel(0).Triggered, 1);  // the position's first row plays again
}

TEST_F(PlayControls, SetPositionMovesToAnOrderAndIgnoresOnesPastTheList) {
  TestSong song;
  song.speed = 1;
  song.orders = {0, 1, 2};
  song.patterns.assign(3, TestPattern{});
  Install(song);
  player.StartPlayback(255, 36, true);
  for (int t = 0; t < 5; ++t) StepTick();
  player.SetPosition(2);
  EXPECT_EQ(player.GetOrder(), 2);
  EXPECT_EQ(player.GetOrderPattern(), 2);
  StepTick();
  EXPECT_EQ(State().CurrentOrder, 2);
  EXPECT_EQ(player.GetRow(), 0);
  player.SetPosition(3);
  EXPECT_EQ(player.GetOrder(), 2);
  EXPECT_EQ(player.GetRow(), 0);
}

TEST_F(PlayControls, VolumesAreLimitedTo64) {
  TestSong song;
  song.globalVolume = 48;
  Install(song);
  player.StartPlayback(255, 36, true);
  EXPECT_EQ(player.GetMasterVolume(), 64);
  EXPECT_EQ(player.GetGlobalVolume(), 48);
  player.SetMasterVolume(100);
  EXPECT_EQ(player.GetMasterVolume(), 64);
  player.SetMasterVolume(20);
  EXPECT_EQ(player.GetMasterVolume(), 20);
  player.SetGlobalVolume(65);
  EXPECT_EQ(player.GetGlobalVolume(), 64);
  player.ResetGlobalVolume();
  EXPECT_EQ(player.GetGlobalVolume(), 48);
}

TEST_F(PlayControls, SpeedTempoAndTheSongsOwn) {
  TestSong song;
  song.speed = 4;
  song.tempo = 150;
  Install(song);
  player.StartPlayback(255, 36, true);
  EXPECT_EQ(State().TickIncrement, 0x0C49BA5Eu);  // tempo 150 at 1250 Hz
  player.SetSpeed(0x0103);
  player.SetTempo(125);
  EXPECT_EQ(player.GetSpeed(), 3);
  EXPECT_EQ(State().TickCountdown, 3);
  EXPECT_EQ(player.GetTempo(), 125);
  EXPECT_EQ(State().TickIncrement, 0x0A3D70A3u);
  EXPECT_EQ(State().SongSpeed, 4);
  EXPECT_EQ(State().SongTempo, 150);
  player.RestoreSongTempo();
  EXPECT_EQ(player.GetSpeed(), 4);
  EXPECT_EQ(player.GetTempo(), 150);
  EXPECT_EQ(State().TickIncrement, 0x0C49BA5Eu);
}

TEST_F(PlayControls, AmigaLimitsClampNotePeriods) {
  TestSong song;
  song.patterns[0].At(0, 0, Note(0x10, 0)).At(0, 1, Note(0x90, 0));
  Install(song);
  player.SetAmigaLimits(1);
  player.StartPlayback(255, 36, true);
  for (int t = 0; t < 6; ++t) StepTick();
  EXPECT_EQ(Channel(0).Period, 3424u);  // C-1 limited to the ceiling
  EXPECT_EQ(Channel(1).Period, 453u);   // C-9 limited to the floor
  EXPECT_EQ(Channel(0).NoteOctave, 3);  // the note fields follow the limited period: C-3
  player.SetAmigaLimits(0);
  EXPECT_EQ(player.CurrentSong().PeriodCeiling, 27392u);
  EXPECT_EQ(player.CurrentSong().PeriodFloor, 4u);
}

TEST_F(PlayControls, SongFacts) {
  TestSong song;
  song.orders = {1, 0, 1};
  song.patterns.assign(2, TestPattern{});
  song.patterns[1].rows = 32;
  Install(song);
  player.CurrentSong().CardBankUsage = {0x40000, 0x100, 0, 0};
  EXPECT_EQ(player.GetOrderCount(), 3);
  EXPECT_EQ(player.GetPatternRows(0), 32);
  EXPECT_EQ(player.GetPatternRows(1), 64);
  EXPECT_EQ(player.GetPatternRows(3), 0);
  EXPECT_EQ(player.GetCardMemoryUsed(), 0x40100u);
  EXPECT_EQ(player.GetUsedChannels(), 4);
  EXPECT_EQ(player.GetModuleFormat(), 2);
}

TEST_F(PlayControls, PlaySampleOutsideTheSong) {
  TestSong song;
  song.samples[0] = TestSample{.cardAddress = 0x3000, .sampleEnd = 800, .loopStart = 80, .loopType = 1, .volume = 32};
  Install(song);
  player.StartPlayback(48, 36, true);
  player.PlaySample(20, 0, 0, 0, 4);
  const auto v = Voice(20);
  EXPECT_EQ(v.frequency, 194);
  EXPECT_EQ(v.volume, VolumeCurve()[128]);
  EXPECT_EQ(v.start >> 9, 0x3000u + 80u);
  EXPECT_EQ(v.end >> 9, 0x3000u + 800u);
  EXPECT_EQ(v.control & 0x0B, 0x08);  // running, looping
  player.StopVoice(20);
  EXPECT_EQ(Voice(20).control & 0x03, 0x03);

  player.PlaySample(21, 0, 1, 0, 4);  // no such sample: nothing
  EXPECT_EQ(Voice(21).control & 0x03, 0x03);
}

}  // namespace
}  // namespace player::play_testing
