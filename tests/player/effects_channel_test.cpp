// Panning, sample offset and note delay in played songs, and the volume column's pan, vibrato
// and tone portamento commands.
#include <gtest/gtest.h>

#include "tests/player/effects_fixture.h"

namespace player::play_testing {
namespace {

using V = std::vector<int>;

class EffectsChannel : public EffectsFixture {
 protected:
  std::vector<int> PanTrace(unsigned ticks) {
    return Trace(ticks, [this] { return int{Channel(0).PanTarget}; });
  }
};

TEST_F(EffectsChannel, PanningAndItsSlideWithinTheRange) {
  TestSong song;
  song.patterns[0]
      .At(0, 0, Cell(0x40, 0, kCmdSetPanning, 0xF8))
      .At(1, 0, Command(kCmdPanningSlide, 0x20))
      .At(2, 0, Command(kCmdPanningSlide, 0x05))
      .At(3, 0, Command(kCmdPanningSlide, 0x00))  // memory
      .At(4, 0, Command(kCmdSetPanning, 0x00));
  Start(song);
  EXPECT_EQ(PanTrace(6), V(6, 248));
  EXPECT_EQ(Voice(0).pan, 15);
  EXPECT_EQ(PanTrace(6), (V{248, 250, 252, 254, 255, 255}));
  EXPECT_EQ(PanTrace(6), (V{255, 250, 245, 240, 235, 230}));
  EXPECT_EQ(PanTrace(6), (V{230, 225, 220, 215, 210, 205}));
  EXPECT_EQ(PanTrace(1), V{0});
  EXPECT_EQ(Voice(0).pan, 0);
}

TEST_F(EffectsChannel, PanCommandsSwitchedOffDoNothing) {
  TestSong song;
  song.format = ModuleFormat::kXm;
  song.patterns[0]
      .At(0, 0, Cell(0x40, 0, kCmdSetPanning, 0xF8, 0xB2))
      .At(1, 0, Cell(kNoNote, kNoInstrument, kCmdPanningSlide, 0x20, 0xC3));
  Install(song);
  player.SetPanCommands(0);
  player.StartPlayback(48, 36, true);
  const int start = Channel(0).PanTarget;
  for (int t = 0; t < 17; ++t) StepTick();
  EXPECT_EQ(Channel(0).PanTarget, start);
}

// The offset counts sample positions from the start; one at or past the end plays from the
// start (MOD, S3M) or stops the note (XM). Without a note in the cell nothing moves.
TEST_F(EffectsChannel, SampleOffsetUnderBothRules) {
  struct Case {
    ModuleFormat format;
    std::uint8_t parameter;
    std::uint32_t offset;
    bool stopped;
  };
  const Case cases[] = {
      {ModuleFormat::kS3m, 0x02, 0x200, false}, {ModuleFormat::kS3m, 0x04, 0, false},
      {ModuleFormat::kMod, 0x04, 0, false},     {ModuleFormat::kXm, 0x02, 0x200, false},
      {ModuleFormat::kXm, 0x04, 0, true},
  };
  for (const Case& c : cases) {
    TestSong song;
    song.format = c.format;
    song.samples[0].cardAddress = 0x10000;
    song.samples[0].sampleEnd = 1000;
    song.patterns[0].At(0, 0, Cell(0x40, 0, kCmdSampleOffset, c.parameter));
    Start(song);
    StepTick();
    EXPECT_EQ(Channel(0).VoiceOffset, c.offset);
    StepInterrupts(5);
    const auto v = Voice(0);
    const char* name = c.format == ModuleFormat::kXm ? "XM" : "MOD/S3M";
    if (c.stopped) {
      EXPECT_EQ(v.control & 0x03, 0x03) << name << " " << int{c.parameter};
    } else {
      EXPECT_EQ(v.control & 0x03, 0) << name << " " << int{c.parameter};
      EXPECT_GE(v.current >> 9, 0x10000u + c.offset) << name << " " << int{c.parameter};
      EXPECT_LT(v.current >> 9, 0x10000u + c.offset + 0x10) << name << " " << int{c.parameter};
    }
    player.StopPlayback();
  }
}

// A 16-bit sample's offset counts 16-bit positions: 1000 bytes hold 500 of them.
TEST_F(EffectsChannel, SampleOffsetOfSixteenBitData) {
  struct Case {
    ModuleFormat format;
    std::uint8_t parameter;
    std::uint32_t offset;
    bool stopped;
  };
  const Case cases[] = {
      {ModuleFormat::kS3m, 0x01, 0x100, false},
      {ModuleFormat::kS3m, 0x02, 0, false},
      {ModuleFormat::kXm, 0x02, 0, true},
  };
  for (const Case& c : cases) {
    TestSong song;
    song.format = c.format;
    song.samples[0].cardAddress = 0x40000;  // bank 1: 16-bit address 0x40000 + 0 / 2
    song.samples[0].sampleEnd = 1000;
    song.samples[0].bits = 1;
    song.patterns[0].At(0, 0, Cell(0x40, 0, kCmdSampleOffset, c.parameter));
    Start(song);
    StepTick();
    EXPECT_EQ(Channel(0).VoiceOffset, c.offset) << int{c.parameter};
    EXPECT_EQ(Channel(0).EndAddress, 0x40000u + 500u);
    EXPECT_EQ(Channel(0).VoiceAction, c.stopped ? kVoiceStop : kVoiceStart) << int{c.parameter};
    StepInterrupts(5);
    if (!c.stopped) {
      EXPECT_LT(Voice(0).current >> 9, 0x40000u + 500u) << int{c.parameter};
    }
    player.StopPlayback();
  }
}

TEST_F(EffectsChannel, SampleOffsetNeedsANoteAndRemembersItsParameter) {
  TestSong song;
  song.samples[0].sampleEnd = 4000;
  song.patterns[0]
      .At(0, 0, Cell(0x40, 0, kCmdSampleOffset, 0x03))
      .At(1, 0, Command(kCmdSampleOffset, 0x05))  // no note: no offset
      .At(2, 0, Cell(0x40, 0, kCmdSampleOffset, 0x00));
  Start(song);
  StepTick();
  EXPECT_EQ(Channel(0).VoiceOffset, 0x300);
  for (int t = 0; t < 6; ++t) {
    StepTick();
    EXPECT_EQ(Channel(0).VoiceOffset, 0) << t;
  }
  for (int t = 0; t < 6; ++t) StepTick();
  EXPECT_EQ(Channel(0).VoiceOffset, 0x500);
}

// The delayed note starts on effect tick n; until then tick 0 undid the volume the
// instrument number set, unless bit 7 (the MOD loader's) keeps it.
TEST_F(EffectsChannel, NoteDelay) {
  struct Case {
    std::uint8_t parameter;
    std::uint8_t volumeColumn;
    int startTick;
    V volumes;
  };
  const Case cases[] = {
      {0x02, kNoVolume, 2, {16, 16, 40, 40}},
      {0x82, kNoVolume, 2, {40, 40, 40, 40}},
      {0x03, 0x30, 3, {16, 16, 16, 48}},
      {0x00, kNoVolume, 1, {16, 40, 40, 40}},
  };
  for (const Case& c : cases) {
    TestSong song;
    song.samples[0].volume = 40;
    song.patterns[0].At(0, 0, Note(0x40, 0, 16)).At(1, 0, Cell(0x47, 0, kCmdNoteDelay, c.parameter, c.volumeColumn));
    Start(song);
    for (int t = 0; t < 6; ++t) Tick();
    V starts;
    V volumes;
    for (int t = 0; t < 6; ++t) {
      StepTick();
      if (Channel(0).VoiceAction == kVoiceStart) starts.push_back(t);
      if (t < 4) volumes.push_back(Channel(0).ChannelVolume);
      StepInterrupts(5);
    }
    EXPECT_EQ(starts, V{c.startTick}) << int{c.parameter};
    EXPECT_EQ(volumes, c.volumes) << int{c.parameter};
    EXPECT_EQ(Channel(0).Period, ExpectedPeriod(7, 4));
    EXPECT_EQ(Voice(0).frequency, ExpectedFrequency(7, 4));
    EXPECT_EQ(Channel(0).VibratoPos, 0x80);
    player.StopPlayback();
  }
}

// Volume column (XM): set panning n x 17 and slides by n on effect ticks; vibrato speed and
// depth; tone portamento at 64n per tick.
TEST_F(EffectsChannel, VolumeColumnPanVibratoAndPortamento) {
  TestSong song;
  song.format = ModuleFormat::kXm;
  song.patterns[0]
      .At(0, 0, Note(0x40, 0, 0xB4))
      .At(1, 0, Volume(0xD2))
      .At(2, 0, Volume(0xC3))
      .At(3, 0, Volume(0x94))
      .At(4, 0, Volume(0xA8))
      .At(5, 0, Note(0x42, kNoInstrument, 0xE1));
  Start(song);
  EXPECT_EQ(PanTrace(6), V(6, 68));
  EXPECT_EQ(PanTrace(6), (V{68, 70, 72, 74, 76, 78}));
  EXPECT_EQ(PanTrace(6), (V{78, 75, 72, 69, 66, 63}));
  EXPECT_EQ(Voice(0).pan, 63 >> 4);
  PanTrace(6);
  EXPECT_EQ(Channel(0).VibratoSpeed, 16);
  // Depth 8 at speed 16: the linear pitch is 8 x sine >> 5 lower at positions 16, 32, ...
  const V vibrato = Trace(6, [this] { return int{Channel(0).VibratoOn}; });
  EXPECT_EQ(vibrato, V(6, 2));
  EXPECT_EQ(Channel(0).VibratoPos, 80);
  EXPECT_EQ(Channel(0).FinePitch, 0);  // the stored pitch does not move
  EXPECT_LT(Channel(0).VibratoFrequency, Channel(0).Frequency);
  const V pitch = Trace(4, [this] {
    const ChannelState& c = Channel(0);
    return (c.Octave * 12 + c.Semitone) * 64 + c.FinePitch;
  });
  EXPECT_EQ(pitch, (V{3072, 3136, 3200, 3200}));
}

}  // namespace
}  // namespace player::play_testing
