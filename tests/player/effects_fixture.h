// The channel-effect tests' fixture: a song built in the test, played tick by tick from the
// tick before its first row, with the channel's state and the card's voice read after each
// tick.
#pragma once

#include <cmath>
#include <functional>
#include <vector>

#include "tests/player/card_frequency.h"
#include "tests/player/play_fixture.h"

namespace player::play_testing {

inline PatternCell Cell(std::uint8_t note, std::uint8_t instrument, std::uint8_t command, std::uint8_t parameter,
                        std::uint8_t volume = kNoVolume) {
  PatternCell c;
  c.Note = note;
  c.Instrument = instrument;
  c.Command = command;
  c.Parameter = parameter;
  c.Volume = volume;
  return c;
}

// The period of semitone s in octave o for an 8,363 Hz sample, from its definition (1712 at
// C-4, halved per octave), and the card frequency it plays at with up to 14 voices.
inline std::uint32_t ExpectedPeriod(unsigned semitone, unsigned octave) {
  const auto base =
      static_cast<std::uint32_t>(std::lround(1712.0 * std::pow(2.0, -static_cast<double>(semitone) / 12.0)));
  return (4096u * base) >> 8 >> octave;
}
inline std::uint16_t ExpectedFrequency(unsigned semitone, unsigned octave) {
  return CardFrequency(ExpectedPeriod(semitone, octave));
}

class EffectsFixture : public PlayFixture {
 protected:
  // Installs the song, starts it with the plain volume curve and plays up to the tick before
  // row 0, so the next Tick() is row 0's tick 0.
  void Start(const TestSong& song) {
    Install(song);
    player.StartPlayback(48, 36, true);
    for (unsigned t = 1; t < song.speed; ++t) StepTick();
  }
  // Runs one music tick and the interrupts up to the voice writes that follow it.
  void Tick() {
    StepTick();
    StepInterrupts(5);
  }
  // A value of channel 0 after each of `ticks` ticks.
  std::vector<int> Trace(unsigned ticks, const std::function<int()>& read) {
    std::vector<int> values;
    for (unsigned i = 0; i < ticks; ++i) {
      Tick();
      values.push_back(read());
    }
    return values;
  }
  std::vector<int> VolumeTrace(unsigned ticks, unsigned k = 0) {
    return Trace(ticks, [this, k] { return int{Channel(k).ChannelVolume}; });
  }
  std::vector<int> FrequencyTrace(unsigned ticks, unsigned k = 0) {
    return Trace(ticks, [this, k] { return int{Voice(static_cast<int>(k)).frequency}; });
  }
};

}  // namespace player::play_testing
