// Playback: the tick interrupt on either time base, row and order sequencing, the voice
// programming, the level meters and the query and control operations. One instance plays
// the player's one song; it reads only the song model, never the module file.
#pragma once

#include <array>
#include <cstdint>
#include <functional>

#include "machine/machine.h"
#include "player/card_access.h"
#include "player/gus_config.h"
#include "player/play/playback_state.h"
#include "player/song.h"

namespace player {

// What one row tick played, for an observer that follows the song. Observers only read: the
// song plays the same with or without one.
struct RowPlayed {
  std::uint16_t order = 0;  // the order position whose pattern was decoded
  std::uint16_t row = 0;
  bool delayRepeat = false;  // a pattern delay playing its row once more
  bool loopJump = false;     // a pattern loop jumped back to this row
};
using RowObserver = std::function<void(const RowPlayed&)>;

// The pattern-loop counter of each channel (0..31), then the song-wide loop's.
using LoopCounters = std::array<std::uint8_t, kMaxChannels + 1>;

class Playback {
 public:
  Playback(machine::Machine& m, Song& song, GusConfig& gus);
  // Gives the interrupt back if the song still plays, so no vector leads to a gone handler.
  ~Playback() { StopPlayback(); }
  Playback(const Playback&) = delete;
  Playback& operator=(const Playback&) = delete;

  // --- Start and stop (installs and removes TickHandler) ---
  void StartPlayback(std::uint8_t volume, std::int8_t panSeparation, bool useGusTimer);
  void StopPlayback();
  bool Playing() const { return playing_; }

  // --- What the card reset and the loaders ask of playback ---
  void StoreRateConstant(std::uint16_t usedChannels);
  std::uint16_t FirstVolumeEntry() const { return state_.VolumeTable[0]; }

  // --- Queries ---
  std::uint16_t GetOrder() const { return state_.NextOrder == 0 ? 0 : state_.NextOrder - 1; }
  std::uint8_t GetRow() const { return static_cast<std::uint8_t>(state_.CurrentRow); }
  std::uint8_t GetChannelLevel(std::uint16_t ch) const { return ch < kMaxChannels ? channels_[ch].Level : 0; }
  std::uint8_t GetChannelNote(std::uint16_t ch) const;
  std::uint8_t GetChannelOctave(std::uint16_t ch) const;
  std::uint16_t GetChannelVolume(std::uint16_t ch) const;
  std::uint8_t GetChannelCommand(std::uint16_t ch) const;
  std::uint8_t GetChannelInfo(std::uint16_t ch) const;
  std::uint16_t GetChannelInstrument(std::uint16_t ch) const;
  std::uint16_t GetChannelSample(std::uint16_t ch) const;
  std::uint8_t GetChannelTriggered(std::uint16_t ch) const;
  std::uint16_t GetChannelPan(std::uint16_t ch) const;
  std::uint8_t IsChannelMuted(std::uint16_t ch) const;
  std::uint8_t GetOrderPattern() const;
  std::uint16_t GetPatternRows(std::uint16_t position) const;
  std::uint16_t GetGlobalVolume() const { return state_.CurrentGlobalVolume; }
  std::uint16_t GetMasterVolume() const { return state_.MasterVolume; }
  std::uint16_t GetSpeed() const { return state_.Speed; }
  std::uint16_t GetTempo() const { return state_.Tempo; }
  std::uint16_t GetPlaySeconds() const;
  std::uint32_t GetInterruptCount() const { return state_.InterruptCount; }
  std::uint8_t GetLoopCount() const { return state_.LoopCount; }
  bool IsPaused() const { return state_.Paused != 0; }
  LoopCounters GetLoopCounters() const;
  const char* GetSongName() const { return song_.SongName.data(); }
  std::uint8_t GetModuleFormat() const { return static_cast<std::uint8_t>(song_.Format); }
  std::uint16_t GetOrderCount() const { return song_.OrderCount; }
  std::uint16_t GetPatternCount() const { return song_.ReferencedPatterns; }
  std::uint16_t GetInstrumentCount() const { return song_.InstrumentCount; }
  std::uint16_t GetChannelCount() const { return song_.ChannelCount; }
  std::uint16_t GetUsedChannels() const { return song_.UsedChannels; }
  std::uint16_t GetRestartPosition() const { return song_.RestartOrder; }
  std::uint32_t GetPatternBytes() const { return song_.PatternBytes; }
  std::uint32_t GetInstrumentBytes() const { return song_.InstrumentBytes; }
  std::uint32_t GetModuleBytes() const { return song_.ModuleBytes; }
  std::uint32_t GetCardMemoryUsed() const;

