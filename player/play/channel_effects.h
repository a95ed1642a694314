// The channel effects: what each command of the internal vocabulary does on tick 0 of its row
// (the ...Row actions) and on the row's effect ticks (the ...Tick actions), and the same for
// the volume column's commands. effects.cpp puts them into the command tables; each action
// only changes the channel's and the song's playback state, and FinishChannelTick turns the
// result into card writes.
//
// In the actions, x is the parameter's high nibble and y its low nibble. "volume" is the
// channel volume: it is limited to 0..64 and the base volume follows it.
#pragma once

#include <algorithm>
#include <cstdint>

#include "player/play/effects.h"
#include "player/play/playback_state.h"

namespace player {

// Parameter memory of the commands that have one: a parameter of 0 takes the channel's
// remembered parameter, and the result becomes the row's parameter, which the effect ticks
// then see. One memory per channel, shared by every command.
inline std::uint8_t TakeMemory(ChannelState& c, std::uint8_t parameter) {
  if (parameter == 0) parameter = c.LastInfo;
  c.Info = parameter;
  return parameter;
}

// Sets the volume, limited to 0..64; the base volume (before tremolo and tremor) follows.
inline void SetChannelVolume(ChannelState& c, int volume) {
  c.ChannelVolume = c.BaseVolume = static_cast<std::uint16_t>(std::clamp(volume, 0, 64));
}
inline void SlideVolume(ChannelState& c, int delta) { SetChannelVolume(c, int{c.ChannelVolume} + delta); }

// --- Pitch (pitch_effects.cpp) ---
void ArpeggioRow(Playback& p, ChannelState& c, std::uint8_t parameter);                    // 00h
void PortamentoUpRow(Playback& p, ChannelState& c, std::uint8_t parameter);                // 01h
void PortamentoUpTick(Playback& p, ChannelState& c, std::uint8_t parameter);               // 01h
void PortamentoDownRow(Playback& p, ChannelState& c, std::uint8_t parameter);              // 02h
void PortamentoDownTick(Playback& p, ChannelState& c, std::uint8_t parameter);             // 02h
void TonePortamentoRow(Playback& p, ChannelState& c, std::uint8_t parameter);              // 03h
void TonePortamentoTick(Playback& p, ChannelState& c, std::uint8_t parameter);             // 03h
void VibratoRow(Playback& p, ChannelState& c, std::uint8_t parameter);                     // 04h, 24h
void VibratoTick(Playback& p, ChannelState& c, std::uint8_t parameter);                    // 04h
void TonePortamentoVolumeSlideRow(Playback& p, ChannelState& c, std::uint8_t parameter);   // 05h
void TonePortamentoVolumeSlideTick(Playback& p, ChannelState& c, std::uint8_t parameter);  // 05h
void VibratoVolumeSlideRow(Playback& p, ChannelState& c, std::uint8_t parameter);          // 06h
void VibratoVolumeSlideTick(Playback& p, ChannelState& c, std::uint8_t parameter);         // 06h
void FinePortamentoUpRow(Playback& p, ChannelState& c, std::uint8_t parameter);            // 11h
void FinePortamentoDownRow(Playback& p, ChannelState& c, std::uint8_t parameter);          // 12h
void GlissandoControlRow(Playback& p, ChannelState& c, std::uint8_t parameter);            // 13h
void VibratoWaveformRow(Playback& p, ChannelState& c, std::uint8_t parameter);             // 14h
void SetFinetuneRow(Playback& p, ChannelState& c, std::uint8_t parameter);                 // 15h
void TremoloWaveformRow(Playback& p, ChannelState& c, std::uint8_t parameter);             // 17h
void ExtraFinePortamentoUpRow(Playback& p, ChannelState& c, std::uint8_t parameter);       // 21h
void ExtraFinePortamentoDownRow(Playback& p, ChannelState& c, std::uint8_t parameter);     // 22h
void FineVibratoTick(Playback& p, ChannelState& c, std::uint8_t parameter);                // 24h

// The waveform a waveform command's parameter selects (0 sine, 1 ramp down, 2 square,
// 3 random; the bits above 1 are not part of the choice).
std::uint16_t WaveformOfParameter(std::uint8_t parameter);

// --- Volume (volume_effects.cpp) ---
void TremoloRow(Playback& p, ChannelState& c, std::uint8_t parameter);              // 07h
void TremoloTick(Playback& p, ChannelState& c, std::uint8_t parameter);             // 07h
void VolumeSlideRow(Playback& p, ChannelState& c, std::uint8_t parameter);          // 0Ah
void VolumeSlideTick(Playback& p, ChannelState& c, std::uint8_t parameter);         // 0Ah
void SetVolumeRow(Playback& p, ChannelState& c, std::uint8_t parameter);            // 0Ch
void FineVolumeSlideUpRow(Playback& p, ChannelState& c, std::uint8_t parameter);    // 1Ah
void FineVolumeSlideDownRow(Playback& p, ChannelState& c, std::uint8_t parameter);  // 1Bh
void NoteCutTick(Playback& p, ChannelState& c, std::uint8_t parameter);             // 1Ch
void TremorRow(Playback& p, ChannelState& c, std::uint8_t parameter);               // 20h
void TremorTick(Playback& p, ChannelState& c, std::uint8_t parameter);              // 20h
void SetGlobalVolumeRow(Playback& p, ChannelState& c, std::uint8_t parameter);      // 23h
void GlobalVolumeSlideRow(Playback& p, ChannelState& c, std::uint8_t parameter);    // 25h
void GlobalVolumeSlideTick(Playback& p, ChannelState& c, std::uint8_t parameter);   // 25h

// --- Panning, sample position, retrigger, note delay (channel_effects.cpp) ---
void SetPanningRow(Playback& p, ChannelState& c, std::uint8_t parameter);     // 08h
void SampleOffsetRow(Playback& p, ChannelState& c, std::uint8_t parameter);   // 09h
void PanningSlideRow(Playback& p, ChannelState& c, std::uint8_t parameter);   // 18h
void PanningSlideTick(Playback& p, ChannelState& c, std::uint8_t parameter);  // 18h
void RetriggerRow(Playback& p, ChannelState& c, std::uint8_t parameter);      // 19h
void RetriggerTick(Playback& p, ChannelState& c, std::uint8_t parameter);     // 19h
void NoteDelayRow(Playback& p, ChannelState& c, std::uint8_t parameter);      // 1Dh
void NoteDelayTick(Playback& p, ChannelState& c, std::uint8_t parameter);     // 1Dh

// --- The volume column's commands (volume_effects.cpp); each gets the whole volume byte ---
void ColumnSlideDownRow(Playback& p, ChannelState& c, std::uint8_t volume);        // 50h..5Fh
void ColumnSlideDownTick(Playback& p, ChannelState& c, std::uint8_t volume);       // 50h..5Fh
void ColumnSlideUpRow(Playback& p, ChannelState& c, std::uint8_t volume);          // 60h..6Fh
void ColumnSlideUpTick(Playback& p, ChannelState& c, std::uint8_t volume);         // 60h..6Fh
void ColumnFineSlideDownRow(Playback& p, ChannelState& c, std::uint8_t volume);    // 70h..7Fh
void ColumnFineSlideUpRow(Playback& p, ChannelState& c, std::uint8_t volume);      // 80h..8Fh
void ColumnVibratoSpeedRow(Playback& p, ChannelState& c, std::uint8_t volume);     // 90h..9Fh
void ColumnVibratoRow(Playback& p, ChannelState& c, std::uint8_t volume);          // A0h..AFh
void ColumnVibratoTick(Playback& p, ChannelState& c, std::uint8_t volume);         // A0h..AFh
void ColumnSetPanningRow(Playback& p, ChannelState& c, std::uint8_t volume);       // B0h..BFh
void ColumnPanSlideLeftTick(Playback& p, ChannelState& c, std::uint8_t volume);    // C0h..CFh
void ColumnPanSlideRightTick(Playback& p, ChannelState& c, std::uint8_t volume);   // D0h..DFh
void ColumnTonePortamentoRow(Playback& p, ChannelState& c, std::uint8_t volume);   // E0h..EFh
void ColumnTonePortamentoTick(Playback& p, ChannelState& c, std::uint8_t volume);  // E0h..EFh

}  // namespace player
