// Voice programming on the card: note to period and frequency, volume writes and ramps, the
// restart of a sounding voice, pans, 16-bit and loop modes, and the level meter.
#include <gtest/gtest.h>

#include <cmath>

#include "player/play/tables.h"
#include "tests/player/card_frequency.h"
#include "tests/player/play_fixture.h"

namespace player::play_testing {
namespace {

class PlayVoices : public PlayFixture {
 protected:
  // Plays up to the row tick of row `row` (speed 6) and then `interrupts` more interrupts.
  void ToRow(unsigned row, unsigned interrupts) {
    for (unsigned t = 0; t < 6 * (row + 1); ++t) StepTick();
    StepInterrupts(interrupts);
  }
};

TEST_F(PlayVoices, MiddleCOfAn8363HzSampleIsFrequency194) {
  TestSong song;
  song.samples[0].cardAddress = 0x1000;
  song.patterns[0].At(0, 0, Note(0x40, 0));
  Install(song);
  player.StartPlayback(48, 36, true);
  ToRow(0, 0);
  EXPECT_EQ(Channel(0).Period, 1712u);
  EXPECT_EQ(Channel(0).Frequency, 194);
  EXPECT_EQ(Channel(0).VoiceAction, kVoiceStart);

  StepInterrupts(5);
  const auto v = Voice(0);
  EXPECT_EQ(v.frequency, 194);
  EXPECT_EQ(v.control & 0x03, 0);  // running
  EXPECT_EQ(v.end >> 9, 0x1000u + 1000u);
  EXPECT_GE(v.current >> 9, 0x1000u);
  EXPECT_LT(v.current >> 9, 0x1010u);  // just started
  EXPECT_EQ(Channel(0).VoiceAction, kVoiceNone);
}

TEST_F(PlayVoices, NoteAndOctaveScaleTheBasePeriod) {
  struct Case {
    std::uint8_t note;
    std::uint16_t rate;
    std::uint32_t period;
  };
  const Case cases[] = {
      {0x40, 8363, 1712},   // C-4
      {0x41, 8363, 1616},   // C#4
      {0x50, 8363, 856},    // C-5: one octave up halves the period
      {0x4B, 8363, 907},    // B-4
      {0x40, 16726, 856},   // twice the rate: half the period
      {0x00, 8363, 27392},  // C-0 sits on the ceiling
  };
  for (const Case& c : cases) {
    TestSong song;
    song.samples[0].middleCRate = c.rate;
    song.patterns[0].At(0, 0, Note(c.note, 0));
    Install(song);
    player.StartPlayback(48, 36, true);
    ToRow(0, 0);
    EXPECT_EQ(Channel(0).Period, c.period) << std::hex << int{c.note} << " " << std::dec << c.rate;
    EXPECT_EQ(Channel(0).Frequency, CardFrequency(c.period));
    player.StopPlayback();
  }
}

// The chip ignores bit 0 of the frequency: the player writes the even value nearest to the
// period's rate. Truncating instead played these notes a step low (the value before in each
// comment, then the chip dropped its bit 0).
TEST_F(PlayVoices, TheFrequencyIsTheNearestStepTheChipPlays) {
  struct Case {
    unsigned channels;
    std::uint8_t note;
    std::uint16_t rate;
    std::uint32_t period;
    std::uint16_t frequency;
  };
  const Case cases[] = {
      {4, 0x23, 8363, 5760, 58},     // D#2: 57.73, was 57 (played as 56, 3 % flat)
      {4, 0x3B, 8363, 1814, 184},    // B-3: 183.31, was 183 (played as 182)
      {4, 0x40, 8363, 1712, 194},    // C-4: 194.23, as before
      {4, 0x01, 8363, 25856, 12},    // C#0: 12.86, the nearest step below
      {32, 0x23, 8363, 5760, 132},   // 131.91 at 32 voices, was 131 (played as 130)
      {32, 0x13, 22050, 4367, 174},  // D#1 of a 22,050 Hz sample: 173.99, was 173 (played as 172)
  };
  for (const Case& c : cases) {
    TestSong song;
    song.channels = c.channels;
    song.samples[0].middleCRate = c.rate;
    song.patterns[0].At(0, 0, Note(c.note, 0));
    Install(song);
    player.StartPlayback(48, 36, true);
    ToRow(0, 5);
    EXPECT_EQ(Channel(0).Period, c.period) << std::hex << int{c.note};
    EXPECT_EQ(Voice(0).frequency, c.frequency) << std::hex << int{c.note};
    player.StopPlayback();
  }
}

// Over the whole note range, for samples at 8,363 and 22,050 Hz and at 14 and 32 voices,
// the card steps within half a step (one unit) of the rate each note's period gives, except
// where that rate does not fit the 16-bit register at all.
TEST_F(PlayVoices, EveryNotePlaysWithinHalfAStepOfItsPeriodsRate) {
  for (const unsigned channels : {14u, 32u}) {
    for (const std::uint16_t rate : {8363, 22050}) {
      TestSong song;  // one row per octave, semitone s on channel s
      song.channels = channels;
      song.speed = 1;
      for (std::uint8_t octave = 0; octave < 10; ++octave) {
        for (std::uint8_t s = 0; s < 12; ++s) {
          song.patterns[0].At(octave, s, Note(static_cast<std::uint8_t>(octave << 4 | s), 0));
        }
      }
      song.samples[0].middleCRate = rate;
      Install(song);
      player.StartPlayback(48, 36, true);
      const double rateConstant = State().RateConstant;
      for (unsigned octave = 0; octave < 10; ++octave) {
        StepTick();
        StepInterrupts(5);
        for (unsigned s = 0; s < 12; ++s) {
          const double exact = rateConstant / Channel(s).Period;
          if (exact > 65535) continue;
          const auto frequency = Voice(static_cast<int>(s)).frequency;
          EXPECT_EQ(frequency & 1, 0);
          EXPECT_LE(std::fabs(frequency - exact), 1.0)
              << channels << " voices, " << rate << " Hz, octave " << octave << " semitone " << s;
        }
      }
      player.StopPlayback();
    }
  }
}

TEST_F(PlayVoices, VolumeWithinOneHighByteIsWrittenDirectlyOtherwiseRamped) {
  TestSong song;
  song.patterns[0].At(0, 0, Note(0x40, 0)).At(1, 0, Volume(63)).At(2, 0, Volume(0));
  Install(song);
  player.StartPlayback(48, 36, true);  // S = 64: the plain curve
  ToRow(0, 5);
  EXPECT_EQ(Channel(0).FinalVolume, 256);

  ToRow(0, 0);  // row 1: 64 to 63, final volume 252
  EXPECT_EQ(Channel(0).FinalVolume, 252);
  StepInterrupts(5);
  auto v = Voice(0);
  EXPECT_EQ(VolumeCurve()[252], 0xF790);
  EXPECT_EQ(v.volume, 0xF790);
  EXPECT_EQ(v.rampControl & 0x03, 0x03);  // no ramp

  ToRow(0, 5);  // row 2: 63 to 0 ramps down from F7h to the floor
  v = Voice(0);
  EXPECT_EQ(v.rampStart, 0x40);
  EXPECT_EQ(v.rampEnd, 0xF7);
  EXPECT_EQ(v.rampControl & 0x40, 0x40);
  EXPECT_EQ(player.GetChannelLevel(0), 0);
}

TEST_F(PlayVoices, ANewNoteOnASoundingVoiceRampsDownThenRestartsFromTheFloor) {
  TestSong song;
  song.samples[0] = TestSample{.cardAddress = 0x2000, .sampleEnd = 40000};
  song.patterns[0].At(0, 0, Note(0x40, 0)).At(1, 0, Note(0x47, 0));
  Install(song);
  player.StartPlayback(48, 36, true);
  ToRow(0, 5);
  ToRow(0, 3);  // row 1, three interrupts on: the voice still plays the first note
  EXPECT_EQ(Voice(0).frequency, 194);
  EXPECT_EQ(Voice(0).rampControl & 0x40, 0);

  StepInterrupt();  // 4th: ramp down over one interrupt period
  auto v = Voice(0);
  EXPECT_EQ(v.rampStart, 0x40);
  EXPECT_EQ(v.rampEnd, 0xF7);
  EXPECT_EQ(v.rampControl & 0x40, 0x40);
  EXPECT_GT(v.current >> 9, 0x2000u + 500u);  // a row (120 ms) into the sample

  StepInterrupt();  // 5th: restart at the new pitch, ramping up from the floor
  v = Voice(0);
  EXPECT_EQ(v.frequency, CardFrequency(Channel(0).Period));
  EXPECT_LT(v.current >> 9, 0x2000u + 100u);
  EXPECT_EQ(v.rampStart, 0x40);
  EXPECT_EQ(v.rampEnd, 0xF7);
  EXPECT_EQ(v.rampControl & 0x40, 0);
}

TEST_F(PlayVoices, StartPansFromTheChannelCodes) {
  TestSong song;
  song.pans = {0, 2, 1, 0x20 + 3};
  Install(song);
  player.StartPlayback(255, 36, true);
  struct Case {
    unsigned channel;
    std::uint16_t pan;
    std::uint8_t reg;
  };
  const Case cases[] = {
      {0, 92, 5},    // left: -36 + 128
      {1, 164, 10},  // right: +36 + 128
      {2, 128, 8},   // centre
      {3, 51, 3},    // absolute position 3 x 17
  };
  for (const Case& c : cases) {
    EXPECT_EQ(player.GetChannelPan(c.channel), c.pan) << c.channel;
    EXPECT_EQ(Voice(static_cast<int>(c.channel)).pan & 0x0F, c.reg) << c.channel;
  }
  player.SetPanSeparation(-64);  // swaps the sides
  EXPECT_EQ(player.GetChannelPan(0), 192);
  EXPECT_EQ(Voice(0).pan, 12);
  player.SetChannelPan(2, 255);
  EXPECT_EQ(Voice(2).pan, 15);
}

TEST_F(PlayVoices, MonoSongsKeepTheirPans) {
  TestSong song;
  song.stereo = 0;
  Install(song);
  player.StartPlayback(255, 36, true);
  player.SetPanSeparation(100);
  player.SetChannelPan(0, 255);
  EXPECT_EQ(player.GetChannelPan(0), 92);
  EXPECT_EQ(Voice(0).pan, 5);
}

TEST_F(PlayVoices, SixteenBitSamplesAndLoopModes) {
  TestSong song;
  song.samples = {
      TestSample{.cardAddress = 0x40100, .sampleEnd = 2000, .loopStart = 200, .loopType = 1, .bits = 1},
      TestSample{.cardAddress = 0x800, .sampleEnd = 500, .loopStart = 100, .loopType = 2},
      TestSample{.cardAddress = 0x800, .sampleEnd = 500, .loopStart = 100, .loopType = 3},  // as an XM may hold
  };
  song.patterns[0].At(0, 0, Note(0x40, 0)).At(0, 1, Note(0x40, 1)).At(0, 2, Note(0x40, 2));
  Install(song);
  player.StartPlayback(255, 36, true);
  ToRow(0, 0);
  EXPECT_EQ(Channel(0).StartAddress, 0x40000u + 0x80u);  // sample index within the bank
  EXPECT_EQ(Channel(0).EndAddress, 0x40000u + (0x100u + 2000u) / 2);
  EXPECT_EQ(Channel(0).LoopAddress, 0x40000u + (0x100u + 200u) / 2);
  StepInterrupts(5);
  EXPECT_EQ(Voice(0).control & 0x1C, 0x0C);  // 16-bit, forward loop
  EXPECT_EQ(Voice(1).control & 0x1C, 0x18);  // bidirectional loop also loops
  EXPECT_EQ(Voice(2).control & 0x3C, 0x18);  // type 3 plays as ping-pong, its IRQ left off
  EXPECT_EQ(Voice(1).start >> 9, 0x800u + 100u);
}

TEST_F(PlayVoices, ABadInstrumentSilencesTheChannel) {
  TestSong song;
  song.patterns[0].At(0, 0, Note(0x40, 5, 40));
  Install(song);
  player.StartPlayback(255, 36, true);
  ToRow(0, 5);
  EXPECT_EQ(Channel(0).StartAddress, 0u);
  EXPECT_EQ(player.GetChannelLevel(0), 0);
  EXPECT_EQ(Voice(0).volume, 0x4000 & 0xFFF0);  // the floor
}

TEST_F(PlayVoices, SmallPeriodsWrapTheFrequencyTo16Bits) {
  Install(TestSong{});
  EXPECT_EQ(player.Play().FrequencyOf(4), static_cast<std::uint16_t>(332528u / 4u));
  EXPECT_EQ(player.Play().FrequencyOf(4), 17596);
  EXPECT_EQ(player.Play().FrequencyOf(0), static_cast<std::uint16_t>(332528u));  // taken as 1
}

class PlayLevels : public PlayVoices {
 protected:
  // A 14-channel song with the cells given on channel 13.
  void Start(std::vector<std::pair<unsigned, PatternCell>> cells) {
    TestSong song;
    song.channels = 14;
    for (const auto& [row, cell] : cells) song.patterns[0].At(row, 13, cell);
    Install(song);
    player.StartPlayback(255, 36, true);
  }
};

TEST_F(PlayLevels, ANoteAtVolume40OnChannel13) {
  Start({{0, Note(0x40, 0, 40)}});
  ToRow(0, 0);
  std::vector<int> levels;
  for (int i = 1; i <= 32; ++i) {
    StepInterrupt();
    levels.push_back(player.GetChannelLevel(13));
  }
  for (int i = 1; i <= 32; ++i) {
    const int expected = i < 5 ? 0 : i < 16 ? 40 : i < 32 ? 39 : 38;
    EXPECT_EQ(levels[i - 1], expected) << "interrupt " << i;
  }
}

TEST_F(PlayLevels, ARepeatedNoteOfTheSameVolumeSetsTheLevelAgain) {
  Start({{0, Note(0x40, 0, 40)}, {1, Note(0x40, 0, 40)}});
  ToRow(0, 5);
  EXPECT_EQ(player.GetChannelLevel(13), 40);
  for (int t = 0; t < 5; ++t) StepTick();
  StepInterrupts(1);
  EXPECT_LT(player.GetChannelLevel(13), 40);
  StepTick();  // row 1
  StepInterrupts(5);
  EXPECT_EQ(player.GetChannelLevel(13), 40);
}

TEST_F(PlayLevels, AMutedChannelReadsZero) {
  Start({{0, Note(0x40, 0, 40)}});
  player.SetChannelMute(13, 1);
  EXPECT_EQ(player.IsChannelMuted(13), 1);
  ToRow(0, 5);
  EXPECT_EQ(player.GetChannelLevel(13), 0);
  EXPECT_EQ(Voice(13).volume, 0x4000);
  player.SetChannelMute(13, 0);
  EXPECT_EQ(player.IsChannelMuted(13), 0);
}

TEST_F(PlayLevels, AMutedSampleReadsZero) {
  Start({{0, Note(0x40, 0, 40)}});
  player.SetSampleMuted(0, 0, 1);
  ToRow(0, 5);
  EXPECT_EQ(player.GetChannelLevel(13), 0);
  EXPECT_EQ(player.GetChannelLevel(40), 0);  // no such channel
}

}  // namespace
}  // namespace player::play_testing
