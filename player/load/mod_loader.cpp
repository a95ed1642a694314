// The MOD loader. MOD files keep their sample data after the patterns, so the loader first
// jumps over the patterns to read and upload the samples, then comes back to convert the
// patterns. Multi-byte values of the MOD header are big-endian.
#include "player/load/mod_loader.h"

#include <algorithm>
#include <cstring>

#include "machine/machine.h"
#include "player/load/card.h"
#include "player/load/load_frame.h"
#include "player/load/mod_convert.h"
#include "player/load/mod_finetune.h"

namespace player {
namespace {

constexpr unsigned kModSamples = 31;
constexpr std::size_t kTitleBytes = 20;
constexpr std::size_t kSampleHeaders = 20;  // first sample header; each is 30 bytes
constexpr std::size_t kSampleHeaderBytes = 30;
constexpr std::size_t kSongLength = 950;
constexpr std::size_t kRestartByte = 951;
constexpr std::size_t kOrderTable = 952;
constexpr std::size_t kModOrders = 128;
constexpr std::uint32_t kPatternData = 1084;
constexpr unsigned kModRows = 64;
constexpr unsigned kPatternsPerGroup = 7;
// Restart bytes of 120 and up are a tracker's marker, not a position.
constexpr std::uint8_t kRestartLimit = 120;
// Sample lengths are kept in 16 bits: 65,534 bytes (32,767 words) is the longest sample.
constexpr std::uint16_t kLongestSampleWords = 32767;

// The pan pattern of MOD and XM: left, right, right, left, repeated.
void SetDefaultPans(Song& song) {
  for (unsigned c = 0; c < kMaxChannels; ++c) song.ChannelPan[c] = (c % 4 == 1 || c % 4 == 2) ? 2 : 0;
}

void SetFixedSongValues(Song& song) {
  song.GlobalVolume = 64;
  song.InitialSpeed = 6;
  song.InitialTempo = 125;
  song.Stereo = 1;
  song.FastVolumeSlides = 0;
  song.LinearFrequencies = 0;
  song.XmInstrumentRules = 0;
  song.XmOffsetRule = 0;
  song.S3mTempoRule = 0;
  song.PeriodCeiling = kDefaultPeriodCeiling;
  song.PeriodFloor = kDefaultPeriodFloor;
  song.InstrumentCount = kModSamples;
  SetDefaultPans(song);
  song.PatternLastRow.fill(kModRows - 1);
  song.CardBankUsage.fill(0);
  song.InstrumentBytes = 0;
  song.PatternTable.fill(machine::FarPointer{});
}

void ReadSongHeader(LoadContext& load) {
  Song& song = load.song;
  const std::span<const std::uint8_t> header = load.state.HeaderBuffer;
  song.SongName.fill(0);
  std::memcpy(song.SongName.data(), header.data(), kTitleBytes);
  song.OrderCount = header[kSongLength];
  song.RestartOrder = header[kRestartByte] < kRestartLimit ? header[kRestartByte] : 0;
  song.OrderList.fill(0);
  std::copy_n(header.begin() + kOrderTable, kModOrders, song.OrderList.begin());
  song.ReferencedPatterns =
      static_cast<std::uint16_t>(*std::max_element(song.OrderList.begin(), song.OrderList.begin() + kModOrders) + 1);
}

// The 30-byte header of sample i as the file has it.
struct ModSampleHeader {
  std::span<const std::uint8_t> name;
  std::uint16_t words;
  std::uint8_t finetune;
  std::uint8_t volume;
  std::uint16_t loopStartWords;
  std::uint16_t loopLengthWords;
};

ModSampleHeader SampleHeader(const LoadState& state, unsigned i) {
  const std::span<const std::uint8_t> h =
      std::span<const std::uint8_t>(state.HeaderBuffer).subspan(kSampleHeaders + kSampleHeaderBytes * i, kSampleHeaderBytes);
  return ModSampleHeader{h.first(22), WordBigEndian(h, 22), Byte(h, 24), Byte(h, 25), WordBigEndian(h, 26),
                         WordBigEndian(h, 28)};
}

// Reads sample i's data, places and uploads it, and fills its record. False on a failure.
bool LoadSample(LoadContext& load, const ModSampleHeader& h, SampleRecord& sample) {
  sample.SampleLength = 2u * h.words;
  if (!load.ReadToScratch(sample.SampleLength)) return false;
  sample.MiddleCRate = MiddleCRateOfModFinetune(h.finetune);
  sample.PeriodScale = PeriodScaleOf(sample.MiddleCRate);
  sample.DefaultVolume = h.volume;
  sample.LoopStart = 2u * h.loopStartWords;
  const std::uint32_t loopEnd = sample.LoopStart + 2u * h.loopLengthWords;
  // A loop of one word is the format's way of saying "no loop".
  if (2u * h.loopLengthWords > 2) {
    sample.LoopType = 1;
    sample.SampleEnd = std::min(loopEnd, sample.SampleLength);
  } else {
    sample.LoopType = 0;
    sample.SampleEnd = sample.SampleLength;
  }
  PlaceSampleLinear(load, sample);
  UploadSample(load, sample, sample.SampleEnd, /*sixteenBit=*/false, /*convertUnsigned=*/false);
  return load.Ok();
}

// One instrument record per sample header, with the samples read from the file in order.
bool LoadInstruments(LoadContext& load) {
  Song& song = load.song;
  if (!load.instruments.Take(load, song.InstrumentBlock)) return false;
  for (unsigned i = 0; i < kModSamples; ++i) {
    const ModSampleHeader h = SampleHeader(load.state, i);
    InstrumentRecord record;
    std::copy(h.name.begin(), h.name.end(), record.InstrumentName.begin());
    record.InstrumentKind = 0;
    SampleRecord sample;
    if (h.words <= 2) {
      // Too short to play: no record, and its bytes (if any) are passed over.
      record.SampleCount = 0;
      if (!load.SkipModule(2u * h.words)) return false;
    } else {
      if (h.words > kLongestSampleWords) {
        load.Fail(kOutOfMemory);  // lengths are 16-bit: such a sample does not fit the model
        return false;
      }
      record.SampleCount = 1;
      if (!LoadSample(load, h, sample)) return false;
    }
    const std::uint32_t bytes = InstrumentRecordBytes(record);
    const std::uint32_t at = load.instruments.Claim(load, bytes);
    if (at == 0) return false;
    song.InstrumentTable[i] = machine::NormalisedPointer(at);
    WriteInstrumentRecord(load.m.Mem(), at, record);
    if (record.SampleCount != 0) WriteSampleRecord(load.m.Mem(), at + SampleRecordsOffset(record), sample);
    song.InstrumentBytes += bytes;
  }
  load.instruments.Shrink(load, song.InstrumentBytes);
  return load.Ok();
}

// Converts the patterns, read in groups of up to seven from 1084 on.
bool LoadPatterns(LoadContext& load) {
  Song& song = load.song;
  song.UsedChannels = 0;
  if (!load.SeekModule(kPatternData)) return false;
  if (!load.patterns.Take(load, song.PatternBlock)) return false;
  song.PatternBytes = 0;
  load.EmptyRowBuffer();
  const unsigned channels = song.ChannelCount;
  const std::uint32_t patternBytes = kModRows * channels * 4;
  for (unsigned first = 0; first < song.ReferencedPatterns; first += kPatternsPerGroup) {
    const unsigned group = std::min<unsigned>(kPatternsPerGroup, song.ReferencedPatterns - first);
    if (!load.ReadToScratch(group * patternBytes)) return false;
    const std::span<const std::uint8_t> scratch = load.Scratch();
    for (unsigned g = 0; g < group; ++g) {
      if (load.patterns.AtCeiling()) {
        load.Fail(kOutOfMemory);
        return false;
      }
      song.PatternTable[first + g] = load.patterns.Position();
      const std::uint8_t* cells = scratch.data() + g * patternBytes;
      for (unsigned row = 0; row < kModRows; ++row) {
        for (unsigned c = 0; c < channels; ++c, cells += 4) {
          song.RowBuffer[c] = ConvertModCell(cells, load.FxxAsSpeed());
        }
        if (!load.PackRow()) return false;
      }
    }
  }
  load.patterns.Shrink(load, song.PatternBytes);
  return load.Ok();
}

}  // namespace

void LoadMod(LoadContext& load) {
  Song& song = load.song;
  // Tags that name no channels are no module; more than 32 do not fit the model.
  if (song.ChannelCount == 0) {
    load.Fail(kUnknownFormat);
    return;
  }
  if (song.ChannelCount > kMaxChannels) {
    load.Fail(kOutOfMemory);
    return;
  }
  SetFixedSongValues(song);
  ReadSongHeader(load);
  // Song only: no instrument records are built, and the instrument table stays null (the
  // load sequence clears it), so no lookup finds a record.
  if (load.state.SkipSamples != 1) {
    ResetCard(load);
    if (!load.SeekModule(kPatternData + std::uint32_t{song.ReferencedPatterns} * 256 * song.ChannelCount)) return;
    if (!LoadInstruments(load)) return;
  }
  load.AddFilePositionToModuleBytes();
  if (!LoadPatterns(load)) return;
  ResetCard(load);
}

}  // namespace player
