// The XM loader. The file is read front to back: header and order table, the patterns with
// their own row counts, then per instrument its header, its sample headers and the sample
// data, delta-decoded in 64 KB pieces on its way to card memory (versions 1.02 and 1.03: all
// instrument headers, the patterns, then all sample data). Data a file cut short lacks is
// silence, and so are the instruments whose records a 1.04 file lost.
#include "player/load/xm_loader.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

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
// Versions 1.02 and 1.03 keep every instrument's headers first, then the patterns, then all
// sample data; 1.04 keeps the patterns first and each instrument's sample data after its
// headers. Version 1.02's pattern header counts its rows in a byte (rows - 1).
constexpr std::uint16_t kOldestVersion = 0x0102;
constexpr std::uint16_t kByteRowsVersion = 0x0102;
constexpr std::uint16_t kPatternsFirstVersion = 0x0104;

// The pattern header: length dword, packing type, row count word, packed size word (1.02:
// row count byte, packed size word).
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

std::uint16_t Version(const LoadState& state) { return Word(state.HeaderBuffer, kVersion); }

// Version, fixed values, header fields and the order table. False on a failure.
bool ReadSongHeader(LoadContext& load) {
  Song& song = load.song;
  const std::span<const std::uint8_t> h = load.state.HeaderBuffer;
  if (Version(load.state) < kOldestVersion) {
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
      orders == 0
          ? 0
          : static_cast<std::uint16_t>(*std::max_element(song.OrderList.begin(), song.OrderList.begin() + orders) + 1);
  return true;
}

// One pattern whose header has been read.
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

// Where the first module part after the header lies.
bool FirstPartPosition(LoadContext& load, std::uint32_t& position) {
  const std::uint64_t first = kHeaderSize + std::uint64_t{Dword(load.state.HeaderBuffer, kHeaderSize)};
  if (first > 0xFFFFFFFFu) {
    load.Fail(kFileReadError);  // the header says the rest lies past any file
    return false;
  }
  position = static_cast<std::uint32_t>(first);
  // The header's own length must be in the file: a header longer than the file is no header.
  if (std::uint64_t{load.state.ModuleOffset} + position > load.FileEnd()) {
    load.Fail(kFileReadError);
    return false;
  }
  return true;
}

// Every pattern the file holds, from `position` on; advances it past them. A file that ends
// among its patterns leaves the rest without data: they play as empty rows.
bool LoadPatterns(LoadContext& load, std::uint32_t& position) {
  Song& song = load.song;
  const bool byteRows = Version(load.state) == kByteRowsVersion;
  song.UsedChannels = 0;
  if (!load.patterns.Take(load, song.PatternBlock)) return false;
  song.PatternBytes = 0;
  load.EmptyRowBuffer();
  for (unsigned p = 0; p < song.PatternCount; ++p) {
    std::array<std::uint8_t, kPatternHeaderBytes> header{};
    std::array<std::uint8_t, 4> length{};
    if (!load.SeekModule(position)) return false;
    const std::uint32_t headerBytes = kPatternHeaderBytes - (byteRows ? 1 : 0);
    if (load.BytesLeftInFile() < headerBytes) {
      // The rest are missing: each counts as at least its header.
      if (!load.SkipModule(headerBytes * (song.PatternCount - p))) return false;
      position = ModulePosition(load);
      break;
    }
    if (!load.ReadModule(length)) return false;
    const std::uint32_t headerLength = Dword(length, 0);
    if (!ReadSizedHeader(load, position, headerLength, header)) return false;
    const unsigned rows = byteRows ? header[5] + 1u : Word(header, 5);
    const std::uint16_t packedSize = byteRows ? Word(header, 6) : Word(header, 7);
    if (rows > kMaxRows) {
      load.Fail(kOutOfMemory);
      return false;
    }
    // A row count of 0 wraps to 256 rows, and that many are stored.
    song.PatternLastRow[p] = static_cast<std::uint8_t>(rows - 1);
    // Packed data that the file's end cuts short decodes as far as it goes.
    const std::uint32_t present = packedSize != 0 ? load.ReadAvailableToScratch(packedSize) : 0;
    if (!load.Ok()) return false;
    const std::uint64_t next = std::uint64_t{position} + headerLength + packedSize;
    position = static_cast<std::uint32_t>(std::min<std::uint64_t>(next, 0xFFFFFFFFu));
    // Patterns the order list never uses are not stored.
    if (p < song.ReferencedPatterns && !ConvertPattern(load, p, static_cast<std::uint16_t>(present))) return false;
  }
  load.patterns.Shrink(load, song.PatternBytes);
  return load.Ok();
}

// What the sample data needs of each sample while it is read.
struct PendingSample {
  std::uint32_t recordAddress = 0;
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

// The record of a sample whose data the file holds only `present` bytes of: cut there.
void ClipRecordToData(LoadContext& load, const PendingSample& s, std::uint32_t present) {
  SampleRecord sample = ReadSampleRecord(load.m.Mem(), s.recordAddress);
  // A 16-bit sample kept as 8-bit counts its offsets in words; a 16-bit one whole words.
  const std::uint32_t units = s.sampleBits == 2 ? present / 2 : s.sampleBits == 1 ? present & ~1u : present;
  ClipSampleToData(sample, units);
  WriteSampleRecord(load.m.Mem(), s.recordAddress, sample);
}

// One sample's data, piece by piece. Data the file's end cuts short is uploaded as far as it
// goes and the record cut to it.
bool LoadSampleData(LoadContext& load, PendingSample& s) {
  std::uint16_t accumulator = 0;
  const std::uint32_t length = s.bytesToRead;
  while (s.bytesToRead != 0) {
    const std::uint32_t piece = std::min(s.bytesToRead, kPieceBytes);
    const std::uint32_t got = load.ReadAvailableToScratch(piece);
    if (!load.Ok()) return false;
    s.bytesToRead -= piece;
    const std::span<std::uint8_t> data = load.Scratch().first(got);
    if (s.sampleBits == 0) {
      DeltaDecode8(data, accumulator);
    } else {
      DeltaDecode16(data, accumulator);
      if (s.sampleBits == 2) KeepHighBytes(data);
    }
    const std::uint32_t n = std::min(s.bytesToUpload, got);
    s.bytesToUpload -= std::min(s.bytesToUpload, piece);
    const std::uint32_t send = s.sampleBits == 2 ? n / 2 : n;
    if (send != 0 && s.placed) {
      SendPiece(load, s.cardAddress, send, s.sampleBits == 1);
      s.cardAddress += send;
    }
    if (got < piece) {
      ClipRecordToData(load, s, length - s.bytesToRead - (piece - got));
      // The rest of the sample is missing too: the position moves past it all the same.
      if (!load.SkipModule(s.bytesToRead)) return false;
      s.bytesToRead = 0;
    }
  }
  return load.Ok();
}

// What the file tells of one instrument's headers: the header's own length, the bytes the
// header and its sample headers take together, and whether the file holds them all.
struct InstrumentExtent {
  std::uint32_t headerLength = 0;
  // A header whose length is not in the file counts as the fields up to its sample count.
  std::uint64_t bytes = kSampleCount + 2;
  bool whole = false;
};

// The instrument header at module position `start`, as far as the file holds it, into `h`:
// no more than the header's own length, the rest of `h` zero. With the headers whole the file
// is left at the header's end (the first sample header).
InstrumentExtent ReadInstrumentHeader(LoadContext& load, std::uint32_t start, std::span<std::uint8_t> h) {
  std::fill(h.begin(), h.end(), 0);
  InstrumentExtent extent;
  std::array<std::uint8_t, 4> length{};
  if (!load.SeekModule(start)) return extent;
  const std::uint32_t left = load.BytesLeftInFile();
  if (left < length.size() || !load.ReadModule(length)) return extent;
  extent.headerLength = Dword(length, 0);
  const std::size_t readable = std::min<std::size_t>({extent.headerLength, left, h.size()});
  if (!load.SeekModule(start) || (readable != 0 && !load.ReadModule(h.first(readable)))) return extent;
  extent.bytes = std::uint64_t{extent.headerLength} + std::uint64_t{Word(h, kSampleCount)} * Word(h, kSampleHeaderSize);
  extent.whole = extent.bytes <= left;
  if (extent.whole) load.SeekModule(start + extent.headerLength);
  return extent;
}

// One instrument's headers from module position `position` on: its record, its envelope
// block and its sample records, each sample placed in a bank and what its data needs added to
// `pending`. Advances `position` past the headers. Headers the file ends in (or before) are a
// short read, or with `emptyWhenCut` an instrument of no samples, as silent as any such XM
// instrument, keeping what the file holds of its name; the position then moves past what the
// headers that are there describe, counted as missing.
bool ReadInstrumentHeaders(LoadContext& load, unsigned i, std::uint32_t& position, std::vector<PendingSample>& pending,
                           bool emptyWhenCut) {
  Song& song = load.song;
  const std::uint32_t start = position;
  std::array<std::uint8_t, kXmInstrumentHeaderBytes> h{};
  const InstrumentExtent extent = ReadInstrumentHeader(load, start, h);
  if (!load.Ok()) return false;
  if (!extent.whole && !emptyWhenCut) {
    load.Fail(kFileReadError);
    return false;
  }
  // More samples than the model holds are refused wherever the file ends.
  if (Word(h, kSampleCount) > kMaxSamplesPerInstrument) {
    load.Fail(kOutOfMemory);
    return false;
  }
  const std::uint16_t samples = extent.whole ? Word(h, kSampleCount) : 0;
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
  if (!extent.whole) {
    // A length past any file is no cut but a broken header: the skip refuses it.
    const auto missing = static_cast<std::uint32_t>(std::min<std::uint64_t>(extent.bytes, 0xFFFFFFFFu));
    if (!load.SeekModule(start) || !load.SkipModule(missing)) return false;
    position = ModulePosition(load);
    return true;
  }
  position = ModulePosition(load);
  if (samples == 0) return true;
  WriteXmEnvelopeBlock(load.m.Mem(), at + kInstrumentHeaderBytes, EnvelopeBlockOf(h));

  const std::uint16_t sampleHeaderSize = Word(h, kSampleHeaderSize);
  for (unsigned s = 0; s < samples; ++s) {
    std::array<std::uint8_t, kXmSampleHeaderBytes> sh{};
    if (!ReadSizedHeader(load, position, sampleHeaderSize, sh)) return false;
    position += sampleHeaderSize;
    PendingSample& p = pending.emplace_back();
    p.recordAddress = at + SampleRecordsOffset(record) + s * kSampleRecordBytes;
    WriteSampleRecord(load.m.Mem(), p.recordAddress, SampleRecordOf(load, sh, p));
  }
  return true;
}

// The data of the samples in `pending`, one after another from `position` on; advances it.
bool LoadPendingData(LoadContext& load, std::vector<PendingSample>& pending, std::uint32_t& position) {
  if (!load.SeekModule(position)) return false;
  for (PendingSample& p : pending) {
    if (!LoadSampleData(load, p)) return false;
  }
  position = ModulePosition(load);
  return true;
}

// Passes over the instrument headers of a 1.02/1.03 file without building records, to find
// the patterns behind them (the song-only load).
bool SkipInstrumentHeaders(LoadContext& load, std::uint32_t& position) {
  for (unsigned i = 0; i < load.song.InstrumentCount; ++i) {
    std::array<std::uint8_t, kSampleHeaderSize + 4> h{};
    const InstrumentExtent extent = ReadInstrumentHeader(load, position, h);
    if (!load.Ok()) return false;
    if (!extent.whole) {
      load.Fail(kFileReadError);
      return false;
    }
    position += static_cast<std::uint32_t>(extent.bytes);  // inside the file
  }
  return true;
}

// A 1.04 file: the patterns, then per instrument its headers and its sample data. A file
// that ends before an instrument's records has lost that instrument and every later one:
// they load as instruments of no samples. (1.02 and 1.03 keep the patterns behind the
// instrument headers, so a file cut there has no song and is refused.)
void LoadPatternsFirst(LoadContext& load, std::uint32_t position) {
  Song& song = load.song;
  if (!LoadPatterns(load, position)) return;
  ResetCard(load);
  // Song only (or no instruments): no records are built, and the instrument table stays null
  // (the load sequence clears it), so no lookup finds a record.
  if (load.state.SkipSamples == 1 || song.InstrumentCount == 0) return;
  if (!load.instruments.Take(load, song.InstrumentBlock)) return;
  std::vector<PendingSample> pending;
  for (unsigned i = 0; i < song.InstrumentCount; ++i) {
    pending.clear();
    if (!ReadInstrumentHeaders(load, i, position, pending, /*emptyWhenCut=*/true)) return;
    if (!LoadPendingData(load, pending, position)) return;
  }
  load.instruments.Shrink(load, song.InstrumentBytes);
  load.AddFilePositionToModuleBytes();
}

// A 1.02/1.03 file: every instrument's headers, the patterns, then all sample data.
void LoadInstrumentsFirst(LoadContext& load, std::uint32_t position) {
  Song& song = load.song;
  const bool records = load.state.SkipSamples != 1 && song.InstrumentCount != 0;
  std::vector<PendingSample> pending;
  if (!records) {
    if (!SkipInstrumentHeaders(load, position)) return;
  } else {
    if (!load.instruments.Take(load, song.InstrumentBlock)) return;
    for (unsigned i = 0; i < song.InstrumentCount; ++i) {
      if (!ReadInstrumentHeaders(load, i, position, pending, /*emptyWhenCut=*/false)) return;
    }
    load.instruments.Shrink(load, song.InstrumentBytes);
  }
  if (!LoadPatterns(load, position)) return;
  ResetCard(load);
  if (!records) return;
  if (!LoadPendingData(load, pending, position)) return;
  load.AddFilePositionToModuleBytes();
}

}  // namespace

void LoadXm(LoadContext& load) {
  if (!ReadSongHeader(load)) return;
  std::uint32_t position = 0;
  if (!FirstPartPosition(load, position)) return;
  if (Version(load.state) >= kPatternsFirstVersion) {
    LoadPatternsFirst(load, position);
  } else {
    LoadInstrumentsFirst(load, position);
  }
}

}  // namespace player
