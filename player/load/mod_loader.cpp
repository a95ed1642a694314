// The MOD loader, for the tagged 31-sample layouts and the tagless 15-sample one. MOD files
// keep their sample data after the patterns, so the loader first jumps over the patterns to
// read and upload the samples, then comes back to convert the patterns. Multi-byte values of
// the MOD header are big-endian.
#include "player/load/mod_loader.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "machine/machine.h"
#include "player/load/card.h"
#include "player/load/load_frame.h"
#include "player/load/mod_convert.h"
#include "player/load/mod_finetune.h"

namespace player {
namespace {

constexpr unsigned kPatternsPerGroup = 7;
// Restart bytes of 120 and up are a tracker's marker, not a position.
constexpr std::uint8_t kRestartLimit = 120;
// Sample lengths are kept in 16 bits: 65,534 bytes (32,767 words) is the longest sample.
constexpr std::uint16_t kLongestSampleWords = 32767;
// The first Soundtracker's samples and loop starts were at most 9,999 bytes long.
constexpr std::uint32_t kFirstSoundtrackerLongest = 9999;

const ModLayout& LayoutOf(ModVariant variant) {
  return variant == ModVariant::kSoundtracker ? kModLayout15 : kModLayout31;
}

// The pan pattern of MOD and XM: left, right, right, left, repeated.
void SetDefaultPans(Song& song) {
  for (unsigned c = 0; c < kMaxChannels; ++c) song.ChannelPan[c] = (c % 4 == 1 || c % 4 == 2) ? 2 : 0;
}

void SetFixedSongValues(Song& song, const ModLayout& layout) {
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
  song.InstrumentCount = static_cast<std::uint16_t>(layout.samples);
  SetDefaultPans(song);
  song.PatternLastRow.fill(kModRows - 1);
  song.CardBankUsage.fill(0);
  song.InstrumentBytes = 0;
  song.PatternTable.fill(machine::FarPointer{});
}

// Byte 471 of a 15-sample module is its tempo. The default 120 (78h), and 0, mean the
// vertical-blank rate the first versions always played at: tempo 125. Any other value t set
// the Amiga's CIA timer to (240 - t) x 122 counts of its 709,379 Hz clock, which on the
// tempo scale (125 = 50 ticks a second) is 709,379 x 125 / (50 x 122 x (240 - t)), rounded.
// Detection has held t to 220 at most.
std::uint8_t SoundtrackerTempo(std::uint8_t t) {
  if (t == 0 || t == 0x78) return 125;
  constexpr std::uint32_t kCiaClock = 709379;
  const std::uint32_t divisor = 50u * 122u * (240u - t);
  const std::uint32_t tempo = (kCiaClock * 125u + divisor / 2) / divisor;
  return static_cast<std::uint8_t>(std::clamp<std::uint32_t>(tempo, 32, 255));
}

void ReadSongHeader(LoadContext& load, ModVariant variant) {
  Song& song = load.song;
  const ModLayout& layout = LayoutOf(variant);
  const std::span<const std::uint8_t> header = load.state.HeaderBuffer;
  song.SongName.fill(0);
  std::memcpy(song.SongName.data(), header.data(), kModTitleBytes);
  song.OrderCount = header[layout.songLength];
  const std::uint8_t restart = header[layout.restartByte];
  if (variant == ModVariant::kSoundtracker) {
    song.RestartOrder = 0;
    song.InitialTempo = SoundtrackerTempo(restart);
  } else {
    song.RestartOrder = restart < kRestartLimit ? restart : 0;
  }
  song.OrderList.fill(0);
  std::copy_n(header.begin() + static_cast<std::ptrdiff_t>(layout.orderTable), kModOrders, song.OrderList.begin());
  // Startrekker's 8-channel order table counts its 4-channel halves: 0, 2, 4, ...
  if (variant == ModVariant::kPairedPatterns) {
    for (unsigned i = 0; i < kModOrders; ++i) song.OrderList[i] = static_cast<std::uint8_t>(song.OrderList[i] / 2);
  }
  song.ReferencedPatterns =
      static_cast<std::uint16_t>(*std::max_element(song.OrderList.begin(), song.OrderList.begin() + kModOrders) + 1);
}

// One stored pattern: 64 rows of ChannelCount cells (a Startrekker pair is 64 x 8 too).
std::uint32_t StoredPatternBytes(const Song& song) { return kModRows * song.ChannelCount * 4u; }

// The 30-byte header of sample i as the file has it.
struct ModSampleHeader {
  std::span<const std::uint8_t> name;
  std::uint16_t words;
  std::uint8_t finetune;
  std::uint8_t volume;
  std::uint16_t loopStart;  // words; bytes in a 15-sample module
  std::uint16_t loopLengthWords;
};

ModSampleHeader SampleHeader(const LoadState& state, unsigned i) {
  const std::size_t at = kModSampleHeaders + kModSampleHeaderBytes * i;
  const std::span<const std::uint8_t> h =
      std::span<const std::uint8_t>(state.HeaderBuffer).subspan(at, kModSampleHeaderBytes);
  return ModSampleHeader{h.first(22), WordBigEndian(h, 22), Byte(h, 24),
                         Byte(h, 25), WordBigEndian(h, 26), WordBigEndian(h, 28)};
}

bool WithinFirstSoundtrackerLimits(const LoadState& state) {
  for (unsigned i = 0; i < kModLayout15.samples; ++i) {
    const ModSampleHeader h = SampleHeader(state, i);
    if (2u * h.words > kFirstSoundtrackerLongest || h.loopStart > kFirstSoundtrackerLongest) return false;
  }
  return true;
}

// Reads sample i's data, places and uploads it, and fills its record. No record when the file
// holds none of its data; nothing on a failure (with LoadStatus set).
std::optional<SampleRecord> LoadSample(LoadContext& load, const ModSampleHeader& h, ModVariant variant) {
  const bool soundtracker = variant == ModVariant::kSoundtracker;
  std::uint32_t length = 2u * h.words;
  std::uint32_t loopStart = soundtracker ? h.loopStart : 2u * h.loopStart;
  const std::uint32_t loopBytes = 2u * h.loopLengthWords;
  // A loop of one word is the format's way of saying "no loop".
  const bool looped = loopBytes > 2;
  // Soundtrackers played a looped sample from its loop start on: what comes before it was
  // never heard, and is passed over.
  if (soundtracker && looped) {
    const std::uint32_t unheard = std::min(loopStart, length);
    if (unheard != 0 && !load.SkipModule(unheard)) return std::nullopt;
    length -= unheard;
    loopStart -= unheard;
  }
  const std::uint32_t present = load.ReadAvailableToScratch(length);
  if (!load.Ok()) return std::nullopt;
  SampleRecord sample;
  sample.SampleLength = length;
  sample.MiddleCRate = MiddleCRateOfModFinetune(soundtracker ? 0 : h.finetune);
  sample.PeriodScale = PeriodScaleOf(sample.MiddleCRate);
  sample.DefaultVolume = h.volume;
  sample.LoopStart = loopStart;
  if (looped) {
    sample.LoopType = 1;
    sample.SampleEnd = std::min(loopStart + loopBytes, sample.SampleLength);
  } else {
    sample.LoopType = 0;
    sample.SampleEnd = sample.SampleLength;
  }
  if (present < length) ClipSampleToData(sample, present);
  PlaceSampleLinear(load, sample);
  UploadSample(load, sample, sample.SampleEnd, /*sixteenBit=*/false, /*convertUnsigned=*/false);
  return sample;
}

// One instrument record per sample header, with the samples read from the file in order.
bool LoadInstruments(LoadContext& load, ModVariant variant) {
  Song& song = load.song;
  if (!load.instruments.Take(load, song.InstrumentBlock)) return false;
  for (unsigned i = 0; i < LayoutOf(variant).samples; ++i) {
    const ModSampleHeader h = SampleHeader(load.state, i);
    InstrumentRecord record;
    std::copy(h.name.begin(), h.name.end(), record.InstrumentName.begin());
    record.InstrumentKind = 0;
    std::optional<SampleRecord> sample;
    if (h.words <= 2) {
      // Too short to play: no record, and its bytes (if any) are passed over.
      if (!load.SkipModule(2u * h.words)) return false;
    } else {
      if (h.words > kLongestSampleWords) {
        load.Fail(kOutOfMemory);  // lengths are 16-bit: such a sample does not fit the model
        return false;
      }
      sample = LoadSample(load, h, variant);
      if (!load.Ok()) return false;
      // A sample the file holds none of is silent: it gets no record.
      if (sample->SampleLength == 0) sample.reset();
    }
    record.SampleCount = sample ? 1 : 0;
    const std::uint32_t bytes = InstrumentRecordBytes(record);
    const std::uint32_t at = load.instruments.Claim(load, bytes);
    if (at == 0) return false;
    song.InstrumentTable[i] = machine::NormalisedPointer(at);
    WriteInstrumentRecord(load.m.Mem(), at, record);
    if (sample) WriteSampleRecord(load.m.Mem(), at + SampleRecordsOffset(record), *sample);
    song.InstrumentBytes += bytes;
  }
  load.instruments.Shrink(load, song.InstrumentBytes);
  return load.Ok();
}

// Where cell (row, c) of a stored pattern lies: row after row of ChannelCount cells, or for
// a Startrekker pair channels 0-3 in the first 4-channel pattern and 4-7 in the second.
std::uint32_t CellOffset(ModVariant variant, unsigned channels, unsigned row, unsigned c) {
  if (variant == ModVariant::kPairedPatterns) return (c / 4) * kModRows * 16 + (row * 4 + c % 4) * 4;
  return (row * channels + c) * 4;
}

// Converts the patterns, read in groups of up to seven; a 15-sample module's (64 at most,
// 64 KB) are read at once, since its command set is told from all of them.
bool LoadPatterns(LoadContext& load, ModVariant variant) {
  Song& song = load.song;
  song.UsedChannels = 0;
  if (!load.SeekModule(LayoutOf(variant).patternData)) return false;
  if (!load.patterns.Take(load, song.PatternBlock)) return false;
  song.PatternBytes = 0;
  load.EmptyRowBuffer();
  const bool soundtracker = variant == ModVariant::kSoundtracker;
  const unsigned channels = song.ChannelCount;
  const std::uint32_t patternBytes = StoredPatternBytes(song);
  const unsigned perGroup = soundtracker ? kScratchBytes / patternBytes : kPatternsPerGroup;
  SoundtrackerCommands commands = SoundtrackerCommands::kLater;
  for (unsigned first = 0; first < song.ReferencedPatterns; first += perGroup) {
    const unsigned group = std::min<unsigned>(perGroup, song.ReferencedPatterns - first);
    // Pattern data past the file's end reads as empty cells.
    load.ReadAvailableToScratch(group * patternBytes);
    if (!load.Ok()) return false;
    const std::span<const std::uint8_t> scratch = load.Scratch();
    if (soundtracker) {
      commands = SoundtrackerCommandsOf(scratch.first(group * patternBytes), WithinFirstSoundtrackerLimits(load.state));
    }
    for (unsigned g = 0; g < group; ++g) {
      if (load.patterns.AtCeiling()) {
        load.Fail(kOutOfMemory);
        return false;
      }
      song.PatternTable[first + g] = load.patterns.Position();
      const std::uint8_t* pattern = scratch.data() + g * patternBytes;
      const bool dBreaks = soundtracker && SoundtrackerDBreaks({pattern, patternBytes});
      for (unsigned row = 0; row < kModRows; ++row) {
        for (unsigned c = 0; c < channels; ++c) {
          const std::uint8_t* cell = pattern + CellOffset(variant, channels, row, c);
          song.RowBuffer[c] =
              soundtracker ? ConvertSoundtrackerCell(cell, commands, dBreaks) : ConvertModCell(cell, load.FxxAsSpeed());
        }
        if (!load.PackRow()) return false;
      }
    }
  }
  load.patterns.Shrink(load, song.PatternBytes);
  return load.Ok();
}

}  // namespace

void LoadMod(LoadContext& load, ModVariant variant) {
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
  const ModLayout& layout = LayoutOf(variant);
  SetFixedSongValues(song, layout);
  ReadSongHeader(load, variant);
  // Song only: no instrument records are built, and the instrument table stays null (the
  // load sequence clears it), so no lookup finds a record.
  if (load.state.SkipSamples != 1) {
    ResetCard(load);
    const std::uint32_t sampleData =
        layout.patternData + std::uint32_t{song.ReferencedPatterns} * StoredPatternBytes(song);
    if (!load.SeekModule(sampleData)) return;
    if (!LoadInstruments(load, variant)) return;
  }
  load.AddFilePositionToModuleBytes();
  if (!LoadPatterns(load, variant)) return;
  ResetCard(load);
}

}  // namespace player
