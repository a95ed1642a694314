// The player's interface: the loading side (card settings, load, release, record queries).
// The playback side lives in its own section below and in player/play/.
#include "player/player.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "machine/machine.h"
#include "player/load/card.h"

namespace player {

Player::Player(machine::Machine& m) : m_(m), playback_(m, song_, gus_) { ConnectPlayback(); }

// ---------------------------------------------------------------------------------------------
// Card settings

std::uint8_t Player::GetUltrasndIrq() { return ParseUltrasndIrq(ReadUltrasnd(m_)); }
std::uint8_t Player::GetUltrasndDma() { return ParseUltrasndDma(ReadUltrasnd(m_)); }
std::uint16_t Player::GetUltrasndPort() { return ParseUltrasndPort(ReadUltrasnd(m_)); }

// ---------------------------------------------------------------------------------------------
// Loading

std::uint8_t Player::LoadModule(std::string_view fileName, std::int32_t offset, bool useDma) {
  // The name is a string of up to 255 characters; the inner load takes a zero-terminated copy.
  std::array<char, 256> path{};
  const std::size_t length = std::min<std::size_t>(fileName.size(), 255);
  std::copy_n(fileName.begin(), length, path.begin());
  path[length] = 0;
  LoadContext load(m_, song_, load_, gus_, link_);
  return static_cast<std::uint8_t>(
      LoadModuleFile(load, path.data(), static_cast<std::uint32_t>(offset), useDma ? 1 : 0, 0));
}

std::uint16_t Player::LoadSongOnly(const char* path, std::uint32_t offset, std::uint8_t useDma) {
  LoadContext load(m_, song_, load_, gus_, link_);
  // The song-only load does not test for a DMA channel: the wish is taken as it is.
  const std::uint16_t result = LoadModuleFile(load, path, offset, useDma, 1);
  return result;
}

void Player::FreeModule() {
  // Playback stops before the blocks go.
  StopPlayback();
  FreeSongBlocks(m_, song_);
}

// ---------------------------------------------------------------------------------------------
// Record queries

std::uint32_t Player::SampleAt(std::uint16_t instrument, std::uint16_t sample) const {
  return SampleRecordAddress(song_, m_.Mem(), instrument, sample);
}

SampleRecord Player::SampleOf(std::uint16_t instrument, std::uint16_t sample, bool& found) const {
  const std::uint32_t at = SampleAt(instrument, sample);
  found = at != 0;
  return found ? ReadSampleRecord(m_.Mem(), at) : SampleRecord{};
}

const char* Player::GetInstrumentName(std::uint16_t instrument) {
  const std::uint32_t at = InstrumentRecordAddress(song_, instrument);
  if (at == 0) return song_.EmptyText();
  instrumentName_ = ReadInstrumentRecord(m_.Mem(), at).InstrumentName;
  return instrumentName_.data();
}

std::uint8_t Player::GetSampleCount(std::uint16_t instrument) {
  const std::uint32_t at = InstrumentRecordAddress(song_, instrument);
  return at == 0 ? 0 : ReadInstrumentRecord(m_.Mem(), at).SampleCount;
}

const char* Player::GetSampleName(std::uint16_t instrument, std::uint16_t sample) {
  bool found = false;
  const SampleRecord s = SampleOf(instrument, sample, found);
  if (!found) return song_.EmptyText();
  sampleName_ = s.SampleName;
  return sampleName_.data();
}

#define PLAYER_SAMPLE_QUERY(Name, Type, Field)                        \
  Type Player::Name(std::uint16_t instrument, std::uint16_t sample) { \
    bool found = false;                                               \
    const SampleRecord s = SampleOf(instrument, sample, found);       \
    return found ? static_cast<Type>(s.Field) : Type{0};              \
  }
PLAYER_SAMPLE_QUERY(GetSampleLength, std::uint32_t, SampleLength)
PLAYER_SAMPLE_QUERY(GetSampleEnd, std::uint32_t, SampleEnd)
PLAYER_SAMPLE_QUERY(GetSampleLoopStart, std::uint32_t, LoopStart)
PLAYER_SAMPLE_QUERY(GetSampleRate, std::uint16_t, MiddleCRate)
PLAYER_SAMPLE_QUERY(GetSampleVolume, std::uint8_t, DefaultVolume)
PLAYER_SAMPLE_QUERY(GetSamplePan, std::uint8_t, DefaultPan)
PLAYER_SAMPLE_QUERY(GetSampleLoopType, std::uint8_t, LoopType)
PLAYER_SAMPLE_QUERY(GetSampleBits, std::uint8_t, SampleBits)
PLAYER_SAMPLE_QUERY(GetSampleMuted, std::uint8_t, Muted)
#undef PLAYER_SAMPLE_QUERY

void Player::SetSampleMuted(std::uint16_t instrument, std::uint16_t sample, std::uint8_t muted) {
  const std::uint32_t at = SampleAt(instrument, sample);
  if (at != 0) m_.Mem().Write8(at + sample_field::kMuted, muted);
}

// =============================================================================================
// Playback side: StartPlayback, StopPlayback, the position and level queries and the
// playback controls are defined below.
// =============================================================================================

void Player::ConnectPlayback() {
  link_.StoreRateConstant = [this](std::uint16_t usedChannels) { playback_.StoreRateConstant(usedChannels); };
  link_.FirstVolumeEntry = [this] { return playback_.FirstVolumeEntry(); };
  link_.FxxAsSpeed = [this] { return playback_.FxxAsSpeed(); };
}

}  // namespace player
