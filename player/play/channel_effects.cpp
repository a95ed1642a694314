// Channel effects that act on the voice rather than on pitch or volume alone: panning and
// its slide, the sample offset, the retrigger with its volume change, and the note delay.
#include <algorithm>

#include "player/play/channel_effects.h"
#include "player/play/playback.h"

namespace player {
namespace {

constexpr unsigned High(std::uint8_t parameter) { return parameter >> 4; }
constexpr unsigned Low(std::uint8_t parameter) { return parameter & 0x0F; }

// The retrigger's volume change x: 0 and 8 none, 1..5 down by 1..16, 6 two thirds, 7 half,
// 9..13 up by 1..16, 14 one and a half, 15 double; rounded down, kept in 0..64.
int RetriggerVolume(int volume, unsigned change) {
  // clang-format off
  switch (change) {
    case 1: case 2: case 3: case 4: case 5: return volume - (1 << (change - 1));
    case 6: return volume * 2 / 3;
    case 7: return volume / 2;
    case 9: case 10: case 11: case 12: case 13: return volume + (1 << (change - 9));
    case 14: return volume * 3 / 2;
    case 15: return volume * 2;
    default: return volume;
  }
  // clang-format on
}

// One count of the retrigger: every y counts the sample restarts and the volume changes.
void CountRetrigger(ChannelState& c, std::uint8_t parameter) {
  if (parameter == 0) parameter = c.LastInfo;  // the memory, without storing it
  ++c.RetrigCount;
  if (c.RetrigCount >= Low(parameter)) {
    c.RetrigCount = 0;
    c.VoiceAction = kVoiceStart;
    c.ChannelVolume = static_cast<std::uint16_t>(std::clamp(RetriggerVolume(c.ChannelVolume, High(parameter)), 0, 64));
  }
  c.BaseVolume = c.ChannelVolume;
}

}  // namespace

// 08h set panning, 0..255, unless pan commands are switched off.
void SetPanningRow(Playback& p, ChannelState& c, std::uint8_t parameter) {
  if (p.State().PanCommandsOn) c.PanTarget = parameter;
}

// 09h sample offset: only with a note started in this cell; memory. The note plays from
// position parameter x 256. An offset at or past the sample's end plays from the start, or,
// under the XM rule, stops the voice instead of starting it. The offset counts sample
// positions, so for 16-bit data in card memory the end is half the sample's byte length:
// an offset is never added past the sample's end.
void SampleOffsetRow(Playback& p, ChannelState& c, std::uint8_t parameter) {
  if (c.Triggered != 1) return;
  std::uint32_t offset = TakeMemory(c, parameter) * 256u;
  const std::uint32_t limit = c.SixteenBit == 1 ? c.OffsetLimit / 2 : c.OffsetLimit;
  if (offset >= limit) {
    offset = 0;
    if (p.CurrentSong().XmOffsetRule == 1) c.VoiceAction = kVoiceStop;
  }
  c.VoiceOffset = static_cast<std::uint16_t>(offset);
}

// 18h panning slide: memory; effect ticks right by x, or left by y when x is 0.
void PanningSlideRow(Playback&, ChannelState& c, std::uint8_t parameter) { TakeMemory(c, parameter); }
void PanningSlideTick(Playback& p, ChannelState& c, std::uint8_t parameter) {
  if (!p.State().PanCommandsOn) return;
  const int target = High(parameter) > 0 ? c.PanTarget + static_cast<int>(High(parameter))
                                         : c.PanTarget - static_cast<int>(Low(parameter));
  c.PanTarget = static_cast<std::uint8_t>(std::clamp(target, 0, 255));
}

// 19h retrigger xy: the sample restarts every y ticks with volume change x. The count runs on
// across consecutive retrigger rows (their tick 0 counts too); a first retrigger row starts
// counting on its first effect tick.
void RetriggerRow(Playback&, ChannelState& c, std::uint8_t parameter) {
  if (c.PrevCommand == kCmdRetrigger) {
    CountRetrigger(c, parameter);
  } else {
    c.BaseVolume = c.ChannelVolume;
  }
}
void RetriggerTick(Playback&, ChannelState& c, std::uint8_t parameter) { CountRetrigger(c, parameter); }

// 1Dh note delay: the cell's note starts on effect tick n (bits 0-6) instead of tick 0.
// Tick 0 undoes the default volume an instrument number has set, unless bit 7 asks to keep it.
void NoteDelayRow(Playback&, ChannelState& c, std::uint8_t parameter) {
  if ((parameter & 0x80) == 0) c.ChannelVolume = c.BaseVolume = c.TickStartVolume;
}

void NoteDelayTick(Playback& p, ChannelState& c, std::uint8_t parameter) {
  if (c.RowTick < (parameter & 0x7F) || c.RowNote >= 0xFD) return;
  c.NoteOctave = c.RowNote >> 4;
  c.NoteSemitone = c.RowNote & 0x0F;
  int semitone = c.NoteSemitone + c.RelSemitone;
  int octave = c.NoteOctave;
  if (semitone >= 12) {
    semitone -= 12;
    ++octave;
  }
  c.Semitone = static_cast<std::uint8_t>(semitone);
  c.Octave = static_cast<std::uint8_t>(std::clamp(octave + c.RelOctave, 0, 9));
  c.RowNote = kNoNote;  // it starts once
  p.ReleaseKeyOffForNewNote(c);
  if (c.VolumeColumn <= 0x40) {
    SetChannelVolume(c, c.VolumeColumn);
  } else if (c.RowInstrument != kNoInstrument) {
    SetChannelVolume(c, c.SampleVolume);
  }
  c.VibratoPos = 0x80;
  c.TremoloPos = 0x80;
  c.Triggered = 1;
  c.LevelClock = 0;
  c.Period = Playback::NotePeriod(c.PeriodFactor, c.Semitone, 0, c.Octave);
  c.Frequency = p.FrequencyOf(c.Period);
  c.VoiceAction = kVoiceStart;
}

}  // namespace player
