// Volume effects in played songs: the shared parameter memory, slides on the first tick only
// for the songs that ask for it, fine slides and set volume at their limits, tremolo around
// the base volume, tremor, note cut, retrigger across rows, the global volume, and the
// volume column's commands before the cell's command.
#include <gtest/gtest.h>

#include "tests/player/effects_fixture.h"

namespace player::play_testing {
namespace {

using V = std::vector<int>;

class EffectsVolume : public EffectsFixture {};

// One memory per channel: a volume slide of 0 after a portamento up of 0Fh slides down by 15.
TEST_F(EffectsVolume, MemoryIsSharedByAllCommands) {
  TestSong song;
  song.patterns[0].At(0, 0, Cell(0x40, 0, kCmdPortamentoUp, 0x0F)).At(1, 0, Command(kCmdVolumeSlide, 0x00));
  Start(song);
  EXPECT_EQ(VolumeTrace(6), V(6, 64));
  EXPECT_EQ(VolumeTrace(6), (V{64, 49, 34, 19, 4, 0}));
  EXPECT_EQ(Channel(0).Info, 0x0F);
}

TEST_F(EffectsVolume, OnlyFastSlideSongsSlideOnTheFirstTick) {
  struct Case {
    ModuleFormat format;
    std::uint8_t fast;
    V trace;
  };
  const Case cases[] = {
      {ModuleFormat::kS3m, 1, {62, 60, 58, 56, 54, 52}},
      {ModuleFormat::kS3m, 0, {64, 62, 60, 58, 56, 54}},
      {ModuleFormat::kMod, 0, {64, 62, 60, 58, 56, 54}},
      {ModuleFormat::kXm, 0, {64, 62, 60, 58, 56, 54}},
  };
  for (const Case& c : cases) {
    TestSong song;
    song.format = c.format;
    song.patterns[0].At(0, 0, Cell(0x40, 0, kCmdVolumeSlide, 0x02));
    Install(song);
    player.CurrentSong().FastVolumeSlides = c.fast;
    player.StartPlayback(48, 36, true);
    for (int t = 1; t < 6; ++t) StepTick();
    EXPECT_EQ(VolumeTrace(6), c.trace) << static_cast<int>(c.format) << " fast " << int{c.fast};
    player.StopPlayback();
  }
}

// Slides up take x (y when x is 0 slides down); every result stays within 0..64.
TEST_F(EffectsVolume, SlidesAndSetVolumeStayWithinTheirRange) {
  TestSong song;
  song.patterns[0]
      .At(0, 0, Cell(0x40, 0, kCmdFineVolumeSlideUp, 0x08, 60))
      .At(1, 0, Command(kCmdFineVolumeSlideDown, 0x05))
      .At(2, 0, Command(kCmdFineVolumeSlideDown, 0x00))  // memory: 5 again
      .At(3, 0, Command(kCmdVolumeSlide, 0x40))
      .At(4, 0, Command(kCmdSetVolume, 0x50))
      .At(5, 0, Command(kCmdVolumeSlide, 0x0F));
  Start(song);
  EXPECT_EQ(VolumeTrace(6), V(6, 64));
  EXPECT_EQ(VolumeTrace(6), V(6, 59));
  EXPECT_EQ(VolumeTrace(6), V(6, 54));
  EXPECT_EQ(VolumeTrace(6), (V{54, 58, 62, 64, 64, 64}));
  EXPECT_EQ(VolumeTrace(6), V(6, 64));
  EXPECT_EQ(VolumeTrace(6), (V{64, 49, 34, 19, 4, 0}));
  EXPECT_EQ(Channel(0).BaseVolume, 0);
}

// Tremolo moves the heard volume around the base volume, which stays for the next row.
TEST_F(EffectsVolume, TremoloSwingsAroundTheBaseVolume) {
  TestSong song;
  song.patterns[0]
      .At(0, 0, Cell(0x40, 0, kCmdTremolo, 0x48, 32))  // speed 16, depth 8
      .At(1, 0, Command(kCmdTremolo, 0x00));           // 0 keeps speed and depth
  Start(song);
  // 32 + (256 sin(2 pi pos / 256) x 8) >> 6 at positions 16, 32, 48, 64, 80.
  EXPECT_EQ(VolumeTrace(6), (V{32, 44, 54, 61, 64, 61}));
  EXPECT_EQ(Channel(0).BaseVolume, 32);
  const V next = VolumeTrace(6);
  EXPECT_EQ(V(next.begin() + 1, next.end()), (V{54, 44, 32, 19, 9}));  // positions 96..160
  EXPECT_EQ(Channel(0).BaseVolume, 32);
}

// After a tremolo row the next row without tremolo is heard at the base volume at once.
TEST_F(EffectsVolume, TheRowAfterTremoloIsHeardAtTheBaseVolume) {
  TestSong song;
  song.patterns[0].At(0, 0, Cell(0x40, 0, kCmdTremolo, 0x48, 32));
  Start(song);
  EXPECT_EQ(VolumeTrace(6), (V{32, 44, 54, 61, 64, 61}));
  EXPECT_EQ(VolumeTrace(6), V(6, 32));
}

// Tremor 23h: two effect ticks at the tremor volume, three silent, counting on across rows.
TEST_F(EffectsVolume, TremorTwoOnThreeOff) {
  TestSong song;
  song.patterns[0].At(0, 0, Cell(0x40, 0, kCmdTremor, 0x23, 40)).At(1, 0, Command(kCmdTremor, 0x00));
  Start(song);
  EXPECT_EQ(VolumeTrace(6), (V{40, 40, 40, 0, 0, 0}));
  EXPECT_EQ(VolumeTrace(6), (V{0, 40, 40, 0, 0, 0}));
}

TEST_F(EffectsVolume, NoteCutSilencesFromItsTickAndZeroNeverCuts) {
  struct Case {
    std::uint8_t parameter;
    V trace;
  };
  const Case cases[] = {{0x03, {48, 48, 48, 0, 0, 0}}, {0x01, {48, 0, 0, 0, 0, 0}}, {0x00, V(6, 48)}};
  for (const Case& c : cases) {
    TestSong song;
    song.patterns[0].At(0, 0, Cell(0x40, 0, kCmdNoteCut, c.parameter, 48));
    Start(song);
    EXPECT_EQ(VolumeTrace(6), c.trace) << int{c.parameter};
    EXPECT_EQ(Channel(0).BaseVolume, 48);
    player.StopPlayback();
  }
}

// Retrigger 93h in two rows at speed 6: the sample restarts every third tick, counting on
// across the row boundary, one volume step up each time.
TEST_F(EffectsVolume, RetriggerCountsOnAcrossRows) {
  TestSong song;
  song.patterns[0].At(0, 0, Cell(0x40, 0, kCmdRetrigger, 0x93, 60)).At(1, 0, Command(kCmdRetrigger, 0x93));
  Start(song);
  std::vector<int> starts;
  std::vector<int> volumes;
  for (int t = 0; t < 18; ++t) {
    StepTick();
    if (Channel(0).VoiceAction == kVoiceStart) {
      starts.push_back(t);
      volumes.push_back(Channel(0).ChannelVolume);
    }
    StepInterrupts(5);
  }
  EXPECT_EQ(starts, (V{0, 3, 6, 9}));  // row 2 has no retrigger
  EXPECT_EQ(volumes, (V{60, 61, 62, 63}));
}

TEST_F(EffectsVolume, RetriggerVolumeChanges) {
  struct Case {
    std::uint8_t x;
    std::uint8_t start;
    int after;
  };
  const Case cases[] = {
      {0x0, 40, 40}, {0x1, 40, 39}, {0x5, 40, 24}, {0x5, 10, 0},  {0x6, 40, 26}, {0x7, 41, 20}, {0x8, 40, 40},
      {0x9, 40, 41}, {0xD, 40, 56}, {0xD, 60, 64}, {0xE, 41, 61}, {0xE, 50, 64}, {0xF, 30, 60}, {0xF, 40, 64},
  };
  for (const Case& c : cases) {
    TestSong song;
    song.patterns[0].At(0, 0, Cell(0x40, 0, kCmdRetrigger, static_cast<std::uint8_t>(c.x << 4 | 2), c.start));
    Start(song);
    const V v = VolumeTrace(3);
    EXPECT_EQ(v, (V{c.start, c.start, c.after})) << "x " << int{c.x} << " from " << int{c.start};
    EXPECT_EQ(Channel(0).BaseVolume, c.after);
    player.StopPlayback();
  }
}

TEST_F(EffectsVolume, GlobalVolumeSetAndSlide) {
  TestSong song;
  song.patterns[0]
      .At(0, 0, Cell(0x40, 0, kCmdSetGlobalVolume, 0x20))
      .At(1, 0, Command(kCmdGlobalVolumeSlide, 0x02))
      .At(2, 0, Command(kCmdGlobalVolumeSlide, 0x00))  // memory
      .At(3, 0, Command(kCmdGlobalVolumeSlide, 0x30))
      .At(4, 0, Command(kCmdSetGlobalVolume, 0x50));
  Start(song);
  const auto global = [this] { return int{State().CurrentGlobalVolume}; };
  EXPECT_EQ(Trace(6, global), V(6, 32));
  EXPECT_EQ(Channel(0).FinalVolume, 128);
  EXPECT_EQ(Trace(6, global), (V{32, 30, 28, 26, 24, 22}));
  EXPECT_EQ(Trace(6, global), (V{22, 20, 18, 16, 14, 12}));
  EXPECT_EQ(Trace(6, global), (V{12, 15, 18, 21, 24, 27}));
  EXPECT_EQ(Trace(6, global), V(6, 64));
}

// The volume column's commands run before the cell's command on the same tick: slides on
// the effect ticks, fine slides once on tick 0, and a slide value of 0 takes the memory.
TEST_F(EffectsVolume, VolumeColumnCommands) {
  TestSong song;
  song.format = ModuleFormat::kXm;
  song.patterns[0]
      .At(0, 0, Note(0x40, 0, 32))
      .At(1, 0, Volume(0x53))                                                       // slide down 3
      .At(2, 0, Volume(0x62))                                                       // slide up 2
      .At(3, 0, Cell(kNoNote, kNoInstrument, kCmdFineVolumeSlideDown, 0x04, 0x74))  // both: -8
      .At(4, 0, Volume(0x70))                                                       // fine down with the memory: 4
      .At(5, 0, Cell(kNoNote, kNoInstrument, kCmdSetVolume, 0x10, 0x85))            // the command comes last
      .At(6, 0, Volume(0x4F));                                                      // no meaning
  Start(song);
  EXPECT_EQ(VolumeTrace(6), V(6, 32));
  EXPECT_EQ(VolumeTrace(6), (V{32, 29, 26, 23, 20, 17}));
  EXPECT_EQ(VolumeTrace(6), (V{17, 19, 21, 23, 25, 27}));
  EXPECT_EQ(VolumeTrace(6), V(6, 19));
  EXPECT_EQ(VolumeTrace(6), V(6, 15));
  EXPECT_EQ(Channel(0).Info, 0x04);
  EXPECT_EQ(VolumeTrace(6), V(6, 16));
  EXPECT_EQ(VolumeTrace(6), V(6, 16));
}

// A volume-column slide of 0 takes the memory; it becomes the row's parameter only when the
// cell has no command of its own, whose parameter it would otherwise replace.
TEST_F(EffectsVolume, VolumeColumnMemoryLeavesTheCellsCommandAlone) {
  TestSong song;
  song.format = ModuleFormat::kXm;
  song.patterns[0]
      .At(0, 0, Cell(0x40, 0, kCmdFineVolumeSlideDown, 0x04))
      .At(1, 0, Volume(0x70))
      .At(2, 0, Cell(kNoNote, kNoInstrument, kCmdNoteCut, 0x03, 0x70));
  Start(song);
  EXPECT_EQ(VolumeTrace(6), V(6, 60));
  EXPECT_EQ(VolumeTrace(6), V(6, 56));
  EXPECT_EQ(Channel(0).Info, 0x04);
  EXPECT_EQ(VolumeTrace(6), (V{52, 52, 52, 0, 0, 0}));
  EXPECT_EQ(Channel(0).Info, 0x03);
}

}  // namespace
}  // namespace player::play_testing
