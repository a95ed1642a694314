// Voice programming: the end of every channel's tick (note-off, pan, final volume, pitch),
// the period and note conversions, and the two interrupt-time passes that write the card:
// PrepareVoices ramps the restarting voices down on the 4th interrupt after a tick,
// ProgramVoices restarts them and writes every voice's volume and frequency on the 5th.
#include <algorithm>

#include "player/play/playback.h"
#include "player/play/xm_instrument.h"

namespace player {
namespace {

// x >> o for an octave of any size (the linear mode's octave is not limited).
constexpr std::uint32_t ShiftRight(std::uint32_t x, unsigned o) { return o >= 32 ? 0 : x >> o; }

}  // namespace

std::uint32_t Playback::NotePeriod(std::uint32_t periodFactor, unsigned semitone, unsigned fine, unsigned octave) {
  // A semitone outside 0..11 would index past the table; it is taken within it.
  const unsigned index = (semitone * 64u + fine) % 768u;
  const std::uint32_t product = periodFactor * PeriodTable()[index / 64][index % 64];  // 32-bit, as the card code
  return ShiftRight(product >> 8, octave);
}

std::uint16_t Playback::FrequencyOf(std::uint32_t period) const {
  // The chip steps by FC >> 1, so only even values are distinct pitches: the value is
  // RateConstant / period rounded to the nearest even number, which keeps every note within
  // one unit (half a chip step) of its period's rate. Truncating here and again in the chip
  // left low notes up to a whole step flat (an S3M D#2 of an 8,363 Hz sample: 56 for 57.7,
  // 3 % low). A period of 0 (only reachable by linear pitches far above the table) plays as
  // period 1 instead of dividing by zero; like every small period, the result wraps to
  // 16 bits.
  const std::uint64_t p = period == 0 ? 1u : period;
  const std::uint64_t steps = (std::uint64_t{state_.RateConstant} + p) / (2 * p);
  return static_cast<std::uint16_t>(2 * steps);
}

void Playback::PeriodToNote(ChannelState& c) {
  if (!song_.LinearFrequencies) {
    const std::uint32_t factor = c.PeriodFactor == 0 ? 1u : c.PeriodFactor;
    std::uint64_t x = (std::uint64_t{c.Period} << 17) / factor;
    unsigned octave = 9;
    while (x > 1813) {
      --octave;
      x >>= 1;
    }
    c.Octave = static_cast<std::uint8_t>(octave);
    c.Semitone = SemitoneMap()[static_cast<std::size_t>(x)];
  }
  int semitone = c.Semitone - c.RelSemitone;
  int octave = c.Octave;
  if (semitone >= 12) {
    semitone -= 12;
    ++octave;
  } else if (semitone < 0) {
    semitone += 12;
    --octave;
  }
  c.NoteSemitone = static_cast<std::uint8_t>(semitone);
  c.NoteOctave = static_cast<std::uint8_t>(std::clamp(octave - c.RelOctave, 0, 9));
}

void Playback::FinishChannelTick(unsigned k) {
  ChannelState& c = channels_[k];

  // Note-off: with a volume envelope the fade runs; without one the note stops now.
  if (c.KeyOff == 1) {
    if (c.VolEnvFlags & 1) {
      const int faded = int{c.FadeVolume} - int{c.FadeStep};
      if (faded < 0) {
        c.KeyOff = 0;
        c.FadeVolume = 0;
        c.ChannelVolume = c.BaseVolume = 0;
      } else {
        c.FadeVolume = static_cast<std::uint16_t>(faded);
      }
    } else {
      c.ChannelVolume = c.BaseVolume = 0;
    }
  }

  // XM instruments: auto-vibrato and the two envelopes.
  if (c.XmInstrument != 0) StepXmInstrument(c);

  // Pan: the only card write made during a tick.
  if (song_.Stereo == 1) {
    c.PanPrevious = c.PanPosition;
    c.PanPosition = (c.XmInstrument != 0 && (c.PanEnvFlags & 1)) ? EnvelopedPan(c) : c.PanTarget;
    if (c.PanPosition != c.PanPrevious) WritePan(k, static_cast<std::uint8_t>(c.PanPosition >> 4));
  }

  // Final volume, 0..256.
  c.PrevFinalVolume = c.FinalVolume;
  std::uint64_t x = std::uint64_t{c.ChannelVolume} * 4u * state_.MasterVolume * state_.CurrentGlobalVolume;
  const bool envelope = (c.VolEnvFlags & 1) != 0;
  if (envelope && c.KeyOff != 0) x = (x * c.FadeVolume) >> 15;
  if (envelope) x = (x * c.VolEnvValue) >> 6;
  c.FinalVolume = static_cast<std::uint16_t>(x >> 12);

  // Pitch.
  if (c.VibratoOn != 0 || c.PeriodDelta != 0 || c.AutoVibDelta != 0) ApplyPitch(c);
}

void Playback::ApplyPitch(ChannelState& c) {
  const bool glissando = c.PortaOn == 1 && c.Glissando != 0;
  if (!song_.LinearFrequencies) {
    const std::int64_t floor = song_.PeriodFloor;
    const std::int64_t ceiling = song_.PeriodCeiling;
    const std::int64_t heard =
        std::clamp<std::int64_t>(std::int64_t{c.Period} + c.PeriodDelta + c.AutoVibDelta, floor, ceiling);
    const std::uint16_t f = FrequencyOf(static_cast<std::uint32_t>(heard));
    if (c.VibratoOn != 0) {
      c.VibratoFrequency = f;
      return;
    }
    c.Frequency = f;
    c.Period =
        static_cast<std::uint32_t>(std::clamp<std::int64_t>(std::int64_t{c.Period} + c.PeriodDelta, floor, ceiling));
    PeriodToNote(c);
    if (glissando) c.Frequency = FrequencyOf(NotePeriod(c.PeriodFactor, c.Semitone, 0, c.Octave));
    return;
  }

  // Linear mode: the pitch is octave, semitone and 1/64 semitones; a positive delta lowers it.
  std::int64_t q = (std::int64_t{c.Octave} * 12 + c.Semitone) * 64 + c.FinePitch - c.PeriodDelta;
  if (q < 0) q = 0;
  if (c.VibratoOn == 0) {
    c.FinePitch = static_cast<std::uint8_t>(q & 0x3F);
    c.Semitone = static_cast<std::uint8_t>((q >> 6) % 12);
    c.Octave = static_cast<std::uint8_t>((q >> 6) / 12);
  }
  std::int64_t r = q - c.AutoVibDelta;
  if (r < 0) r = 0;
  const unsigned fine = static_cast<unsigned>(r & 0x3F);
  const unsigned semitone = static_cast<unsigned>((r >> 6) % 12);
  const unsigned octave = static_cast<unsigned>((r >> 6) / 12);
  c.Period = NotePeriod(c.PeriodFactor, semitone, glissando ? 0 : fine, octave);
  const std::uint16_t f = FrequencyOf(c.Period);
  if (c.VibratoOn == 0) {
    PeriodToNote(c);
    c.Frequency = f;
  } else {
    c.VibratoFrequency = f;
  }
}

void Playback::PrepareVoices() {
  CardAccess card = Card();
  const std::uint16_t floor = state_.VolumeTable[0];
  const unsigned used = std::min<unsigned>(song_.UsedChannels, kMaxChannels);
  for (unsigned k = 0; k < used; ++k) {
    ChannelState& c = channels_[k];
    card.SelectVoice(k);
    if (c.VoiceAction == kVoiceNone && c.VoiceOffset == 0) continue;
    const std::uint16_t v = state_.VolumeTable[std::min<unsigned>(c.PrevFinalVolume, 256)];
    c.PrevFinalVolume = 0;
    c.TickStartVolume = 0;
    card.Write8(gf1::kRampControl, gf1::kVoiceStopped);
    card.Write8(gf1::kRampStart, static_cast<std::uint8_t>(floor >> 8));
    card.Write8(gf1::kRampEnd, static_cast<std::uint8_t>(v >> 8));
    card.Write8(gf1::kRampControl, gf1::kRampDown);
  }
}

bool Playback::ChannelHasPlayableSample(const ChannelState& c) const {
  const std::uint32_t at = SampleRecordAddress(song_, m_.Mem(), c.Instrument, c.SampleIndex);
  return at != 0 && m_.Mem().Read8(at + sample_field::kMuted) != 1;
}

void Playback::ProgramVoices() {
  CardAccess card = Card();
  const unsigned used = std::min<unsigned>(song_.UsedChannels, kMaxChannels);
  for (unsigned k = 0; k < used; ++k) {
    ChannelState& c = channels_[k];
    card.SelectVoice(k);

    if (c.VoiceAction == kVoiceNone && c.VoiceOffset != 0) {
      card.WriteAddress(gf1::kCurrentAddressHigh, c.StartAddress + c.VoiceOffset);  // a move without a restart
      card.SettlingDelay();
    }
    if (c.VoiceAction == kVoiceStop || c.VoiceAction == kVoiceStart) {
      card.Write8(gf1::kVoiceControl, gf1::kVoiceStopped);
      card.SettlingDelay();
      card.WriteAddress(gf1::kCurrentAddressHigh, c.StartAddress + c.VoiceOffset);
      card.SettlingDelay();
      card.WriteAddress(gf1::kEndHigh, c.EndAddress);
      card.WriteAddress(gf1::kLoopStartHigh, c.LoopAddress);
      card.Write8(gf1::kVoiceControl, gf1::kVoiceStopped);
    }

    // The level meter follows the volume when it changed during the tick (or the voice
    // restarted: PrepareVoices zeroed TickStartVolume).
    if (c.ChannelVolume != c.TickStartVolume) c.Level = static_cast<std::uint8_t>(c.ChannelVolume);

    std::uint16_t v = c.FinalVolume;
    if (((state_.ChannelMask >> k) & 1u) == 0 || !ChannelHasPlayableSample(c)) {
      v = 0;
      c.Level = 0;
    }

    const std::uint16_t n = state_.VolumeTable[std::min<unsigned>(v, 256)];
    const std::uint16_t o = state_.VolumeTable[std::min<unsigned>(c.PrevFinalVolume, 256)];
    card.Write8(gf1::kRampControl, gf1::kVoiceStopped);
    if ((n >> 8) == (o >> 8)) {
      card.Write16(gf1::kCurrentVolume, n);
    } else {
      card.Write8(gf1::kRampStart, static_cast<std::uint8_t>(std::min(n, o) >> 8));
      card.Write8(gf1::kRampEnd, static_cast<std::uint8_t>(std::max(n, o) >> 8));
      card.Write8(gf1::kRampControl, n < o ? gf1::kRampDown : gf1::kRampUp);
    }

    const std::uint16_t f = c.VibratoOn != 0 ? c.VibratoFrequency
                            : c.ArpOn != 0   ? c.ArpFrequencies[c.ArpIndex % 3]
                                             : c.Frequency;
    // The plain frequency goes back on the first row after a vibrato or an arpeggio, the
    // volume column's vibrato (VibratoOn 2) included: LastFrequency follows the plain value,
    // so without this the card would keep the last bent value until the pitch next changed.
    if (c.VibratoOn != 0 || c.ArpOn != 0 || c.VibratoWasOn != 0 || c.ArpWasOn == 1 || f != c.LastFrequency) {
      card.Write16(gf1::kFrequencyControl, f);
    }
    c.LastFrequency = c.Frequency;
  }

  // All voices of a tick start together, once their addresses, volumes and frequencies are in.
  for (unsigned k = 0; k < used; ++k) {
    ChannelState& c = channels_[k];
    if (c.VoiceAction == kVoiceStart) {
      card.SelectVoice(k);
      card.Write8(gf1::kVoiceControl, gf1::VoiceStartMode(c.VoiceLoopType, c.SixteenBit == 1));
      card.SettlingDelay();
    }
  }
  for (unsigned k = 0; k < used; ++k) {
    channels_[k].VoiceAction = kVoiceNone;
    channels_[k].VoiceOffset = 0;
  }
}

// The start pan of a ChannelPan code and its register value: 20h + p is the absolute
// position p; 0, 1, 2 spread left, centre, right by the separation.
std::uint8_t Playback::StartPan(std::uint8_t code, std::int8_t separation, std::uint8_t& reg) const {
  if (code & 0x20) {
    reg = code;
    return static_cast<std::uint8_t>((code & 0x0F) * 17);
  }
  const std::uint8_t pan = static_cast<std::uint8_t>((int{code} - 1) * separation + 128);
  reg = static_cast<std::uint8_t>(pan >> 4);
  return pan;
}

void Playback::WritePan(unsigned voice, std::uint8_t reg) {
  CardAccess card = Card();
  card.SelectVoice(voice);
  card.Write8(gf1::kPan, reg);
}

}  // namespace player
