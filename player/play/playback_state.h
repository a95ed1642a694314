// The player's playback variables: one PlaybackState for the song as a whole and one
// ChannelState per channel (channel k drives card voice k). The tick handler is their only
// writer while the song plays; the foreground reads single fields of them.
#pragma once

#include <array>
#include <cstdint>

#include "machine/types.h"
#include "player/play/tables.h"

namespace player {

struct ChannelState {
  // cell and instrument
  std::uint8_t RowInstrument = 0;
  std::uint16_t Instrument = 0;  // FFh = none
  std::uint16_t PrevInstrument = 0;
  std::uint16_t SampleIndex = 0;
  // sample on the voice (card addresses; the GF1 16-bit form for 16-bit samples)
  std::uint32_t StartAddress = 0;
  std::uint32_t EndAddress = 0;
  std::uint32_t LoopAddress = 0;
  std::uint32_t OffsetLimit = 0;
  std::uint8_t VoiceLoopType = 0;
  std::uint32_t PeriodFactor = 0;
  // volumes
  std::uint16_t SampleVolume = 0;
  std::uint16_t SavedSampleVolume = 0;
  std::uint8_t SamplePan = 0;
  // XM envelopes
  std::uint8_t VolEnvFlags = 0;
  std::uint8_t VolEnvLoopStart = 0;
  std::uint8_t VolEnvLoopEnd = 0;
  std::uint8_t VolEnvCount = 0;
  std::uint16_t VolEnvTick = 0;
  std::uint8_t VolEnvPoint = 0;
  std::uint8_t VolEnvValue = 0;
  std::array<std::uint16_t, 12> VolEnvTicks{};
  std::array<std::uint8_t, 12> VolEnvValues{};
  std::uint8_t VolEnvSustain = 0;
  std::uint8_t PanEnvFlags = 0;
  std::uint8_t PanEnvLoopStart = 0;
  std::uint8_t PanEnvLoopEnd = 0;
  std::uint8_t PanEnvCount = 0;
  std::uint16_t PanEnvTick = 0;
  std::uint8_t PanEnvPoint = 0;
  std::uint8_t PanEnvValue = 0;
  std::array<std::uint16_t, 12> PanEnvTicks{};
  std::array<std::uint8_t, 12> PanEnvValues{};
  std::uint8_t PanEnvSustain = 0;
  // panning
  std::uint8_t PanTarget = 0;    // 0..255 as the song set it
  std::uint8_t PanPosition = 0;  // 0..255 last sent to the card
  std::uint8_t PanPrevious = 0;
  // instrument, vibrato and pitch
  std::uint8_t XmInstrument = 0;
  std::uint8_t RelSemitone = 0;
  std::int8_t RelOctave = 0;
  std::uint16_t AutoVibWave = 0;
  std::uint8_t AutoVibSweep = 0;
  std::uint8_t AutoVibSweepPos = 0;  // FFh = sweep finished
  std::uint8_t AutoVibDepth = 0;
  std::uint8_t AutoVibRate = 0;
  std::uint8_t AutoVibPos = 0;
  std::int32_t AutoVibDelta = 0;
  std::uint16_t FadeStep = 0;
  std::uint16_t FadeVolume = 0;  // 8000h = full
  std::uint8_t SixteenBit = 0;
  std::uint8_t RowNote = 0;
  std::uint8_t NoteSemitone = 0;
  std::uint8_t Semitone = 0;
  std::uint8_t NoteOctave = 0;
  std::uint8_t Octave = 0;
  std::uint8_t FinePitch = 0;  // 0..63, linear mode
  std::uint32_t Period = 0;
  std::int32_t PeriodDelta = 0;
  std::uint16_t Frequency = 0;  // GF1 frequency control value
  std::uint16_t LastFrequency = 0;
  // volume state
  std::uint16_t ChannelVolume = 0;  // 0..64
  std::uint16_t BaseVolume = 0;     // before tremolo and tremor
  std::uint16_t TickStartVolume = 0;
  std::uint16_t FinalVolume = 0;  // 0..256
  std::uint16_t PrevFinalVolume = 0;
  std::uint8_t VolumeColumn = 0;
  std::uint8_t KeyOff = 0;
  // command
  std::uint8_t Command = 0;
  std::uint8_t Info = 0;
  std::uint8_t PrevCommand = 0;
  std::uint8_t LastInfo = 0;
  std::uint8_t RowTick = 0;
  // effect memories
  std::uint8_t RetrigCount = 0;
  std::uint8_t VibratoPos = 0;
  std::uint8_t VibratoDepth = 0;
  std::uint8_t VibratoSpeed = 0;
  std::uint8_t VibratoWasOn = 0;
  std::uint8_t VibratoOn = 0;
  std::uint16_t VibratoFrequency = 0;
  std::uint8_t TremoloPos = 0;
  std::uint8_t TremoloDepth = 0;
  std::uint8_t TremoloSpeed = 0;
  std::uint32_t PortaTarget = 0;
  std::uint16_t PortaSpeed = 0;
  std::uint8_t PortaOn = 0;
  std::uint8_t TremorCount = 0;
  std::uint8_t TremorOn = 0;
  std::uint8_t TremorOnTime = 0;
  std::uint8_t TremorOffTime = 0;
  std::uint16_t TremorVolume = 0;
  std::uint8_t LoopJump = 0;
  std::uint8_t LoopCounter = 0;
  std::uint16_t LoopRow = 0;
  std::array<std::uint16_t, 3> ArpFrequencies{};
  std::uint16_t ArpIndex = 0;
  std::uint8_t ArpOn = 0;
  std::uint8_t ArpWasOn = 0;
  std::uint8_t Glissando = 0;
  // voice control
  std::uint16_t VoiceOffset = 0;  // added to StartAddress at the next voice write
  std::uint8_t VoiceAction = 0;   // 0 none, 1 stop, 2 start
  // level meter
  std::uint8_t Level = 0;
  std::uint8_t LevelClock = 0;
  std::uint8_t NewNote = 0;
  std::uint8_t Triggered = 0;
};

constexpr std::uint8_t kVoiceNone = 0;
constexpr std::uint8_t kVoiceStop = 1;
constexpr std::uint8_t kVoiceStart = 2;
constexpr std::uint32_t kStartPeriod = 0x3580;  // 13,696: C-1 of an 8,363 Hz sample
constexpr std::uint32_t kNeutralPeriodFactor = 0x1000;

struct PlaybackState {
  // timing
  std::uint16_t InterruptRate = 0;
  std::uint8_t Tempo = 0;
  std::uint16_t SongTempo = 0;
  std::uint32_t TickIncrement = 0;
  std::uint32_t TickPhase = 0;
  std::uint32_t InterruptsSinceTick = 0;
  std::uint32_t InterruptCount = 0;
  std::uint16_t BiosCountdown = 0;
  std::uint8_t Paused = 0;
  machine::FarPointer SavedVector{};
  std::uint8_t SavedMixControl = 0;
  // sequencing
  std::uint16_t Speed = 0;
  std::uint16_t SongSpeed = 0;
  std::uint16_t TickCountdown = 0;
  std::uint16_t NextOrder = 0;
  std::uint16_t CurrentOrder = 0;
  std::uint16_t ReadRow = 0;
  std::uint16_t RowCounter = 0;
  std::uint16_t CurrentRow = 0;
  std::uint8_t BreakRow = 0;
  std::uint8_t LastBreakRow = 0;
  std::uint8_t JumpPending = 0;
  std::uint16_t JumpOrder = 0;
  std::uint8_t BreakGuard = 0;
  std::uint8_t LoopCount = 0;
  std::uint8_t DelayActive = 0;
  std::uint8_t DelayCount = 0;
  std::uint16_t DelayRow = 0;
  std::uint8_t SongLoopJump = 0;
  std::uint8_t SongLoopCount = 0;
  std::uint16_t SongLoopRow = 0;
  std::uint16_t CurrentGlobalVolume = 0;
  std::uint16_t MasterVolume = 0;
  std::uint32_t ChannelMask = 0;
  std::uint16_t VibratoWave = kWaveSine;
  std::uint16_t TremoloWave = kWaveSine;
  std::uint32_t RateConstant = 0;
  std::uint8_t PanCommandsOn = 1;
  std::uint8_t SpeedZeroEnds = 1;
  std::uint8_t FxxAsSpeed = 0;
  // The volume table StartPlayback builds (0 until then: the first card reset writes 4E20h).
  VolumeTableType VolumeTable{};
};

constexpr std::uint8_t kLoopCountSongEnded = 0xFF;

}  // namespace player
