// The XM loader. The file is read front to back: header and order table, the patterns with
// their own row counts, then per instrument its header, its sample headers and the sample
// data, delta-decoded in 64 KB pieces on its way to card memory.
#include "player/load/xm_loader.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "machine/machine.h"
#include "player/load/card.h"
#include "player/load/load_frame.h"
#include "player/load/mod_finetune.h"
#include "player/load/xm_convert.h"

namespace player {
namespace {

// Offsets of the module header.
constexpr std::size_t kModuleName = 0x11;
constexpr std::size_t kNameBytes = 20;
constexpr std::size_t kVersion = 0x3A;
constexpr std::size_t kHeaderSize = 0x3C;
constexpr std::size_t kSongLength = 0x40;
constexpr std::size_t kRestart = 0x42;
constexpr std::size_t kChannels = 0x44;
constexpr std::size_t kPatterns = 0x46;
constexpr std::size_t kInstruments = 0x48;
constexpr std::size_t kFlags = 0x4A;
constexpr std::size_t kTempo = 0x4C;
constexpr std::size_t kBpm = 0x4E;
constexpr std::size_t kOrderTable = 0x50;
constexpr std::uint16_t kOldestVersion = 0x0104;

// The pattern header: length dword, packing type, row count word, packed size word.
constexpr std::size_t kPatternHeaderBytes = 9;

// The instrument header as far as it is read (up to the fade-out word), and its fields.
constexpr std::size_t kXmInstrumentHeaderBytes = 241;
constexpr std::size_t kInstrumentName = 4;
constexpr std::size_t kInstrumentNameBytes = 22;
constexpr std::size_t kSampleCount = 27;
constexpr std::size_t kSampleHeaderSize = 29;
constexpr std::size_t kNoteSamples = 33;
constexpr std::size_t kVolumePoints = 129;
constexpr std::size_t kPanPoints = 177;
constexpr std::size_t kVolumePointCount = 225;
constexpr std::size_t kPanPointCount = 226;
constexpr std::size_t kVolumeSustain = 227;
constexpr std::size_t kPanSustain = 230;
constexpr std::size_t kVolumeType = 233;
constexpr std::size_t kPanType = 234;
constexpr std::size_t kVibratoType = 235;
constexpr std::size_t kFadeOut = 239;

// The sample header as far as it is read.
constexpr std::size_t kXmSampleHeaderBytes = 40;
constexpr std::size_t kSampleNameBytes = 22;

constexpr std::uint32_t kPieceBytes = 0x10000;

// Reads a header whose length the file gives: the first `wanted` bytes of it into `dest`
// (zero-filled where the header is shorter), then passes over the rest. `start` is the
// header's module position.
bool ReadSizedHeader(LoadContext& load, std::uint32_t start, std::uint32_t length, std::span<std::uint8_t> dest) {
  std::fill(dest.begin(), dest.end(), 0);
  const std::size_t readable = std::min<std::size_t>(length, dest.size());
  if (!load.SeekModule(start)) return false;
  if (readable != 0 && !load.ReadModule(dest.first(readable))) return false;
  if (length <= readable) return load.SeekModule(start + length);
  // A header that says it ends past the file's end is data that is not there: its last byte
  // must be readable.
  const std::uint64_t end = std::uint64_t{start} + length;
  if (end > 0xFFFFFFFFu) {
    load.Fail(kFileReadError);
    return false;
  }
  std::array<std::uint8_t, 1> last{};
  return load.SeekModule(static_cast<std::uint32_t>(end - 1)) && load.ReadModule(last);
}

// The module position the file is at.
std::uint32_t ModulePosition(LoadContext& load) { return load.FilePosition() - load.state.ModuleOffset; }

void SetFixedSongValues(Song& song) {
  song.GlobalVolume = 64;
  song.PeriodCeiling = kDefaultPeriodCeiling;
  song.PeriodFloor = kDefaultPeriodFloor;
  song.Stereo = 1;
  song.FastVolumeSlides = 0;
  song.XmInstrumentRules = 1;
  song.XmOffsetRule = 1;
  song.S3mTempoRule = 0;
  for (unsigned c = 0; c < kMaxChannels; ++c) song.ChannelPan[c] = (c % 4 == 1 || c % 4 == 2) ? 2 : 0;
  song.CardBankUsage.fill(0);
  song.InstrumentBytes = 0;
  song.PatternTable.fill(machine::FarPointer{});
  // Patterns the order list names but the file lacks play as 64 empty rows.
  song.PatternLastRow.fill(63);
}

// The song header: version, fixed values, header fields and the order table. False on a
// failure.
bool ReadSongHeader(LoadContext& load) {
  Song& song = load.song;
  const std::span<const std::uint8_t> h = load.state.HeaderBuffer;
  if (Word(h, kVersion) < kOldestVersion) {
    load.Fail(kUnknownVersion);
    return false;
  }
  const std::uint16_t orders = Word(h, kSongLength);
  const std::uint16_t channels = Word(h, kChannels);
  const std::uint16_t patterns = Word(h, kPatterns);
  const std::uint16_t instruments = Word(h, kInstruments);
  if (orders > kMaxOrders || channels > kMaxChannels || patterns > kMaxPatterns || instruments > kMaxInstruments) {
    load.Fail(kOutOfMemory);  // past the model's tables
    return false;
  }
  SetFixedSongValues(song);
  song.SongName.fill(0);
  std::memcpy(song.SongName.data(), h.data() + kModuleName, kNameBytes);
  song.OrderCount = orders;
  song.RestartOrder = Word(h, kRestart);
  song.ChannelCount = channels;
  song.PatternCount = patterns;
  song.InstrumentCount = instruments;
  song.LinearFrequencies = Word(h, kFlags) & 1;
  song.InitialSpeed = static_cast<std::uint8_t>(Word(h, kTempo));
  song.InitialTempo = static_cast<std::uint8_t>(Word(h, kBpm));
  song.OrderList.fill(0);
  std::copy_n(h.begin() + kOrderTable, orders, song.OrderList.begin());
  song.ReferencedPatterns =
      orders == 0 ? 0 : static_cast<std::uint16_t>(*std::max_element(song.OrderList.begin(), song.OrderList.begin() + orders) + 1);
  return true;
}

// One pattern whose header has been read: its cells from the scratch area into packed rows.
bool ConvertPattern(LoadContext& load, unsigned p, std::uint16_t packedSize) {
  Song& song = load.song;
  const unsigned rows = song.PatternLastRow[p] + 1u;
  if (load.patterns.AtCeiling()) {
    load.Fail(kOutOfMemory);
    return false;
  }
  song.PatternTable[p] = load.patterns.Position();
  const std::span<const std::uint8_t> data = load.Scratch().first(packedSize);
  std::size_t position = 0;
  for (unsigned row = 0; row < rows; ++row) {
    // Packed size 0 stores empty rows; packed data that ends early leaves the rest empty.
    for (unsigned c = 0; c < song.ChannelCount && position < data.size(); ++c) {
      position = DecodeXmCell(data, position, song.RowBuffer[c], load.FxxAsSpeed());
    }
    if (!load.PackRow()) return false;
  }
  return true;
}

// Every pattern the file holds: its header, its packed data, its rows.
bool LoadPatterns(LoadContext& load) {
  Song& song = load.song;
  const std::uint64_t first = kHeaderSize + std::uint64_t{Dword(load.state.HeaderBuffer, kHeaderSize)};
  if (first > 0xFFFFFFFFu) {
    load.Fail(kFileReadError);  // the header says the patterns lie past any file
    return false;
  }
  std::uint32_t position = static_cast<std::uint32_t>(first);
  song.UsedChannels = 0;
  if (!load.patterns.Take(load, song.PatternBlock)) return false;
  song.PatternBytes = 0;
  load.EmptyRowBuffer();
  for (unsigned p = 0; p < song.PatternCount; ++p) {
    std::array<std::uint8_t, kPatternHeaderBytes> header{};
    std::array<std::uint8_t, 4> length{};
    if (!load.SeekModule(position) || !load.ReadModule(length)) return false;
    const std::uint32_t headerLength = Dword(length, 0);
    if (!ReadSizedHeader(load, position, headerLength, header)) return false;
    const std::uint16_t rows = Word(header, 5);
    const std::uint16_t packedSize = Word(header, 7);
    if (rows > kMaxRows) {
      load.Fail(kOutOfMemory);
      return false;
    }
    // A row count of 0 wraps to 256 rows, and that many are stored.
    song.PatternLastRow[p] = static_cast<std::uint8_t>(rows - 1);
    if (packedSize != 0 && !load.ReadToScratch(packedSize)) return false;
    position = ModulePosition(load);
    // Patterns the order list never uses are not stored.
    if (p < song.ReferencedPatterns && !ConvertPattern(load, p, packedSize)) return false;
  }
  load.patterns.Shrink(load, song.PatternBytes);
  return load.Ok();
}

// What reading a sample's data needs of its header.
struct PendingSample {
  std::uint32_t bytesToRead = 0;
  std::uint32_t bytesToUpload = 0;
  std::uint32_t cardAddress = 0;
  std::uint8_t sampleBits = 0;
  bool placed = false;
};

XmEnvelopeBlock EnvelopeBlockOf(std::span<const std::uint8_t> h) {
  XmEnvelopeBlock block;
  for (unsigned k = 0; k < block.Keymap.size(); ++k) {
    block.Keymap[k] = static_cast<std::uint8_t>(Byte(h, kNoteSamples + 2 * k) + 16 * Byte(h, kNoteSamples + 2 * k + 1));
  }
  for (unsigned j = 0; j < 12; ++j) {
    block.VolumePointTicks[j] = Word(h, kVolumePoints + 4 * j);
    block.VolumePointValues[j] = Byte(h, kVolumePoints + 4 * j + 2);
    block.PanPointTicks[j] = Word(h, kPanPoints + 4 * j);
    block.PanPointValues[j] = Byte(h, kPanPoints + 4 * j + 2);
  }
  block.VolumePointCount = Byte(h, kVolumePointCount);
  block.PanPointCount = Byte(h, kPanPointCount);
  block.VolumeSustainPoint = Byte(h, kVolumeSustain);
  block.VolumeLoopStartPoint = Byte(h, kVolumeSustain + 1);
  block.VolumeLoopEndPoint = Byte(h, kVolumeSustain + 2);
  block.PanSustainPoint = Byte(h, kPanSustain);
  block.PanLoopStartPoint = Byte(h, kPanSustain + 1);
  block.PanLoopEndPoint = Byte(h, kPanSustain + 2);
  block.VolumeEnvelopeType = Byte(h, kVolumeType);
  block.PanEnvelopeType = Byte(h, kPanType);
  block.AutoVibratoType = Byte(h, kVibratoType);
  block.AutoVibratoSweep = Byte(h, kVibratoType + 1);
  block.AutoVibratoDepth = Byte(h, kVibratoType + 2);
  block.AutoVibratoRate = Byte(h, kVibratoType + 3);
  block.FadeOut = Word(h, kFadeOut);
  return block;
}

// One sample record from its header, placed in a bank.
SampleRecord SampleRecordOf(LoadContext& load, std::span<const std::uint8_t> h, PendingSample& pending) {
  SampleRecord sample;
  std::copy_n(h.begin() + 0x12, kSampleNameBytes, sample.SampleName.begin());
  sample.SampleLength = Dword(h, 0);
  sample.LoopStart = Dword(h, 4);
  const std::uint32_t loopLength = Dword(h, 8);
  const std::uint64_t loopEnd = std::uint64_t{sample.LoopStart} + loopLength;
  sample.DefaultVolume = Byte(h, 0x0C);
  sample.MiddleCRate = MiddleCRateOfFinetune(static_cast<std::int8_t>(Byte(h, 0x0D)));
  sample.PeriodScale = PeriodScaleOf(sample.MiddleCRate);
  const std::uint8_t type = Byte(h, 0x0E);
  sample.LoopType = loopLength == 0 ? 0 : type & 3;
  sample.SampleBits = (type & 0x10) ? 1 : 0;
  sample.DefaultPan = Byte(h, 0x0F);
  sample.RelativeNote = XmRelativeNote(static_cast<std::int8_t>(Byte(h, 0x10)));
  sample.Muted = 0;
  sample.SampleEnd = sample.LoopType != 0 && loopEnd <= sample.SampleLength ? static_cast<std::uint32_t>(loopEnd)
                                                                            : sample.SampleLength;
  // Taken before the placement, which halves the offsets of a 16-bit sample stored as 8-bit.
  pending.bytesToRead = sample.SampleLength;
  pending.bytesToUpload = sample.SampleEnd;
  pending.placed = PlaceSampleInBank(load, sample);
  pending.cardAddress = sample.CardAddress;
  pending.sampleBits = sample.SampleBits;
  return sample;
}

// Uploads the first `count` bytes of the scratch area. The card's DMA start address counts in
// 16-byte units, so a whole 64 KB piece cannot go as 65,532 bytes and a tail of 4 at
// address + 65,532 (the tail would land 12 bytes early): it goes as two halves instead, the
// second moved to the start of the scratch area.
void SendPiece(LoadContext& load, std::uint32_t cardAddress, std::uint32_t count, bool sixteenBit) {
  constexpr std::uint32_t kHalf = kPieceBytes / 2;
  if (count < kPieceBytes) {
    UploadBlock(load, cardAddress, count, sixteenBit, /*convertUnsigned=*/false);
    return;
  }
  UploadBlock(load, cardAddress, kHalf, sixteenBit, /*convertUnsigned=*/false);
  const std::span<std::uint8_t> scratch = load.Scratch();
  std::memmove(scratch.data(), scratch.data() + kHalf, kHalf);
  load.m.Charge(machine::CostKind::kMemoryByte, kHalf);
  UploadBlock(load, cardAddress + kHalf, kHalf, sixteenBit, /*convertUnsigned=*/false);
}

// One sample's data, piece by piece.
bool LoadSampleData(LoadContext& load, PendingSample& s) {
  std::uint16_t accumulator = 0;
  while (s.bytesToRead != 0) {
    const std::uint32_t piece = std::min(s.bytesToRead, kPieceBytes);
    if (!load.ReadToScratch(piece)) return false;
    s.bytesToRead -= piece;
    const std::span<std::uint8_t> data = load.Scratch().first(piece);
    if (s.sampleBits == 0) {
      DeltaDecode8(data, accumulator);
    } else {
      DeltaDecode16(data, accumulator);
      if (s.sampleBits == 2) KeepHighBytes(data);
    }
    const std::uint32_t n = std::min(s.bytesToUpload, piece);
    s.bytesToUpload -= n;
    const std::uint32_t send = s.sampleBits == 2 ? n / 2 : n;
    if (send != 0 && s.placed) {
      SendPiece(load, s.cardAddress, send, s.sampleBits == 1);
      s.cardAddress += send;
    }
  }
  return load.Ok();
}

// One instrument starting at module position `start`; returns the position after
// it (0 on a failure).
bool LoadInstrument(LoadContext& load, unsigned i, std::uint32_t& position) {
  Song& song = load.song;
  const std::uint32_t start = position;
  std::array<std::uint8_t, 4> length{};
  if (!load.SeekModule(start) || !load.ReadModule(length)) return false;
  std::array<std::uint8_t, kXmInstrumentHeaderBytes> h{};
  if (!ReadSizedHeader(load, start, Dword(length, 0), h)) return false;
  const std::uint16_t samples = Word(h, kSampleCount);
  if (samples > kMaxSamplesPerInstrument) {
    load.Fail(kOutOfMemory);
    return false;
  }
  InstrumentRecord record;
  std::copy_n(h.begin() + kInstrumentName, kInstrumentNameBytes, record.InstrumentName.begin());
  record.InstrumentKind = 1;
  record.SampleCount = static_cast<std::uint8_t>(samples);
  const std::uint32_t bytes = InstrumentRecordBytes(record);
  // Records are held to the storage ceiling like rows.
  const std::uint32_t at = load.instruments.Claim(load, bytes);
  if (at == 0) return false;
  song.InstrumentTable[i] = machine::NormalisedPointer(at);
  WriteInstrumentRecord(load.m.Mem(), at, record);
  song.InstrumentBytes += bytes;
  position = ModulePosition(load);
  if (samples == 0) return true;
  WriteXmEnvelopeBlock(load.m.Mem(), at + kInstrumentHeaderBytes, EnvelopeBlockOf(h));

  const std::uint16_t sampleHeaderSize = static_cast<std::uint16_t>(Dword(h, kSampleHeaderSize));
  std::array<PendingSample, kMaxSamplesPerInstrument> pending{};
  for (unsigned s = 0; s < samples; ++s) {
    std::array<std::uint8_t, kXmSampleHeaderBytes> sh{};
    if (!ReadSizedHeader(load, position, sampleHeaderSize, sh)) return false;
    position += sampleHeaderSize;
    const SampleRecord sample = SampleRecordOf(load, sh, pending[s]);
    WriteSampleRecord(load.m.Mem(), at + SampleRecordsOffset(record) + s * kSampleRecordBytes, sample);
  }
  for (unsigned s = 0; s < samples; ++s) {
    if (!LoadSampleData(load, pending[s])) return false;
  }
  position = ModulePosition(load);
  return true;
}

}  // namespace

void LoadXm(LoadContext& load) {
  Song& song = load.song;
  if (!ReadSongHeader(load)) return;
  if (!LoadPatterns(load)) return;
  ResetCard(load);
  // Song only (or no instruments): no records are built, and the instrument table stays null
  // (the load sequence clears it), so no lookup finds a record.
  if (load.state.SkipSamples == 1 || song.InstrumentCount == 0) return;
  if (!load.instruments.Take(load, song.InstrumentBlock)) return;
  std::uint32_t position = ModulePosition(load);
  for (unsigned i = 0; i < song.InstrumentCount; ++i) {
    if (!LoadInstrument(load, i, position)) return;
  }
  load.instruments.Shrink(load, song.InstrumentBytes);
  load.AddFilePositionToModuleBytes();
}

}  // namespace player
