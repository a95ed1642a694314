// The player's programming interface: one global song, the card's settings, the load and
// release of a module, the record queries, and (in its own section) playback. Every
// operation is a plain call on the caller's thread; nothing calls back.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <utility>

#include "player/gus_config.h"
#include "player/load/load_frame.h"
#include "player/play/playback.h"
#include "player/song.h"

namespace machine {
class Machine;
}

namespace player {

class Player {
 public:
  explicit Player(machine::Machine& m);
  Player(const Player&) = delete;
  Player& operator=(const Player&) = delete;

  // --- Card settings --------------------------------------------------------------------
  // From the program's ULTRASND (port,DMA1,DMA2,IRQ1,IRQ2); 0 when it is absent.
  std::uint8_t GetUltrasndIrq();
  std::uint8_t GetUltrasndDma();
  std::uint16_t GetUltrasndPort();
  void SetGusIrq(std::uint8_t irq) { gus_.GusIrq = irq; }
  void SetGusDma(std::uint8_t dma) { gus_.GusDma = dma; }
  void SetGusPort(std::uint16_t port) { gus_.GusPort = port; }
  // Line input on (1) or off (0), microphone on (1) or off (0), in the card's mix control.
  void SetLineInput(std::uint8_t enabled) { gus_.LineInputOff = enabled ^ 1; }
  void SetMicInput(std::uint8_t enabled) { gus_.MicInputOn = static_cast<std::uint8_t>(enabled << 2); }

  // --- Loading --------------------------------------------------------------------------
  // Loads the module that starts at byte `offset` of the file; samples go to the card by DMA
  // when `useDma` and a DMA channel is set. The result is the LoadError (0 = loaded).
  std::uint8_t LoadModule(std::string_view fileName, std::int32_t offset, bool useDma);
  // The load without sample data.
  std::uint16_t LoadSongOnly(const char* path, std::uint32_t offset, std::uint8_t useDma);
  // Stops playback, then gives back the song's memory blocks; a second call does nothing.
  void FreeModule();
  // The text of a LoadError ("File not found", ...); the empty text for 0.
  static const char* LoadErrorText(std::uint8_t error) { return player::LoadErrorText(error); }

  // --- Record queries (0-based numbers; out of range: the empty text, 0, no change) -----
  const char* GetInstrumentName(std::uint16_t instrument);
  std::uint8_t GetSampleCount(std::uint16_t instrument);
  const char* GetSampleName(std::uint16_t instrument, std::uint16_t sample);
  std::uint32_t GetSampleLength(std::uint16_t instrument, std::uint16_t sample);
  std::uint32_t GetSampleEnd(std::uint16_t instrument, std::uint16_t sample);
  std::uint32_t GetSampleLoopStart(std::uint16_t instrument, std::uint16_t sample);
  std::uint16_t GetSampleRate(std::uint16_t instrument, std::uint16_t sample);
  std::uint8_t GetSampleVolume(std::uint16_t instrument, std::uint16_t sample);
  std::uint8_t GetSamplePan(std::uint16_t instrument, std::uint16_t sample);
  std::uint8_t GetSampleLoopType(std::uint16_t instrument, std::uint16_t sample);
  std::uint8_t GetSampleBits(std::uint16_t instrument, std::uint16_t sample);
  std::uint8_t GetSampleMuted(std::uint16_t instrument, std::uint16_t sample);
  // 1 = the sample plays at volume 0.
  void SetSampleMuted(std::uint16_t instrument, std::uint16_t sample, std::uint8_t muted);

  // --- The model, for playback and inspection -------------------------------------------
  const Song& CurrentSong() const { return song_; }
  Song& CurrentSong() { return song_; }
  const GusConfig& Gus() const { return gus_; }
  GusConfig& Gus() { return gus_; }
  const LoadState& Load() const { return load_; }
  // What the card reset and the loaders read of playback (rate constant, volume floor, the
  // set-speed option); the playback side connects it.
  PlaybackLink& Link() { return link_; }

  // ======================================================================================
  // Playback side: StartPlayback, StopPlayback, GetOrder, GetRow, GetChannelLevel and the
  // playback queries and controls.
  // ======================================================================================
  // Starts the loaded song at order 0, row 0. Volume 255 picks the volume scale from the
  // channel count; PanSeparation spreads the channels' default pans; UseGusTimer asks for the
  // card's timer (the PC timer is used when no card IRQ is set).
  void StartPlayback(std::uint8_t volume, std::int8_t panSeparation, bool useGusTimer) {
    playback_.StartPlayback(volume, panSeparation, useGusTimer);
  }
  // Stops, silences the voices and gives the interrupt back; nothing when not playing.
  void StopPlayback() { playback_.StopPlayback(); }
  bool Playing() const { return playback_.Playing(); }
  // The order position being played (low byte), the row, a channel's level meter 0..64.
  std::uint8_t GetOrder() const { return static_cast<std::uint8_t>(playback_.GetOrder()); }
  std::uint8_t GetRow() const { return playback_.GetRow(); }
  std::uint8_t GetChannelLevel(std::uint16_t channel) const { return playback_.GetChannelLevel(channel); }