  // --- Controls ---
  std::uint8_t TogglePause();
  void SetGlobalVolume(std::uint16_t v) { state_.CurrentGlobalVolume = v > 64 ? 64 : v; }
  void SetMasterVolume(std::uint16_t v) { state_.MasterVolume = v > 64 ? 64 : v; }
  void ResetGlobalVolume() { state_.CurrentGlobalVolume = song_.GlobalVolume; }
  void SetSpeed(std::uint16_t s);
  void SetTempo(std::uint16_t t);
  void RestoreSongTempo();
  void SetPosition(std::uint16_t n);
  void SetPanSeparation(std::int8_t separation);
  void SetChannelPan(std::uint16_t ch, std::uint8_t pan);
  void SetChannelMute(std::uint16_t ch, std::uint8_t muted);
  void SetPanCommands(std::uint8_t on) { state_.PanCommandsOn = on; }
  void SetSpeedZeroEnds(std::uint8_t on) { state_.SpeedZeroEnds = on; }
  void SetFxxAsSpeed(std::uint8_t on) { state_.FxxAsSpeed = on; }
  std::uint8_t FxxAsSpeed() const { return state_.FxxAsSpeed; }
  void SetAmigaLimits(std::uint8_t on);
  void StopVoice(std::uint16_t voice);
  void PlaySample(std::uint16_t voice, std::uint16_t instrument, std::uint16_t sample, std::uint16_t semitone,
                  std::uint16_t octave);
  // Called at the end of every row tick, inside the interrupt; an empty one removes it.
  void SetRowObserver(RowObserver observer) { rowObserver_ = std::move(observer); }

  // --- The playback variables, for the effect actions and for tests ---
  PlaybackState& State() { return state_; }
  const PlaybackState& State() const { return state_; }
  ChannelState& Channel(unsigned k) { return channels_[k % kMaxChannels]; }
  const ChannelState& Channel(unsigned k) const { return channels_[k % kMaxChannels]; }
  const Song& CurrentSong() const { return song_; }
  machine::Machine& Machine() { return m_; }
  // The far pointer that leads to TickHandler (registered once, at construction).
  machine::FarPointer TickHandlerPointer() const { return handler_; }

  // --- Sequencing (inside the tick; public for the effect actions) ---
  void SetTempoIncrement();  // TickIncrement from Tempo and the song's tempo rule
  // The period of semitone s, fine f, octave o for a channel's PeriodFactor.
  static std::uint32_t NotePeriod(std::uint32_t periodFactor, unsigned semitone, unsigned fine, unsigned octave);
  std::uint16_t FrequencyOf(std::uint32_t period) const;
  // A note that starts (at tick 0 or delayed) ends a note-off, except under XM's rules.
  void ReleaseKeyOffForNewNote(ChannelState& c) const;

 private:
  // The interrupt and its pieces (playback.cpp).
  void TickHandler();
  void StepLevelMeters();
  void EndOfInterrupt();
  std::uint8_t CardIrqVector() const;
  void StartChannels(std::int8_t panSeparation);
  CardAccess Card() { return CardAccess(m_, gus_.GusPort); }
  bool CardPresent() const { return CardAccess(m_, gus_.GusPort).Present(); }

  // Sequencing (sequencer.cpp).
  void MusicTick();
  void RowTick();
  void EffectTick();
  void CellStart(unsigned k);
  void InstrumentAndSample(unsigned k, ChannelState& c);
  void SilenceChannel(ChannelState& c);
  void StartNote(ChannelState& c);
  void DecodeRow();
  std::uint8_t PatternAt(std::uint16_t position) const;

  // Voices (voices.cpp).
  void FinishChannelTick(unsigned k);
  void ApplyPitch(ChannelState& c);
  void PeriodToNote(ChannelState& c);
  void PrepareVoices();
  void ProgramVoices();
  bool ChannelHasPlayableSample(const ChannelState& c) const;
  std::uint8_t StartPan(std::uint8_t code, std::int8_t separation, std::uint8_t& reg) const;
  void WritePan(unsigned voice, std::uint8_t reg);

  machine::Machine& m_;
  Song& song_;
  GusConfig& gus_;
  PlaybackState state_{};
  std::array<ChannelState, kMaxChannels> channels_{};
  machine::FarPointer handler_{};
  std::uint8_t installedVector_ = 0;
  bool playing_ = false;
  RowObserver rowObserver_;
};

}  // namespace player
