// XM instrument playback beyond the basic envelope shapes: envelopes whose data is degenerate
// (no points, too many, ticks that do not rise, sustain and loop points past the last point,
// a first point after tick 0), and in played songs the envelope that runs on across notes
// without an instrument number, sustain released by a note-off, the envelope position
// command, the enveloped pan and the auto-vibrato on the card.
#include <gtest/gtest.h>

#include <algorithm>

#include "player/play/xm_instrument.h"
#include "tests/player/effects_fixture.h"

namespace player::play_testing {
namespace {

using V = std::vector<int>;
using Points = std::vector<std::pair<std::uint16_t, std::uint8_t>>;

XmEnvelopeBlock VolumeEnvelope(const Points& points, std::uint8_t type = 1, std::uint8_t count = 0xFF) {
  XmEnvelopeBlock b;
  b.VolumeEnvelopeType = type;
  b.VolumePointCount = count == 0xFF ? static_cast<std::uint8_t>(points.size()) : count;
  for (std::size_t i = 0; i < points.size() && i < 12; ++i) {
    b.VolumePointTicks[i] = points[i].first;
    b.VolumePointValues[i] = points[i].second;
  }
  return b;
}

V Steps(ChannelState& c, unsigned ticks) {
  V values;
  for (unsigned i = 0; i < ticks; ++i) {
    StepXmInstrument(c);
    values.push_back(c.VolEnvValue);
  }
  return values;
}

// Degenerate envelopes never divide by zero and hold a value of their own points.
TEST(XmInstrumentEnvelope, DegenerateDataHoldsTheValue) {
  struct Case {
    const char* what;
    XmEnvelopeBlock block;
    V first;    // the first steps
    int final;  // the value it holds at the end
  };
  XmEnvelopeBlock sustainPast = VolumeEnvelope({{0, 64}, {4, 32}, {8, 16}}, 1 | 2);
  sustainPast.VolumeSustainPoint = 5;
  XmEnvelopeBlock loopPast = VolumeEnvelope({{0, 64}, {4, 32}, {8, 16}}, 1 | 4);
  loopPast.VolumeLoopStartPoint = 7;
  loopPast.VolumeLoopEndPoint = 1;
  Points twelve;
  for (std::uint16_t i = 0; i < 12; ++i)
    twelve.emplace_back(static_cast<std::uint16_t>(2 * i), static_cast<std::uint8_t>(5 * i));
  const Case cases[] = {
      {"no points", VolumeEnvelope({{0, 40}, {4, 0}}, 1, 0), {40, 40, 40}, 40},
      {"more than 12 points", VolumeEnvelope(twelve, 1, 200), {2, 5, 7, 10}, 55},
      {"equal ticks", VolumeEnvelope({{0, 64}, {5, 64}, {5, 0}, {10, 0}}), {64, 64, 64, 64, 64, 0, 0}, 0},
      {"falling ticks", VolumeEnvelope({{0, 64}, {10, 32}, {4, 0}}), {61, 58, 55}, 0},
      {"all ticks 0", VolumeEnvelope({{0, 10}, {0, 20}, {0, 30}}), {20, 30, 30}, 30},
      {"first point after 0", VolumeEnvelope({{4, 64}, {8, 0}}), {64, 64, 64, 64, 48, 32, 16, 0}, 0},
      {"sustain past the points", sustainPast, {56, 48, 40, 32, 28}, 16},
      {"loop start past the points", loopPast, {56, 48, 40, 32, 28}, 16},
  };
  for (const Case& c : cases) {
    ChannelState ch;
    SetUpXmInstrument(ch, c.block);
    const V v = Steps(ch, 300);
    EXPECT_EQ(V(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(c.first.size())), c.first) << c.what;
    EXPECT_EQ(v.back(), c.final) << c.what;
    EXPECT_LE(*std::max_element(v.begin(), v.end()), 64) << c.what;
    EXPECT_LE(ch.VolEnvPoint, 11) << c.what;
  }
}

TEST(XmInstrumentEnvelope, PositionCommandOnDegenerateEnvelopes) {
  ChannelState one;
  SetUpXmInstrument(one, VolumeEnvelope({{0, 48}}));
  SetEnvelopePosition(one, 30);
  EXPECT_EQ(Steps(one, 2), (V{48, 48}));

  ChannelState none;
  SetUpXmInstrument(none, VolumeEnvelope({{0, 20}}, 1, 0));
  SetEnvelopePosition(none, 30);
  EXPECT_EQ(Steps(none, 2), (V{20, 20}));
}

class XmInstrumentSong : public EffectsFixture {
 protected:
  TestSong XmSong(const XmEnvelopeBlock& block) {
    TestSong song;
    song.format = ModuleFormat::kXm;
    song.samples[0].xm = block;
    return song;
  }
  V EnvelopeTrace(unsigned ticks) {
    return Trace(ticks, [this] { return int{Channel(0).VolEnvValue}; });
  }
};

// An instrument number restarts the envelope; a note without one lets it run on.
TEST_F(XmInstrumentSong, EnvelopeRunsOnAcrossNotesWithoutAnInstrumentNumber) {
  TestSong song = XmSong(VolumeEnvelope({{0, 64}, {10, 0}}));
  song.patterns[0].At(0, 0, Note(0x40, 0)).At(1, 0, Note(0x42, kNoInstrument)).At(2, 0, Note(0x40, 0));
  Start(song);
  EXPECT_EQ(EnvelopeTrace(6), (V{58, 52, 45, 39, 32, 26}));
  EXPECT_EQ(EnvelopeTrace(1), V{20});
  EXPECT_EQ(Channel(0).Triggered, 1);  // the note did start
  EXPECT_EQ(Channel(0).Semitone, 2);
  EnvelopeTrace(5);
  EXPECT_EQ(EnvelopeTrace(1), V{58});
  EXPECT_EQ(Channel(0).FinalVolume, 256 * 58 / 64);
}

// The sustain point holds until the note-off; then the envelope runs on while the fade-out
// lowers the volume.
TEST_F(XmInstrumentSong, SustainHoldsUntilTheNoteOff) {
  XmEnvelopeBlock b = VolumeEnvelope({{0, 64}, {2, 32}, {6, 0}}, 1 | 2);
  b.VolumeSustainPoint = 1;
  b.FadeOut = 0x1000;
  TestSong song = XmSong(b);
  song.patterns[0].At(0, 0, Note(0x40, 0)).At(3, 0, Note(kNoteOff, kNoInstrument));
  Start(song);
  const V held = EnvelopeTrace(18);
  EXPECT_EQ(V(held.begin(), held.begin() + 3), (V{48, 32, 32}));
  EXPECT_EQ(held.back(), 32);
  EXPECT_EQ(Channel(0).FinalVolume, 128);
  std::vector<int> fades;
  const V released = Trace(6, [&] {
    fades.push_back(Channel(0).FadeVolume);
    return int{Channel(0).VolEnvValue};
  });
  EXPECT_EQ(released, (V{24, 16, 8, 0, 0, 0}));
  EXPECT_EQ(fades, (V{0x7000, 0x6000, 0x5000, 0x4000, 0x3000, 0x2000}));
}

// Command 26h moves both envelopes; this tick's step then computes the value.
TEST_F(XmInstrumentSong, SetEnvelopePositionCommand) {
  XmEnvelopeBlock b = VolumeEnvelope({{0, 0}, {10, 40}, {20, 0}});
  b.PanEnvelopeType = 1;
  b.PanPointCount = 2;
  b.PanPointTicks = {0, 20};
  b.PanPointValues = {0, 40};
  TestSong song = XmSong(b);
  song.patterns[0].At(0, 0, Note(0x40, 0)).At(1, 0, Command(kCmdSetEnvelopePosition, 12));
  Start(song);
  EnvelopeTrace(6);
  EXPECT_EQ(EnvelopeTrace(1), V{40 - 40 * 3 / 10});
  EXPECT_EQ(Channel(0).PanEnvValue, 40 * 13 / 20);
  EXPECT_EQ(Channel(0).FinalVolume, 256 * 28 / 64);
}

// The pan envelope moves the sample's pan towards an edge on the card: 0 to the right, 64
// to the left.
TEST_F(XmInstrumentSong, EnvelopedPanOnTheCard) {
  for (const auto& [value, reg] : {std::pair{0, 15}, std::pair{64, 0}, std::pair{32, 8}}) {
    XmEnvelopeBlock b;
    b.PanEnvelopeType = 1;
    b.PanPointCount = 1;
    b.PanPointValues[0] = static_cast<std::uint8_t>(value);
    TestSong song = XmSong(b);
    song.samples[0].pan = 128;
    song.patterns[0].At(0, 0, Note(0x40, 0));
    Start(song);
    Tick();
    EXPECT_EQ(Channel(0).PanTarget, 128);
    EXPECT_EQ(Voice(0).pan, reg) << value;
    player.StopPlayback();
  }
}

// Auto-vibrato bends the card's frequency; the channel's pitch stays on its note.
TEST_F(XmInstrumentSong, AutoVibratoBendsTheHeardPitch) {
  XmEnvelopeBlock b;
  b.AutoVibratoType = 1;  // square: +256 on the first half of the cycle
  b.AutoVibratoDepth = 16;
  b.AutoVibratoRate = 8;
  TestSong song = XmSong(b);
  song.patterns[0].At(0, 0, Note(0x40, 0));
  Start(song);
  const V heard = FrequencyTrace(6);
  // 16/64 semitone below C-4: B-3 and 48/64, period (4096 x 868) >> 8 >> 3 = 1736.
  EXPECT_EQ(heard, V(6, CardFrequency(1736)));
  EXPECT_EQ(Channel(0).AutoVibDelta, 16);
  EXPECT_EQ(Channel(0).Octave, 4);
  EXPECT_EQ(Channel(0).Semitone, 0);
  EXPECT_EQ(Channel(0).FinePitch, 0);
}

// A note-off stops an unfinished sweep (its depth falls back to 0) but keeps a finished one.
TEST_F(XmInstrumentSong, NoteOffFreezesTheSweep) {
  for (const std::uint8_t sweep : {20, 2}) {
    XmEnvelopeBlock b = VolumeEnvelope({{0, 64}});
    b.AutoVibratoType = 1;
    b.AutoVibratoDepth = 16;
    b.AutoVibratoRate = 1;
    b.AutoVibratoSweep = sweep;
    b.FadeOut = 0x100;
    TestSong song = XmSong(b);
    song.patterns[0].At(0, 0, Note(0x40, 0)).At(1, 0, Note(kNoteOff, kNoInstrument));
    Start(song);
    EnvelopeTrace(6);
    EXPECT_NE(Channel(0).AutoVibDelta, 0);
    EnvelopeTrace(6);
    EXPECT_EQ(Channel(0).KeyOff, 1);
    EXPECT_EQ(Channel(0).AutoVibDelta, sweep == 2 ? 16 : 0) << int{sweep};
    player.StopPlayback();
  }
}

}  // namespace
}  // namespace player::play_testing
