// Pitch effects: arpeggio, the portamentos (plain, fine, extra fine and tone portamento),
// vibrato and fine vibrato, glissando, finetune and the two waveform commands.
//
// An effect changes the pitch through PeriodDelta, this tick's change: a positive delta
// lowers the pitch, in period mode as a larger period (four units per Amiga period), in
// linear mode in 1/64 semitones. FinishChannelTick applies it.
#include <algorithm>

#include "player/load/mod_finetune.h"
#include "player/play/channel_effects.h"
#include "player/play/playback.h"

namespace player {
namespace {

// The wave value times the depth, as a signed 16-bit product.
std::int16_t WaveProduct(std::uint16_t wave, std::uint8_t position, std::uint8_t depth) {
  return static_cast<std::int16_t>(WaveTables()[wave % kWaveFormCount][position] * depth);
}

// Vibrato's step on an effect tick; the shift scales the depth (5 vibrato, 7 fine vibrato).
void StepVibrato(Playback& p, ChannelState& c, unsigned shift) {
  c.VibratoPos = static_cast<std::uint8_t>(c.VibratoPos + c.VibratoSpeed);  // advances before it is read
  c.PeriodDelta += WaveProduct(p.State().VibratoWave, c.VibratoPos, c.VibratoDepth) >> shift;
}

// The tone portamento's target from the cell's note, when the cell has one.
void AimTonePortamento(Playback& p, ChannelState& c) {
  if (c.RowNote >= 0xFD) return;
  int semitone = (c.RowNote & 0x0F) + c.RelSemitone;
  int octave = c.RowNote >> 4;
  if (semitone >= 12) {
    semitone -= 12;
    ++octave;
  }
  octave = std::clamp(octave + c.RelOctave, 0, 9);
  if (p.CurrentSong().LinearFrequencies) {
    c.PortaTarget = static_cast<std::uint32_t>((octave * 12 + semitone) * 64);
  } else {
    c.PortaTarget =
        Playback::NotePeriod(c.PeriodFactor, static_cast<unsigned>(semitone), 0, static_cast<unsigned>(octave));
  }
}

}  // namespace

std::uint16_t WaveformOfParameter(std::uint8_t parameter) {
  static constexpr std::uint16_t kWaves[4] = {kWaveSine, kWaveRampDown, kWaveSquare, kWaveRandom};
  return kWaves[parameter & 3];
}

// 00h arpeggio: base note, base + x, base + y on ticks 0, 1, 2, repeating (the sequencer
// cycles the index, the voice plays the frequency it selects). Parameter 0 plays the last
// arpeggio's three frequencies again. A note above B-9 stays at B-9.
void ArpeggioRow(Playback& p, ChannelState& c, std::uint8_t parameter) {
  c.ArpOn = 1;
  if (parameter == 0) return;
  c.ArpFrequencies[0] = c.Frequency;
  const unsigned steps[2] = {static_cast<unsigned>(parameter >> 4), static_cast<unsigned>(parameter & 0x0F)};
  for (unsigned i = 0; i < 2; ++i) {
    unsigned semitone = c.Semitone + steps[i];
    unsigned octave = c.Octave;
    while (semitone >= 12) {
      if (octave + 1 > 9) {
        semitone = 11;
        octave = 9;
        break;
      }
      ++octave;
      semitone -= 12;
    }
    c.ArpFrequencies[i + 1] = p.FrequencyOf(Playback::NotePeriod(c.PeriodFactor, semitone, 0, octave));
  }
}

// 01h and 02h portamento up and down: parameter memory on tick 0; the slide on effect ticks.
void PortamentoUpRow(Playback&, ChannelState& c, std::uint8_t parameter) { TakeMemory(c, parameter); }
void PortamentoUpTick(Playback&, ChannelState& c, std::uint8_t parameter) { c.PeriodDelta -= 4 * parameter; }
void PortamentoDownRow(Playback&, ChannelState& c, std::uint8_t parameter) { TakeMemory(c, parameter); }
void PortamentoDownTick(Playback&, ChannelState& c, std::uint8_t parameter) { c.PeriodDelta += 4 * parameter; }

// 03h tone portamento: tick 0 takes the speed (no memory: 0 keeps the last speed) and aims
// at the cell's note, which does not restart the sample; effect ticks slide towards the
// target, never past it.
void TonePortamentoRow(Playback& p, ChannelState& c, std::uint8_t parameter) {
  if (parameter != 0) c.PortaSpeed = static_cast<std::uint16_t>(4 * parameter);
  AimTonePortamento(p, c);
}

void TonePortamentoTick(Playback& p, ChannelState& c, std::uint8_t) {
  const std::int32_t speed = c.PortaSpeed;
  if (!p.CurrentSong().LinearFrequencies) {
    if (c.PortaTarget == c.Period) return;
    const std::int64_t d = std::int64_t{c.PortaTarget} - std::int64_t{c.Period};
    if (d > 0) {
      c.PeriodDelta += static_cast<std::int32_t>(std::min<std::int64_t>(speed, d));
    } else {
      c.PeriodDelta -= static_cast<std::int32_t>(std::min<std::int64_t>(speed, -d));
    }
    return;
  }
  // Linear mode: the distance in 1/64 semitones, taken in 16 bits; a higher target is a
  // negative delta (pitch up).
  const std::int32_t pitch = (c.Octave * 12 + c.Semitone) * 64 + c.FinePitch;
  const std::int16_t d = static_cast<std::int16_t>(static_cast<std::int32_t>(c.PortaTarget) - pitch);
  if (d >= 0) {
    c.PeriodDelta -= std::min<std::int32_t>(speed, d);
  } else {
    c.PeriodDelta += std::min<std::int32_t>(speed, -std::int32_t{d});
  }
}

// 04h vibrato (and 24h fine vibrato on tick 0): x sets the speed, y the depth; 0 keeps each.
void VibratoRow(Playback&, ChannelState& c, std::uint8_t parameter) {
  if ((parameter >> 4) > 0) c.VibratoSpeed = static_cast<std::uint8_t>(4 * (parameter >> 4));
  if ((parameter & 0x0F) > 0) c.VibratoDepth = parameter & 0x0F;
}
void VibratoTick(Playback& p, ChannelState& c, std::uint8_t) { StepVibrato(p, c, 5); }
void FineVibratoTick(Playback& p, ChannelState& c, std::uint8_t) { StepVibrato(p, c, 7); }

// 05h tone portamento with volume slide: the parameter is the slide's (with memory); the
// portamento keeps its speed.
void TonePortamentoVolumeSlideRow(Playback& p, ChannelState& c, std::uint8_t parameter) {
  TakeMemory(c, parameter);
  AimTonePortamento(p, c);
}
void TonePortamentoVolumeSlideTick(Playback& p, ChannelState& c, std::uint8_t parameter) {
  VolumeSlideTick(p, c, parameter);
  TonePortamentoTick(p, c, parameter);
}

// 06h vibrato with volume slide: the parameter is the slide's (with memory); the vibrato
// runs on with its speed and depth.
void VibratoVolumeSlideRow(Playback&, ChannelState& c, std::uint8_t parameter) { TakeMemory(c, parameter); }
void VibratoVolumeSlideTick(Playback& p, ChannelState& c, std::uint8_t parameter) {
  VolumeSlideTick(p, c, parameter);
  VibratoTick(p, c, parameter);
}

// 11h, 12h fine portamento: once, on tick 0, four units per parameter unit.
void FinePortamentoUpRow(Playback&, ChannelState& c, std::uint8_t parameter) {
  c.PeriodDelta -= 4 * TakeMemory(c, parameter);
}
void FinePortamentoDownRow(Playback&, ChannelState& c, std::uint8_t parameter) {
  c.PeriodDelta += 4 * TakeMemory(c, parameter);
}

// 21h, 22h extra fine portamento: once, on tick 0, one unit per parameter unit.
void ExtraFinePortamentoUpRow(Playback&, ChannelState& c, std::uint8_t parameter) {
  c.PeriodDelta -= TakeMemory(c, parameter);
}
void ExtraFinePortamentoDownRow(Playback&, ChannelState& c, std::uint8_t parameter) {
  c.PeriodDelta += TakeMemory(c, parameter);
}

// 13h glissando: while on, a tone portamento is heard in semitone steps.
void GlissandoControlRow(Playback&, ChannelState& c, std::uint8_t parameter) { c.Glissando = parameter; }

// 14h and 17h: the waveform of every channel's vibrato or tremolo.
void VibratoWaveformRow(Playback& p, ChannelState&, std::uint8_t parameter) {
  p.State().VibratoWave = WaveformOfParameter(parameter);
}
void TremoloWaveformRow(Playback& p, ChannelState&, std::uint8_t parameter) {
  p.State().TremoloWave = WaveformOfParameter(parameter);
}

// 15h set finetune: the channel's period factor for the finetune y (as a signed nibble, 8 the
// lowest); it applies from the next note.
void SetFinetuneRow(Playback&, ChannelState& c, std::uint8_t parameter) {
  c.PeriodFactor = kPeriodScaleNumerator / FinetuneRates()[(parameter * 16u + 128u) % 256u];
}

}  // namespace player
