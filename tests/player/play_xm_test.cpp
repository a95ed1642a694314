// XM instruments: envelopes with sustain and loop, fade-out after a note-off, a note after a
// note-off under the XM and the S3M rules, auto-vibrato with its sweep, the enveloped pan and
// the envelope position command.
#include <gtest/gtest.h>

#include "player/play/tables.h"
#include "player/play/xm_instrument.h"
#include "tests/player/play_fixture.h"

namespace player::play_testing {
namespace {

XmEnvelopeBlock Envelope(std::vector<std::pair<std::uint16_t, std::uint8_t>> points, std::uint8_t type = 1) {
  XmEnvelopeBlock b;
  b.VolumeEnvelopeType = type;
  b.VolumePointCount = static_cast<std::uint8_t>(points.size());
  for (std::size_t i = 0; i < points.size(); ++i) {
    b.VolumePointTicks[i] = points[i].first;
    b.VolumePointValues[i] = points[i].second;
  }
  return b;
}

// The volume envelope's value after each of `ticks` steps.
std::vector<int> VolumeSteps(ChannelState& c, unsigned ticks) {
  std::vector<int> values;
  for (unsigned i = 0; i < ticks; ++i) {
    StepXmInstrument(c);
    values.push_back(c.VolEnvValue);
  }
  return values;
}

TEST(PlayXmEnvelope, InterpolatesAndHoldsAtItsEnd) {
  ChannelState c;
  SetUpXmInstrument(c, Envelope({{0, 64}, {10, 0}}));
  EXPECT_EQ(c.VolEnvValue, 64);
  const std::vector<int> v = VolumeSteps(c, 14);
  EXPECT_EQ(v[4], 32);  // tick 5
  for (unsigned i = 9; i < v.size(); ++i) EXPECT_EQ(v[i], 0) << "tick " << i + 1;
}

TEST(PlayXmEnvelope, SustainHoldsUntilNoteOff) {
  ChannelState c;
  XmEnvelopeBlock b = Envelope({{0, 0}, {4, 64}, {8, 16}}, 1 | 2);
  b.VolumeSustainPoint = 1;
  SetUpXmInstrument(c, b);
  const std::vector<int> held = VolumeSteps(c, 10);
  EXPECT_EQ(held[3], 64);
  EXPECT_EQ(held.back(), 64);
  c.KeyOff = 1;
  const std::vector<int> released = VolumeSteps(c, 4);
  EXPECT_EQ(released, (std::vector<int>{52, 40, 28, 16}));
}

TEST(PlayXmEnvelope, LoopReturnsToTheLoopStartsTick) {
  ChannelState c;
  XmEnvelopeBlock b = Envelope({{0, 0}, {2, 20}, {4, 40}, {6, 60}}, 1 | 4);
  b.VolumeLoopStartPoint = 1;
  b.VolumeLoopEndPoint = 3;
  SetUpXmInstrument(c, b);
  const std::vector<int> v = VolumeSteps(c, 12);
  // Ticks 1..6 rise to point 3; then each step at point 3 goes back to point 1's tick.
  EXPECT_EQ(std::vector<int>(v.begin(), v.begin() + 6), (std::vector<int>{10, 20, 30, 40, 50, 60}));
  EXPECT_EQ(std::vector<int>(v.begin() + 6, v.end()), (std::vector<int>{30, 40, 50, 60, 30, 40}));
}

TEST(PlayXmEnvelope, OnePointHoldsItsValue) {
  ChannelState c;
  SetUpXmInstrument(c, Envelope({{0, 48}}));
  EXPECT_EQ(VolumeSteps(c, 3), (std::vector<int>{48, 48, 48}));
}

TEST(PlayXmEnvelope, SetEnvelopePosition) {
  ChannelState c;
  SetUpXmInstrument(c, Envelope({{0, 0}, {10, 40}, {20, 0}}));
  SetEnvelopePosition(c, 12);
  EXPECT_EQ(c.VolEnvTick, 12);
  EXPECT_EQ(c.VolEnvPoint, 1);
  StepXmInstrument(c);
  EXPECT_EQ(c.VolEnvValue, 40 - 40 * 3 / 10);
  SetEnvelopePosition(c, 50);  // past the last point: just before it
  EXPECT_EQ(c.VolEnvTick, 19);
  EXPECT_EQ(c.VolEnvPoint, 1);
}

TEST(PlayXmAutoVibrato, SweepGrowsTheDepthOverItsTicks) {
  XmEnvelopeBlock b;
  b.AutoVibratoType = 1;  // square: the wave stays at +256 for the first half
  b.AutoVibratoSweep = 8;
  b.AutoVibratoDepth = 16;
  b.AutoVibratoRate = 1;
  ChannelState c;
  SetUpXmInstrument(c, b);
  std::vector<int> deltas;
  for (int i = 0; i < 10; ++i) {
    StepXmInstrument(c);
    deltas.push_back(c.AutoVibDelta);
  }
  EXPECT_EQ(deltas, (std::vector<int>{2, 4, 6, 8, 10, 12, 14, 16, 16, 16}));
  EXPECT_EQ(c.AutoVibSweepPos, 0xFF);
}

TEST(PlayXmPan, EnvelopeMovesThePanTowardsAnEdge) {
  struct Case {
    std::uint8_t target, value, position;
  };
  const Case cases[] = {
      // clang-format off
      {128, 32, 128},  // 32 leaves the pan alone
      {128, 0, 255},   // limited to 255
      {128, 64, 0},
      {64, 0, 128},    // by at most the distance to the nearer edge
      {200, 64, 144},
      // clang-format on
  };
  for (const Case& c : cases) {
    ChannelState ch;
    ch.PanTarget = c.target;
    ch.PanEnvValue = c.value;
    EXPECT_EQ(EnvelopedPan(ch), c.position) << int{c.target} << " " << int{c.value};
  }
}

using PlayXmSong = PlayFixture;

// Fade-out 4000h: after a note-off the note plays at half volume on the first tick and is
// silent from the second.
TEST_F(PlayXmSong, FadeOutAfterNoteOff) {
  XmEnvelopeBlock b = Envelope({{0, 64}, {100, 64}});
  b.FadeOut = 0x4000;
  TestSong song;
  song.format = ModuleFormat::kXm;
  song.speed = 3;
  song.samples[0].xm = b;
  song.patterns[0].At(0, 0, Note(0x40, 0)).At(1, 0, Note(kNoteOff, kNoInstrument));
  Install(song);
  player.StartPlayback(255, 36, true);
  for (int t = 0; t < 3; ++t) StepTick();
  EXPECT_EQ(Channel(0).XmInstrument, 1);
  EXPECT_EQ(Channel(0).FinalVolume, 256);
  for (int t = 0; t < 3; ++t) StepTick();  // the note-off row
  EXPECT_EQ(Channel(0).KeyOff, 1);
  EXPECT_EQ(Channel(0).FadeVolume, 0x4000);
  EXPECT_EQ(Channel(0).FinalVolume, 128);
  StepTick();
  EXPECT_EQ(Channel(0).FinalVolume, 0);
  EXPECT_EQ(Channel(0).FadeVolume, 0);
  StepTick();  // the fade would go below 0: the note ends
  EXPECT_EQ(Channel(0).KeyOff, 0);
  EXPECT_EQ(Channel(0).ChannelVolume, 0);
}

// MOD and S3M instruments have no envelope: a note-off silences the channel on its tick.
TEST_F(PlayXmSong, NoteOffWithoutAnEnvelopeSilencesAtOnce) {
  TestSong song;
  song.speed = 3;
  song.patterns[0].At(0, 0, Note(0x40, 0)).At(1, 0, Note(kNoteOff, kNoInstrument));
  Install(song);
  player.StartPlayback(255, 36, true);
  for (int t = 0; t < 3; ++t) StepTick();
  EXPECT_EQ(Channel(0).ChannelVolume, 64);
  for (int t = 0; t < 3; ++t) StepTick();
  EXPECT_EQ(Channel(0).ChannelVolume, 0);
  EXPECT_EQ(Channel(0).FinalVolume, 0);
}

// A note after a note-off (rows C-4 / note-off / the cell). In S3M a new note plays again,
// at its volume column's volume (the note-off left the channel's own volume at 0), also when
// it is delayed. An XM note without an instrument number stays released: its fade runs on.
TEST_F(PlayXmSong, ANoteAfterANoteOff) {
  XmEnvelopeBlock fading = Envelope({{0, 64}, {100, 64}});
  fading.FadeOut = 0x1000;
  PatternCell delayed = Note(0x40, kNoInstrument, 40);
  delayed.Command = kCmdNoteDelay;
  delayed.Parameter = 1;
  struct Case {
    const char* what;
    ModuleFormat format;
    PatternCell cell;
    int keyOff;
    int finalVolume;  // at the end of the row
  };
  const Case cases[] = {
      {"S3M note with a volume", ModuleFormat::kS3m, Note(0x40, kNoInstrument, 40), 0, 160},  // was silent
      {"S3M note alone", ModuleFormat::kS3m, Note(0x40, kNoInstrument), 0, 0},
      {"S3M delayed note", ModuleFormat::kS3m, delayed, 0, 160},  // was silent
      {"S3M note and instrument", ModuleFormat::kS3m, Note(0x40, 0), 0, 256},
      {"XM note with a volume", ModuleFormat::kXm, Note(0x40, kNoInstrument, 40), 1, 40},  // faded to 2000h
      {"XM note and instrument", ModuleFormat::kXm, Note(0x40, 0, 40), 0, 160},
  };
  for (const Case& c : cases) {
    TestSong song;
    song.format = c.format;
    song.speed = 3;
    if (c.format == ModuleFormat::kXm) song.samples[0].xm = fading;
    song.patterns[0].At(0, 0, Note(0x40, 0)).At(1, 0, Note(kNoteOff, kNoInstrument)).At(2, 0, c.cell);
    Install(song);
    player.StartPlayback(48, 36, true);
    for (int t = 0; t < 11; ++t) StepTick();  // to the last tick of row 2
    StepInterrupts(6);                        // its voice write, and an interrupt period for the card's ramp
    EXPECT_EQ(Channel(0).KeyOff, c.keyOff) << c.what;
    EXPECT_EQ(Channel(0).FinalVolume, c.finalVolume) << c.what;
    EXPECT_EQ(Voice(0).volume >> 8, VolumeCurve()[c.finalVolume] >> 8) << c.what;  // what the card plays
    player.StopPlayback();
  }
}

TEST_F(PlayXmSong, KeymapPicksTheSampleAndLinearPitch) {
  XmEnvelopeBlock b;
  b.Keymap.fill(0);
  b.Keymap[(4 * 12 + 1) / 2] = 0x30;  // C#4 (odd) -> sample 3: no such sample here
  TestSong song;
  song.format = ModuleFormat::kXm;
  song.samples[0].xm = b;
  song.patterns[0].At(0, 0, Note(0x40, 0, 40)).At(0, 1, Note(0x41, 0, 40));
  Install(song);
  player.StartPlayback(255, 36, true);
  for (int t = 0; t < 6; ++t) StepTick();
  EXPECT_EQ(Channel(0).SampleIndex, 0);
  EXPECT_EQ(Channel(0).PortaTarget, (4u * 12u) * 64u);  // linear pitch of C-4
  EXPECT_EQ(Channel(0).Frequency, 194);
  EXPECT_EQ(Channel(1).SampleIndex, 3);
  EXPECT_EQ(Channel(1).StartAddress, 0u);  // silenced: the keymapped sample does not exist
  StepInterrupts(5);
  EXPECT_EQ(Voice(1).volume, 0x4000);
  EXPECT_EQ(player.GetChannelLevel(1), 0);
}

}  // namespace
}  // namespace player::play_testing
