// The playback tests' fixture: a machine (with the card at 220h on IRQ 11, or without a card),
// a player on it, and a song built in the test straight into the song model: patterns packed
// into conventional memory, one sample per instrument, the card reset as a load leaves it; or
// a module file loaded through the player. Interrupts are stepped one at a time on the
// machine's own clock.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "machine/gf1.h"
#include "machine/machine.h"
#include "player/load/card.h"
#include "player/load/load_frame.h"
#include "player/player.h"
#include "player/song.h"
#include "tests/player/module_fixture.h"

namespace player::play_testing {

inline PatternCell Note(std::uint8_t note, std::uint8_t instrument, std::uint8_t volume = kNoVolume) {
  PatternCell c;
  c.Note = note;
  c.Instrument = instrument;
  c.Volume = volume;
  return c;
}
inline PatternCell Command(std::uint8_t command, std::uint8_t parameter) {
  PatternCell c;
  c.Command = command;
  c.Parameter = parameter;
  return c;
}
inline PatternCell Volume(std::uint8_t volume) {
  PatternCell c;
  c.Volume = volume;
  return c;
}

struct TestPattern {
  unsigned rows = 64;
  std::map<std::pair<unsigned, unsigned>, PatternCell> cells;  // (row, channel)
  TestPattern& At(unsigned row, unsigned channel, PatternCell cell) {
    cells[{row, channel}] = cell;
    return *this;
  }
};

struct TestSample {
  std::uint32_t cardAddress = 0;
  std::uint32_t sampleEnd = 1000;
  std::uint32_t loopStart = 0;
  std::uint8_t loopType = 0;
  std::uint8_t volume = 64;
  std::uint16_t middleCRate = 8363;
  std::uint8_t bits = 0;
  std::uint8_t relativeNote = 0;
  std::uint8_t pan = 0x80;
  std::optional<XmEnvelopeBlock> xm;  // an XM instrument (keymap, envelopes) around the sample
};

struct TestSong {
  ModuleFormat format = ModuleFormat::kS3m;
  unsigned channels = 4;
  std::uint8_t speed = 6;
  std::uint8_t tempo = 125;
  std::uint8_t globalVolume = 64;
  std::uint8_t stereo = 1;
  std::uint16_t restart = 0;
  std::vector<std::uint8_t> orders = {0};
  std::vector<TestPattern> patterns = {TestPattern{}};
  std::vector<TestSample> samples = {TestSample{}};
  std::vector<std::uint8_t> pans;  // ChannelPan codes; default left, right, right, left ...
};

class PlayFixture : public ::testing::Test {
 protected:
  static constexpr std::uint32_t kInstrumentsLinear = 0x20000;
  static constexpr std::uint32_t kPatternsLinear = 0x40000;

  explicit PlayFixture(std::optional<std::string> ultrasnd = std::nullopt)
      : m(machine::MachineOptions{ultrasnd, {}, 1.0}), player(m) {
    testing::UseUltrasndSettings(player);
  }

