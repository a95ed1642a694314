// The player's programming interface: one global song, the card's settings, the load and
// release of a module, the record queries, and (in its own section) playback. Every
// operation is a plain call on the caller's thread; nothing calls back.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "player/gus_config.h"
#include "player/load/load_frame.h"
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
  // playback queries and controls go here. FreeModule calls StopPlayback first once it is
  // here (see FreeModule in player.cpp).
  // ======================================================================================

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

  // ======================================================================================
  // Playback state: the playback side's members go here.
  // ======================================================================================
};

}  // namespace player
