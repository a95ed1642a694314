// Pitch effects in played songs, read from the card's frequency register or the channel's
// period and linear pitch: arpeggio, portamentos in both pitch modes, tone portamento with
// and without glissando, vibrato with the song-wide waveform, fine vibrato, the plain note
// after every kind of vibrato, and finetune.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/player/effects_fixture.h"

namespace player::play_testing {
namespace {

using V = std::vector<int>;

class EffectsPitch : public EffectsFixture {
 protected:
  std::vector<int> PeriodTrace(unsigned ticks) {
    return Trace(ticks, [this] { return static_cast<int>(Channel(0).Period); });
  }
  // The linear pitch in 1/64 semitones.
  std::vector<int> PitchTrace(unsigned ticks) {
    return Trace(ticks, [this] {
      const ChannelState& c = Channel(0);
      return (c.Octave * 12 + c.Semitone) * 64 + c.FinePitch;
    });
  }
};

// The 256-entry sine of amplitude 256, from its definition.
int Sine(unsigned position) { return static_cast<int>(std::lround(256.0 * std::sin(2.0 * M_PI * position / 256.0))); }

TEST_F(EffectsPitch, Arpeggio47OnC4PlaysCEAndG) {
  TestSong song;
  song.patterns[0].At(0, 0, Cell(0x40, 0, kCmdArpeggio, 0x47)).At(1, 0, Note(0x40, kNoInstrument));
  Start(song);
  const int c4 = ExpectedFrequency(0, 4), e4 = ExpectedFrequency(4, 4), g4 = ExpectedFrequency(7, 4);
  EXPECT_EQ(FrequencyTrace(6), (V{c4, e4, g4, c4, e4, g4}));
  EXPECT_EQ(FrequencyTrace(1), V{c4});  // the next row plays the plain note again
}

// Above B-9 the arpeggio stays at B-9; parameter 0 plays the last arpeggio's frequencies.
TEST_F(EffectsPitch, ArpeggioStopsAtB9AndZeroRepeatsTheLastOne) {
  TestSong song;
  song.patterns[0]
      .At(0, 0, Cell(0x9B, 0, kCmdArpeggio, 0x13))  // B-9: +1 and +3 stay at B-9
      .At(1, 0, Cell(0x99, 0, kCmdArpeggio, 0x13))  // A#9, then B-9 instead of C-10
      .At(2, 0, Cell(0x40, 0, kCmdArpeggio, 0x00));
  Start(song);
  const int b9 = ExpectedFrequency(11, 9), a9 = ExpectedFrequency(9, 9), as9 = ExpectedFrequency(10, 9);
  EXPECT_EQ(FrequencyTrace(3), (V{b9, b9, b9}));
  FrequencyTrace(3);
  EXPECT_EQ(FrequencyTrace(3), (V{a9, as9, b9}));
  FrequencyTrace(3);
  EXPECT_EQ(FrequencyTrace(3), (V{a9, as9, b9}));  // C-4's own frequency is not among them
}

TEST_F(EffectsPitch, PortamentosInPeriodMode) {
  TestSong song;
  song.patterns[0]
      .At(0, 0, Cell(0x40, 0, kCmdPortamentoUp, 0x02))
      .At(1, 0, Command(kCmdPortamentoDown, 0x00))  // memory: 2
      .At(2, 0, Command(kCmdFinePortamentoUp, 0x03))
      .At(3, 0, Command(kCmdExtraFinePortamentoUp, 0x03))
      .At(4, 0, Command(kCmdFinePortamentoDown, 0x00))
      .At(5, 0, Command(kCmdExtraFinePortamentoDown, 0x00));
  Start(song);
  EXPECT_EQ(PeriodTrace(6), (V{1712, 1704, 1696, 1688, 1680, 1672}));
  EXPECT_EQ(PeriodTrace(6), (V{1672, 1680, 1688, 1696, 1704, 1712}));
  EXPECT_EQ(PeriodTrace(6), V(6, 1700));
  EXPECT_EQ(PeriodTrace(6), V(6, 1697));
  EXPECT_EQ(PeriodTrace(6), V(6, 1709));
  EXPECT_EQ(PeriodTrace(6), V(6, 1712));
  EXPECT_EQ(Voice(0).frequency, CardFrequency(1712));
}

// Linear mode: one parameter unit is 1/16 semitone per tick (extra fine: 1/64 once).
TEST_F(EffectsPitch, PortamentosInLinearMode) {
  TestSong song;
  song.format = ModuleFormat::kXm;
  song.patterns[0]
      .At(0, 0, Cell(0x40, 0, kCmdPortamentoUp, 0x02))
      .At(1, 0, Command(kCmdPortamentoDown, 0x20))
      .At(2, 0, Command(kCmdExtraFinePortamentoDown, 0x05));
  Start(song);
  EXPECT_EQ(PitchTrace(6), (V{3072, 3080, 3088, 3096, 3104, 3112}));
  EXPECT_EQ(PitchTrace(6), (V{3112, 2984, 2856, 2728, 2600, 2472}));
  EXPECT_EQ(PitchTrace(6), V(6, 2467));
  EXPECT_EQ(Channel(0).Octave, 3);
  EXPECT_EQ(Channel(0).Semitone, 2);
  EXPECT_EQ(Channel(0).FinePitch, 35);
}

// The period moves towards the target and stops on it; the note does not restart the sample.
TEST_F(EffectsPitch, TonePortamentoStopsAtItsTarget) {
  TestSong song;
  song.patterns[0]
      .At(0, 0, Note(0x40, 0))
      .At(1, 0, Cell(0x42, kNoInstrument, kCmdTonePortamento, 0x10))              // D-4 at 64 per tick
      .At(2, 0, Cell(0x40, kNoInstrument, kCmdTonePortamentoVolumeSlide, 0x02));  // back, speed kept
  Start(song);
  PeriodTrace(6);
  std::vector<int> periods;
  for (int t = 0; t < 6; ++t) {
    StepTick();
    EXPECT_NE(Channel(0).VoiceAction, kVoiceStart) << t;
    periods.push_back(static_cast<int>(Channel(0).Period));
    StepInterrupts(5);
  }
  const int d4 = static_cast<int>(ExpectedPeriod(2, 4));
  EXPECT_EQ(periods, (V{1712, 1648, 1584, d4, d4, d4}));
  EXPECT_EQ(Voice(0).frequency, CardFrequency(d4));
  EXPECT_EQ(PeriodTrace(6), (V{d4, d4 + 64, d4 + 128, 1712, 1712, 1712}));
  EXPECT_EQ(Channel(0).ChannelVolume, 54);
}

TEST_F(EffectsPitch, TonePortamentoInLinearMode) {
  TestSong song;
  song.format = ModuleFormat::kXm;
  song.patterns[0]
      .At(0, 0, Note(0x40, 0))
      .At(1, 0, Cell(0x42, kNoInstrument, kCmdTonePortamento, 0x08))
      .At(2, 0, Cell(0x3B, kNoInstrument, kCmdTonePortamento, 0x00));  // down to B-3, speed kept
  Start(song);
  PitchTrace(6);
  EXPECT_EQ(PitchTrace(6), (V{3072, 3104, 3136, 3168, 3200, 3200}));
  EXPECT_EQ(PitchTrace(6), (V{3200, 3168, 3136, 3104, 3072, 3040}));
}

// With glissando the card plays the semitone the sliding period is in.
TEST_F(EffectsPitch, GlissandoPlaysWholeSemitones) {
  for (const std::uint8_t glissando : {0, 1}) {
    TestSong song;
    song.patterns[0]
        .At(0, 0, Cell(0x40, 0, kCmdGlissandoControl, glissando))
        .At(1, 0, Cell(0x42, kNoInstrument, kCmdTonePortamento, 0x10));
    Start(song);
    FrequencyTrace(6);
    const V heard = FrequencyTrace(4);
    if (glissando) {
      const int cs4 = ExpectedFrequency(1, 4), d4 = ExpectedFrequency(2, 4);
      EXPECT_EQ(heard, (V{ExpectedFrequency(0, 4), cs4, d4, d4}));
    } else {
      EXPECT_EQ(heard, (V{CardFrequency(1712), CardFrequency(1648), CardFrequency(1584), ExpectedFrequency(2, 4)}));
    }
    player.StopPlayback();
  }
}

// Vibrato: the card's frequency swings around the note while the stored period stays; the
// next row plays the plain note again.
TEST_F(EffectsPitch, VibratoLeavesThePeriodAlone) {
  TestSong song;
  song.patterns[0].At(0, 0, Cell(0x40, 0, kCmdVibrato, 0x48)).At(1, 0, Note(kNoNote, kNoInstrument, 64));
  Start(song);
  V expected;
  for (unsigned t = 0; t < 6; ++t) expected.push_back(CardFrequency(1712 + ((Sine(16 * t) * 8) >> 5)));
  EXPECT_EQ(FrequencyTrace(6), expected);
  EXPECT_EQ(Channel(0).Period, 1712u);
  EXPECT_EQ(FrequencyTrace(1), V{CardFrequency(1712)});
}

// One channel's waveform command changes every channel's vibrato: square on channel 3 gives
// channel 0 a constant +64 on the first half of the cycle. Fine vibrato divides by 4 more.
TEST_F(EffectsPitch, VibratoWaveformIsSongWide) {
  TestSong song;
  song.patterns[0]
      .At(0, 0, Cell(0x40, 0, kCmdVibrato, 0x48))
      .At(0, 1, Cell(0x40, 0, kCmdFineVibrato, 0x48))
      .At(0, 3, Command(kCmdVibratoWaveform, 0x02));
  Start(song);
  EXPECT_EQ(FrequencyTrace(4), (V{CardFrequency(1712), CardFrequency(1776), CardFrequency(1776), CardFrequency(1776)}));
  EXPECT_EQ(Voice(1).frequency, CardFrequency(1728));
  EXPECT_EQ(State().VibratoWave, kWaveSquare);
}

// Every vibrato, the volume column's included, ends on the plain note: the row after it plays
// C-4's frequency from its first tick, with or without a new note. (The column's vibrato used
// to leave the card on its last bent value, through the next note too.)
TEST_F(EffectsPitch, TheRowAfterAVibratoPlaysThePlainNote) {
  struct Case {
    const char* what;
    ModuleFormat format;
    PatternCell start, vibrato, after;
  };
  const Case cases[] = {
      {"vibrato command", ModuleFormat::kS3m, Note(0x40, 0), Command(kCmdVibrato, 0x48), PatternCell{}},
      {"fine vibrato", ModuleFormat::kS3m, Note(0x40, 0), Command(kCmdFineVibrato, 0x4F), PatternCell{}},
      {"column vibrato", ModuleFormat::kXm, Note(0x40, 0, 0x94), Volume(0xA8), PatternCell{}},
      {"column vibrato, note again", ModuleFormat::kXm, Note(0x40, 0, 0x94), Volume(0xA8), Note(0x40, kNoInstrument)},
  };
  const int plain = CardFrequency(1712);
  for (const Case& c : cases) {
    TestSong song;
    song.format = c.format;
    song.patterns[0].At(0, 0, c.start).At(1, 0, c.vibrato).At(2, 0, c.after);
    Start(song);
    EXPECT_EQ(FrequencyTrace(6), V(6, plain)) << c.what;
    EXPECT_NE(FrequencyTrace(6).back(), plain) << c.what;  // bent at the row's end
    EXPECT_EQ(FrequencyTrace(6), V(6, plain)) << c.what;
    player.StopPlayback();
  }
}

// Finetune 8 selects the lowest rate (7,894 Hz), 0 the standard 8,363 Hz; the channel's next
// note that keeps its sample (here a delayed one) plays at it.
TEST_F(EffectsPitch, FinetuneEightAndZero) {
  TestSong song;
  song.patterns[0]
      .At(0, 0, Cell(0x40, 0, kCmdSetFinetune, 0x08))
      .At(1, 0, Cell(0x40, kNoInstrument, kCmdNoteDelay, 0x01))
      .At(2, 0, Command(kCmdSetFinetune, 0x00));
  Start(song);
  FrequencyTrace(6);
  EXPECT_EQ(Channel(0).PeriodFactor, 34254848u / 7894u);
  FrequencyTrace(2);
  EXPECT_EQ(Channel(0).Period, (34254848u / 7894u * 1712u) >> 8 >> 4);
  FrequencyTrace(4);
  FrequencyTrace(1);
  EXPECT_EQ(Channel(0).PeriodFactor, 4096u);
}

}  // namespace
}  // namespace player::play_testing