  // The other queries and controls of the playback core.
  std::uint8_t GetChannelNote(std::uint16_t ch) const { return playback_.GetChannelNote(ch); }
  std::uint8_t GetChannelOctave(std::uint16_t ch) const { return playback_.GetChannelOctave(ch); }
  std::uint16_t GetChannelVolume(std::uint16_t ch) const { return playback_.GetChannelVolume(ch); }
  std::uint8_t GetChannelCommand(std::uint16_t ch) const { return playback_.GetChannelCommand(ch); }
  std::uint8_t GetChannelInfo(std::uint16_t ch) const { return playback_.GetChannelInfo(ch); }
  std::uint16_t GetChannelInstrument(std::uint16_t ch) const { return playback_.GetChannelInstrument(ch); }
  std::uint16_t GetChannelSample(std::uint16_t ch) const { return playback_.GetChannelSample(ch); }
  std::uint8_t GetChannelTriggered(std::uint16_t ch) const { return playback_.GetChannelTriggered(ch); }
  std::uint16_t GetChannelPan(std::uint16_t ch) const { return playback_.GetChannelPan(ch); }
  std::uint8_t IsChannelMuted(std::uint16_t ch) const { return playback_.IsChannelMuted(ch); }
  std::uint8_t GetOrderPattern() const { return playback_.GetOrderPattern(); }
  std::uint16_t GetPatternRows(std::uint16_t position) const { return playback_.GetPatternRows(position); }
  std::uint16_t GetGlobalVolume() const { return playback_.GetGlobalVolume(); }
  std::uint16_t GetMasterVolume() const { return playback_.GetMasterVolume(); }
  std::uint16_t GetSpeed() const { return playback_.GetSpeed(); }
  std::uint16_t GetTempo() const { return playback_.GetTempo(); }
  std::uint16_t GetPlaySeconds() const { return playback_.GetPlaySeconds(); }
  std::uint32_t GetInterruptCount() const { return playback_.GetInterruptCount(); }
  std::uint8_t GetLoopCount() const { return playback_.GetLoopCount(); }
  bool IsPaused() const { return playback_.IsPaused(); }
  LoopCounters GetLoopCounters() const { return playback_.GetLoopCounters(); }
  const char* GetSongName() const { return playback_.GetSongName(); }
  std::uint8_t GetModuleFormat() const { return playback_.GetModuleFormat(); }
  std::uint16_t GetOrderCount() const { return playback_.GetOrderCount(); }
  std::uint16_t GetPatternCount() const { return playback_.GetPatternCount(); }
  std::uint16_t GetInstrumentCount() const { return playback_.GetInstrumentCount(); }
  std::uint16_t GetChannelCount() const { return playback_.GetChannelCount(); }
  std::uint16_t GetUsedChannels() const { return playback_.GetUsedChannels(); }
  std::uint16_t GetRestartPosition() const { return playback_.GetRestartPosition(); }
  std::uint32_t GetPatternBytes() const { return playback_.GetPatternBytes(); }
  std::uint32_t GetInstrumentBytes() const { return playback_.GetInstrumentBytes(); }
  std::uint32_t GetModuleBytes() const { return playback_.GetModuleBytes(); }
  std::uint32_t GetCardMemoryUsed() const { return playback_.GetCardMemoryUsed(); }

  std::uint8_t TogglePause() { return playback_.TogglePause(); }
  void SetGlobalVolume(std::uint16_t v) { playback_.SetGlobalVolume(v); }
  void SetMasterVolume(std::uint16_t v) { playback_.SetMasterVolume(v); }
  void ResetGlobalVolume() { playback_.ResetGlobalVolume(); }
  void SetSpeed(std::uint16_t s) { playback_.SetSpeed(s); }
  void SetTempo(std::uint16_t t) { playback_.SetTempo(t); }
  void RestoreSongTempo() { playback_.RestoreSongTempo(); }
  void SetPosition(std::uint16_t n) { playback_.SetPosition(n); }
  void SetPanSeparation(std::int8_t separation) { playback_.SetPanSeparation(separation); }
  void SetChannelPan(std::uint16_t ch, std::uint8_t pan) { playback_.SetChannelPan(ch, pan); }
  void SetChannelMute(std::uint16_t ch, std::uint8_t muted) { playback_.SetChannelMute(ch, muted); }
  void SetPanCommands(std::uint8_t on) { playback_.SetPanCommands(on); }
  void SetSpeedZeroEnds(std::uint8_t on) { playback_.SetSpeedZeroEnds(on); }
  void SetFxxAsSpeed(std::uint8_t on) { playback_.SetFxxAsSpeed(on); }
  void SetAmigaLimits(std::uint8_t on) { playback_.SetAmigaLimits(on); }
  void StopVoice(std::uint16_t voice) { playback_.StopVoice(voice); }
  void PlaySample(std::uint16_t voice, std::uint16_t instrument, std::uint16_t sample, std::uint16_t semitone,
                  std::uint16_t octave) {
    playback_.PlaySample(voice, instrument, sample, semitone, octave);
  }

  // Follows the song row by row (see RowPlayed); the observer runs inside the interrupt.
  void SetRowObserver(RowObserver observer) { playback_.SetRowObserver(std::move(observer)); }

  // The playback core itself, for inspection (state records, the handler's far pointer).
  Playback& Play() { return playback_; }
  const Playback& Play() const { return playback_; }

 private:
  // The sample record of a query, or 0.
  std::uint32_t SampleAt(std::uint16_t instrument, std::uint16_t sample) const;
  SampleRecord SampleOf(std::uint16_t instrument, std::uint16_t sample, bool& found) const;

  machine::Machine& m_;
  Song song_;
  GusConfig gus_;
  LoadState load_;
  PlaybackLink link_;
  // The texts the name queries hand out, zero-terminated.
  std::array<char, 29> instrumentName_{};
  std::array<char, 23> sampleName_{};

  // The playback side, declared after song_ and gus_, which it plays and programs.
  Playback playback_;
  // Connects the card reset's and the loaders' link to playback.
  void ConnectPlayback();
};

}  // namespace player