  // Puts the song into the model as a loader would leave it, and resets the card.
  void Install(const TestSong& t) {
    Song& s = player.CurrentSong();
    s = Song{};
    s.Format = t.format;
    s.UsedChannels = s.ChannelCount = static_cast<std::uint16_t>(t.channels);
    s.InitialSpeed = t.speed;
    s.InitialTempo = t.tempo;
    s.GlobalVolume = t.globalVolume;
    s.Stereo = t.stereo;
    s.RestartOrder = t.restart;
    s.S3mTempoRule = t.format == ModuleFormat::kS3m ? 1 : 0;
    s.XmInstrumentRules = s.XmOffsetRule = t.format == ModuleFormat::kXm ? 1 : 0;
    s.LinearFrequencies = t.format == ModuleFormat::kXm ? 1 : 0;
    s.PeriodCeiling = kDefaultPeriodCeiling;
    s.PeriodFloor = kDefaultPeriodFloor;
    s.OrderCount = static_cast<std::uint16_t>(t.orders.size());
    for (std::size_t i = 0; i < t.orders.size(); ++i) s.OrderList[i] = t.orders[i];
    for (unsigned k = 0; k < kMaxChannels; ++k) {
      s.ChannelPan[k] = k < t.pans.size() ? t.pans[k] : ((k & 3) == 0 || (k & 3) == 3 ? 0 : 2);
    }
    s.PatternLastRow.fill(63);

    std::uint32_t at = kPatternsLinear;
    for (std::size_t p = 0; p < t.patterns.size(); ++p) {
      const TestPattern& pattern = t.patterns[p];
      s.PatternLastRow[p] = static_cast<std::uint8_t>(pattern.rows - 1);
      s.PatternTable[p] = machine::NormalisedPointer(at);
      for (unsigned row = 0; row < pattern.rows; ++row) {
        for (unsigned ch = 0; ch < kMaxChannels; ++ch) {
          const auto it = pattern.cells.find({row, ch});
          if (it == pattern.cells.end() || it->second.IsEmpty()) continue;
          const PatternCell& c = it->second;
          std::uint8_t flag = static_cast<std::uint8_t>(ch);
          if (c.Note != kNoNote || c.Instrument != kNoInstrument) flag |= kPackNoteInstrument;
          if (c.Command != kCmdNone || c.Parameter != 0) flag |= kPackEffect;
          if (c.Volume != kNoVolume) flag |= kPackVolume;
          m.Mem().Write8(at++, flag);
          if (flag & kPackNoteInstrument) {
            m.Mem().Write8(at++, c.Note);
            m.Mem().Write8(at++, c.Instrument);
          }
          if (flag & kPackEffect) {
            m.Mem().Write8(at++, static_cast<std::uint8_t>(c.Command | (c.Parameter != 0 ? kPackHasParameter : 0)));
            if (c.Parameter != 0) m.Mem().Write8(at++, c.Parameter);
          }
          if (flag & kPackVolume) m.Mem().Write8(at++, c.Volume);
        }
        m.Mem().Write8(at++, 0);
      }
    }
    s.PatternCount = s.ReferencedPatterns = static_cast<std::uint16_t>(t.patterns.size());

    at = kInstrumentsLinear;
    s.InstrumentCount = static_cast<std::uint16_t>(t.samples.size());
    for (std::size_t i = 0; i < t.samples.size(); ++i) {
      const TestSample& ts = t.samples[i];
      InstrumentRecord record;
      record.SampleCount = 1;
      record.InstrumentKind = ts.xm ? 1 : 0;
      s.InstrumentTable[i] = machine::NormalisedPointer(at);
      WriteInstrumentRecord(m.Mem(), at, record);
      if (ts.xm) WriteXmEnvelopeBlock(m.Mem(), at + kInstrumentHeaderBytes, *ts.xm);
      SampleRecord sample;
      sample.CardAddress = ts.cardAddress;
      sample.SampleEnd = sample.SampleLength = ts.sampleEnd;
      sample.LoopStart = ts.loopStart;
      sample.LoopType = ts.loopType;
      sample.DefaultVolume = ts.volume;
      sample.MiddleCRate = ts.middleCRate;
      sample.PeriodScale = PeriodScaleOf(ts.middleCRate);
      sample.SampleBits = ts.bits;
      sample.RelativeNote = ts.relativeNote;
      sample.DefaultPan = ts.pan;
      WriteSampleRecord(m.Mem(), at + SampleRecordsOffset(record), sample);
      at += InstrumentRecordBytes(record);
    }

    LoadState state;
    LoadContext load(m, s, state, player.Gus(), player.Link());
    ResetCard(load);
  }

  // Interrupts that reached the machine's timer source so far (card timer or PIT).
  std::uint64_t InterruptsRaised() {
    if (player.Gus().UseCardTimer && m.Card() != nullptr) return m.Card()->IrqsRaised();
    return m.Pit().InterruptsRaised();
  }

  // Runs the machine until one more interrupt of the player's time base has been handled.
  void StepInterrupt() {
    const std::uint64_t target = InterruptsRaised() + 1;
    while (InterruptsRaised() < target) m.Time().AdvanceTo(m.Time().NextEventTime());
  }
  void StepInterrupts(unsigned n) {
    for (unsigned i = 0; i < n; ++i) StepInterrupt();
  }
  // An interrupt was a music tick when it left InterruptsSinceTick at 0.
  bool StepIsTick() {
    StepInterrupt();
    return player.Play().State().InterruptsSinceTick == 0;
  }
  // Steps until the next music tick has run.
  void StepTick() {
    while (!StepIsTick()) {
    }
  }
  // The order position whose pattern was decoded and the row, after each of `ticks` music
  // ticks.
  std::vector<std::pair<int, int>> PlayTicks(unsigned ticks) {
    std::vector<std::pair<int, int>> trace;
    for (unsigned i = 0; i < ticks; ++i) {
      StepTick();
      trace.emplace_back(player.Play().State().CurrentOrder, player.GetRow());
    }
    return trace;
  }

  ChannelState& Channel(unsigned k) { return player.Play().Channel(k); }
  PlaybackState& State() { return player.Play().State(); }
  machine::Gf1::VoiceRegisters Voice(int k) { return m.Card()->Voice(k); }

  machine::Machine m;
  Player player;
};

// A module file loaded through the player, then played interrupt by interrupt.
class FilePlay : public PlayFixture {
 protected:
  FilePlay() { m.DosServices().SetCurrentDirectory(folder_.Path()); }
  std::uint8_t Load(const std::vector<std::uint8_t>& bytes) {
    testing::WriteFile(folder_.Path() / "SONG.MOD", bytes);
    return player.LoadModule("SONG.MOD", 0, false);
  }
  // Starts the song and runs to the voice writes of row 0's first tick.
  void StartAtRowZero() {
    player.StartPlayback(48, 36, true);
    for (unsigned t = 0; t < player.CurrentSong().InitialSpeed; ++t) StepTick();
    StepInterrupts(5);
  }

 private:
  test_support::ScratchFolder folder_{"file-play"};
};

// The same without a card (ULTRASND empty): the PIT drives the player.
class PlayFixtureNoCard : public PlayFixture {
 protected:
  PlayFixtureNoCard() : PlayFixture(std::string{}) {}
};

}  // namespace player::play_testing
