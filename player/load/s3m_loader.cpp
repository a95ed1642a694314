// The S3M loader. The header is read field by field, the enabled channels are mapped onto
// consecutive player channels, every instrument becomes one record, every pattern is
// converted into packed rows, and last the sample data goes through the scratch area to the
// card. Words are little-endian; file positions are paragraph pointers (x 16).
#include "player/load/s3m_loader.h"

#include <algorithm>
#include <cstring>

#include "machine/machine.h"
#include "player/load/card.h"
#include "player/load/load_frame.h"

namespace player {
namespace {

constexpr std::size_t kHeaderBytes = 96;
constexpr std::size_t kS3mInstrumentBytes = 76;
constexpr unsigned kRows = 64;
constexpr std::uint8_t kMarkerOrder = 0xFE;
constexpr std::uint8_t kEndOrder = 0xFF;
constexpr std::uint8_t kDefaultPanMarker = 0xFC;
constexpr std::uint16_t kDisabled = 0xFF;
static_assert(kDisabled >= kMaxChannels, "a disabled channel is past the model's channels");

// Header fields.
constexpr std::size_t kOrderCountAt = 0x20;
constexpr std::size_t kInstrumentCountAt = 0x22;
constexpr std::size_t kPatternCountAt = 0x24;
constexpr std::size_t kFlagsAt = 0x26;
constexpr std::size_t kTrackerVersionAt = 0x28;
constexpr std::size_t kGlobalVolumeAt = 0x30;
constexpr std::size_t kInitialSpeedAt = 0x31;
constexpr std::size_t kInitialTempoAt = 0x32;
constexpr std::size_t kMasterVolumeAt = 0x33;
constexpr std::size_t kPanMarkerAt = 0x35;
constexpr std::size_t kChannelSettingsAt = 0x40;
constexpr std::uint16_t kFlagAmigaLimits = 0x10;
constexpr std::uint16_t kFlagFastVolumeSlides = 0x40;
constexpr std::uint16_t kFastSlideTracker = 0x1300;

// Instrument header fields.
constexpr std::size_t kTypeAt = 0x00;
constexpr std::size_t kDataParagraphAt = 0x0E;
constexpr std::size_t kLengthAt = 0x10;
constexpr std::size_t kLoopStartAt = 0x14;
constexpr std::size_t kLoopEndAt = 0x18;
constexpr std::size_t kVolumeAt = 0x1C;
constexpr std::size_t kSampleFlagsAt = 0x1F;
constexpr std::size_t kC2RateAt = 0x20;
constexpr std::size_t kNameAt = 0x30;
constexpr std::uint8_t kTypeSample = 1;

// The S3M letters as the pattern decoding leaves them (A = 0 ... Z = 25).
enum S3mLetter : std::uint8_t {
  // clang-format off
  kA, kB, kC, kD, kE, kF, kG, kH, kI, kJ, kK, kL, kM, kN, kO, kP, kQ, kR, kS, kT, kU, kV, kW, kX, kY, kZ,
  // clang-format on
};

// Letters whose conversion is a plain renumbering, the parameter kept. The rest are rules.
constexpr std::array<std::uint8_t, 26> kPlainCommand = {
    kCmdSetSpeed,                   // A set speed
    kCmdPositionJump,               // B position jump
    kCmdPatternBreak,               // C (rule: decimal row)
    kCmdVolumeSlide,                // D (rule: fine slides from the parameter memory)
    kCmdPortamentoDown,             // E (rule: fine and extra fine from the memory)
    kCmdPortamentoUp,               // F (rule: as E)
    kCmdTonePortamento,             // G
    kCmdVibrato,                    // H (rule: no depth gives no parameter)
    kCmdTremor,                     // I
    kCmdArpeggio,                   // J
    kCmdVibratoVolumeSlide,         // K
    kCmdTonePortamentoVolumeSlide,  // L
    kCmdNone,                       // M channel volume: not played
    kCmdNone,                       // N channel volume slide: not played
    kCmdSampleOffset,               // O
    kCmdNone,                       // P panning slide: not played
    kCmdRetrigger,                  // Q
    kCmdTremolo,                    // R
    kCmdNone,                       // S (rule: the S table)
    kCmdSetTempo,                   // T
    kCmdFineVibrato,                // U
    kCmdSetGlobalVolume,            // V
    kCmdNone,                       // W global volume slide: not played
    kCmdSetPanning,                 // X (rule: 0..80h onto 0..255)
    kCmdNone,                       // Y panbrello: not played
    kCmdSetPanning,                 // Z (rule: p x 17)
};

// The S sub-commands by their high nibble; the parameter becomes the low nibble y.
constexpr std::array<std::uint8_t, 16> kSpecialCommand = {
    kCmdFilterControl,     // S0
    kCmdGlissandoControl,  // S1
    kCmdSetFinetune,       // S2
    kCmdVibratoWaveform,   // S3
    kCmdTremoloWaveform,   // S4
    kCmdNone,              // S5
    kCmdNone,              // S6
    kCmdNone,              // S7
    kCmdSetPanning,        // S8: y x 17
    kCmdNone,              // S9
    kCmdNone,              // SA
    kCmdPatternLoop,       // SB: y + 80h, the S3M loop rules
    kCmdNoteCut,           // SC
    kCmdNoteDelay,         // SD
    kCmdPatternDelay,      // SE
    kCmdInvertLoop,        // SF
};

std::uint8_t LowNibble(std::uint8_t v) { return v & 0x0F; }
std::uint8_t HighNibble(std::uint8_t v) { return v >> 4; }

// X: 0..80h spans 0..255 (A4h, surround, counts as the centre 40h); values past 80h give
// hard left.
std::uint8_t PanOfX(std::uint8_t p) {
  if (p == 0xA4) p = 0x40;
  if (p > 0x80) return 0;
  return static_cast<std::uint8_t>(p * 255 * 2 / 256);
}

}  // namespace

void ConvertS3mCell(PatternCell& cell, std::uint8_t& memory) {
  if (cell.Parameter != 0) memory = cell.Parameter;
  const std::uint8_t letter = cell.Command;
  if (letter == kCmdNone) return;
  if (letter > kZ) {
    cell.Command = kCmdNone;
    return;
  }
  const std::uint8_t m = memory;
  std::uint8_t& p = cell.Parameter;
  cell.Command = kPlainCommand[letter];
  switch (letter) {
    case kC:
      p = static_cast<std::uint8_t>(HighNibble(p) * 10 + LowNibble(p));
      break;
    case kD:
      if (m != 0xF0 && m != 0x0F && LowNibble(m) == 0x0F) {
        cell.Command = kCmdFineVolumeSlideUp;
        p = HighNibble(p);
      } else if (m != 0xF0 && m != 0x0F && HighNibble(m) == 0x0F) {
        cell.Command = kCmdFineVolumeSlideDown;
        p = LowNibble(p);
      } else if (LowNibble(p) != 0) {
        p = LowNibble(p);
      }
      break;
    case kE:
    case kF:
      if (m >= 0xE0) {
        if (m >= 0xF0) {
          cell.Command = letter == kE ? kCmdFinePortamentoDown : kCmdFinePortamentoUp;
        } else {
          cell.Command = letter == kE ? kCmdExtraFinePortamentoDown : kCmdExtraFinePortamentoUp;
        }
        p = LowNibble(p);
      }
      break;
    case kH:
      if (LowNibble(p) == 0) p = 0;
      break;
    case kS: {
      if (p == 0) p = m;
      const std::uint8_t x = HighNibble(p);
      const std::uint8_t y = LowNibble(p);
      cell.Command = kSpecialCommand[x];
      if (x == 0x8) p = static_cast<std::uint8_t>(y * 17);
      else if (x == 0xB) p = static_cast<std::uint8_t>(y + 0x80);
      else p = y;
      break;
    }
    case kX:
      p = PanOfX(p);
      break;
    case kZ:
      p = static_cast<std::uint8_t>(p * 17);
      break;
    default:
      break;
  }
}

bool DecodeS3mPattern(LoadContext& load, std::span<const std::uint8_t> packed,
                      const std::array<std::uint16_t, kMaxChannels>& channelMap, S3mParameterMemory& memory) {
  Song& song = load.song;
  std::size_t at = 0;
  const std::size_t end = packed.size();
  bool dataLeft = true;
  for (unsigned row = 0; row < kRows; ++row) {
    while (dataLeft) {
      if (at >= end) {
        dataLeft = false;
        break;
      }
      const std::uint8_t f = packed[at++];
      if (f == 0) break;  // end of row
      const std::size_t fieldBytes = ((f & 0x20) ? 2 : 0) + ((f & 0x40) ? 1 : 0) + ((f & 0x80) ? 2 : 0);
      if (at + fieldBytes > end) {
        // The entry runs past the data read: nothing more is taken from it.
        dataLeft = false;
        break;
      }
      const std::uint16_t channel = channelMap[f & 0x1F];
      if (channel >= kMaxChannels) {  // a disabled channel too
        at += fieldBytes;
        continue;
      }
      PatternCell& cell = song.RowBuffer[channel];
      if (f & 0x20) {
        cell.Note = packed[at];
        cell.Instrument = static_cast<std::uint8_t>(packed[at + 1] - 1);  // 0 (none) becomes FFh
        at += 2;
      }
      if (f & 0x40) cell.Volume = packed[at++];
      if (f & 0x80) {
        cell.Command = static_cast<std::uint8_t>((packed[at] - 1) & 0x7F);  // 0 (none) becomes 7Fh
        cell.Parameter = packed[at + 1];
        at += 2;
      }
    }
    for (unsigned c = 0; c < kMaxChannels; ++c) ConvertS3mCell(song.RowBuffer[c], memory[c]);
    if (!load.PackRow()) return false;
  }
  load.m.Charge(machine::CostKind::kInstruction, at);
  return true;
}

namespace {

struct S3mTables {
  std::array<std::uint16_t, kMaxChannels> channelMap{};
  std::array<std::uint16_t, kMaxInstruments> instrumentPointers{};
  std::array<std::uint16_t, kMaxPatterns> patternPointers{};
};

void SetFixedSongValues(Song& song) {
  song.RestartOrder = 0;
  song.LinearFrequencies = 0;
  song.XmInstrumentRules = 0;
  song.XmOffsetRule = 0;
  song.S3mTempoRule = 1;
  song.CardBankUsage.fill(0);
  song.InstrumentBytes = 0;
  song.PatternLastRow.fill(kRows - 1);
}

// The header and its tables: header values, channel map and pans, orders, pointers, pan
// table.
bool ReadHeaderAndTables(LoadContext& load, S3mTables& tables) {
  Song& song = load.song;
  std::array<std::uint8_t, kHeaderBytes> header{};
  if (!load.SeekModule(0) || !load.ReadModule(std::span<std::uint8_t>(header))) return false;
  song.SongName.fill(0);
  std::copy_n(header.begin(), 28, song.SongName.begin());
  SetFixedSongValues(song);

  const std::uint16_t orderBytes = Word(header, kOrderCountAt);
  const std::uint16_t instruments = Word(header, kInstrumentCountAt);
  const std::uint16_t patterns = Word(header, kPatternCountAt);
  // Counts past the model's tables are refused.
  if (orderBytes > kMaxOrders || instruments > kMaxInstruments || patterns > kMaxPatterns) {
    load.Fail(kOutOfMemory);
    return false;
  }
  song.InstrumentCount = instruments;
  song.PatternCount = patterns;
  const std::uint16_t flags = Word(header, kFlagsAt);
  const bool amiga = (flags & kFlagAmigaLimits) != 0;
  song.PeriodCeiling = amiga ? kAmigaPeriodCeiling : kDefaultPeriodCeiling;
  song.PeriodFloor = amiga ? kAmigaPeriodFloor : kDefaultPeriodFloor;
  song.FastVolumeSlides =
      ((flags & kFlagFastVolumeSlides) != 0 || Word(header, kTrackerVersionAt) == kFastSlideTracker) ? 1 : 0;
  song.GlobalVolume = header[kGlobalVolumeAt];
  song.InitialSpeed = header[kInitialSpeedAt];
  song.InitialTempo = header[kInitialTempoAt] <= 32 ? 127 : header[kInitialTempoAt];
  song.Stereo = (header[kMasterVolumeAt] & 0x80) ? 1 : 0;
  const bool hasPanTable = header[kPanMarkerAt] == kDefaultPanMarker;

  // Channel map: enabled channels below 16 (16 and up are AdLib) get player channels in order.
  std::uint16_t next = 0;
  for (unsigned i = 0; i < kMaxChannels; ++i) {
    const std::uint8_t s = header[kChannelSettingsAt + i];
    if ((s & 0x80) || (s & 0x10)) {
      tables.channelMap[i] = kDisabled;
      continue;
    }
    tables.channelMap[i] = next;
    song.ChannelPan[next] = 1;
    if (song.Stereo == 1) song.ChannelPan[next] = (s & 0x08) ? 2 : 0;
    ++next;
  }
  song.ChannelCount = next;

  // The block after the header: orders, instrument pointers, pattern pointers, pan table.
  const std::size_t blockBytes = orderBytes + 2u * instruments + 2u * patterns + (hasPanTable ? 32 : 0);
  std::span<std::uint8_t> block = std::span<std::uint8_t>(load.state.HeaderBuffer).first(blockBytes);
  if (!load.ReadModule(block)) return false;

  song.OrderCount = 0;
  unsigned highest = 0;
  bool any = false;
  for (std::size_t i = 0; i < orderBytes; ++i) {
    const std::uint8_t order = block[i];
    if (order == kMarkerOrder) continue;
    if (order == kEndOrder) break;
    song.OrderList[song.OrderCount++] = order;
    highest = std::max<unsigned>(highest, order);
    any = true;
  }
  song.ReferencedPatterns = static_cast<std::uint16_t>(any ? highest + 1 : 0);

  const std::size_t instrumentsAt = orderBytes;
  const std::size_t patternsAt = instrumentsAt + 2u * instruments;
  for (unsigned i = 0; i < instruments; ++i) tables.instrumentPointers[i] = Word(block, instrumentsAt + 2 * i);
  for (unsigned p = 0; p < patterns; ++p) tables.patternPointers[p] = Word(block, patternsAt + 2 * p);

  if (hasPanTable) {
    const std::size_t pansAt = patternsAt + 2u * patterns;
    for (unsigned i = 0; i < kMaxChannels; ++i) {
      const std::uint8_t pan = block[pansAt + i];
      if ((pan & 0x20) && tables.channelMap[i] != kDisabled) {
        song.ChannelPan[tables.channelMap[i]] = static_cast<std::uint8_t>(0x20 | LowNibble(pan));
      }
    }
  }
  return true;
}

// The instruments: one record per instrument; a sample record's CardAddress holds the
// data's file position until the sample phase.
bool ReadInstruments(LoadContext& load, const S3mTables& tables) {
  Song& song = load.song;
  if (!load.instruments.Take(load, song.InstrumentBlock)) return false;
  for (unsigned i = 0; i < song.InstrumentCount; ++i) {
    std::array<std::uint8_t, kS3mInstrumentBytes> h{};
    if (!load.SeekModule(std::uint32_t{tables.instrumentPointers[i]} * 16) ||
        !load.ReadModule(std::span<std::uint8_t>(h))) {
      return false;
    }
    InstrumentRecord record;
    std::copy_n(h.begin() + kNameAt, 28, record.InstrumentName.begin());
    record.InstrumentKind = 0;
    record.SampleCount = h[kTypeAt] == kTypeSample ? 1 : 0;
    const std::uint32_t bytes = InstrumentRecordBytes(record);
    const std::uint32_t at = load.instruments.Claim(load, bytes);
    if (at == 0) return false;
    song.InstrumentTable[i] = machine::NormalisedPointer(at);
    WriteInstrumentRecord(load.m.Mem(), at, record);
    if (record.SampleCount == 1) {
      SampleRecord sample;
      sample.CardAddress = std::uint32_t{Word(h, kDataParagraphAt)} * 16;
      sample.SampleLength = Word(h, kLengthAt);
      sample.LoopStart = Word(h, kLoopStartAt);
      sample.SampleEnd = Word(h, kLoopEndAt);
      sample.DefaultVolume = h[kVolumeAt];
      sample.LoopType = h[kSampleFlagsAt] & 1;
      sample.MiddleCRate = Word(h, kC2RateAt);
      sample.PeriodScale = PeriodScaleOf(sample.MiddleCRate);
      sample.SampleBits = 0;
      sample.Muted = 0;
      sample.DefaultPan = 0x80;
      sample.RelativeNote = 0;
      WriteSampleRecord(load.m.Mem(), at + SampleRecordsOffset(record), sample);
    }
    song.InstrumentBytes += bytes;
    if (load.instruments.AtCeiling()) {
      load.Fail(kOutOfMemory);
      return false;
    }
  }
  load.instruments.Shrink(load, song.InstrumentBytes);
  return true;
}

// The patterns: each through the scratch area into packed rows.
bool ReadPatterns(LoadContext& load, const S3mTables& tables) {
  Song& song = load.song;
  song.UsedChannels = 0;
  S3mParameterMemory memory{};
  if (!load.patterns.Take(load, song.PatternBlock)) return false;
  song.PatternBytes = 0;
  load.EmptyRowBuffer();
  for (unsigned p = 0; p < song.PatternCount; ++p) {
    std::array<std::uint8_t, 2> length{};
    if (!load.SeekModule(std::uint32_t{tables.patternPointers[p]} * 16)) return false;
    // A pattern that lies past the file's end (a file cut short) has no data: empty rows.
    const bool present = load.BytesLeftInFile() >= length.size();
    if (!(present ? load.ReadModule(std::span<std::uint8_t>(length)) : load.SkipModule(length.size()))) return false;
    std::uint16_t packedBytes = Word(length, 0);
    // Trackers count the length word itself in L, so the last pattern of a file that ends
    // with its patterns has only L - 2 bytes after the word; reading L would count two
    // bytes of a whole file as missing. Up to two bytes past the file's end are not asked for.
    const std::uint32_t left = load.BytesLeftInFile();
    if (left < packedBytes && packedBytes - left <= 2) packedBytes = static_cast<std::uint16_t>(left);
    // Packed data that the file's end cuts short decodes as far as it goes.
    packedBytes = static_cast<std::uint16_t>(load.ReadAvailableToScratch(packedBytes));
    if (!load.Ok()) return false;
    if (load.patterns.AtCeiling()) {
      load.Fail(kOutOfMemory);
      return false;
    }
    song.PatternTable[p] = load.patterns.Position();
    load.EmptyRowBuffer();
    if (!DecodeS3mPattern(load, load.Scratch().first(packedBytes), tables.channelMap, memory)) return false;
  }
  load.patterns.Shrink(load, song.PatternBytes);
  ResetCard(load);
  return true;
}

// The samples: each one's data through the scratch area to the card.
bool ReadSamples(LoadContext& load) {
  Song& song = load.song;
  machine::Memory& mem = load.m.Mem();
  // The largest free block stays taken while samples pass through the scratch area.
  BlockWriter reserve;
  BlockHandle reserved = kNoBlock;
  const bool held = reserve.Take(load, reserved);
  bool ok = held;
  for (unsigned i = 0; ok && i < song.InstrumentCount; ++i) {
    const std::uint32_t record = InstrumentRecordAddress(song, i);
    const InstrumentRecord instrument = record == 0 ? InstrumentRecord{} : ReadInstrumentRecord(mem, record);
    if (instrument.SampleCount == 0) continue;
    const std::uint32_t at = record + SampleRecordsOffset(instrument);
    SampleRecord sample = ReadSampleRecord(mem, at);
    const std::uint32_t dataPosition = sample.CardAddress;
    const std::uint32_t loopEnd = sample.SampleEnd;
    sample.CardAddress = 0;
    ok = load.SeekModule(dataPosition);
    const std::uint32_t present = ok ? load.ReadAvailableToScratch(sample.SampleLength) : 0;
    ok = ok && load.Ok();
    if (!ok) break;
    sample.SampleEnd = (sample.LoopType == 1 && loopEnd <= sample.SampleLength) ? loopEnd : sample.SampleLength;
    // Data the file's end cuts short: the sample stops where it does.
    if (present < sample.SampleLength) ClipSampleToData(sample, present);
    PlaceSampleLinear(load, sample);
    UploadSample(load, sample, sample.SampleEnd, /*sixteenBit=*/false, /*convertUnsigned=*/true);
    WriteSampleRecord(mem, at, sample);
  }
  if (reserved != kNoBlock) load.m.DosServices().FreeMemory(reserved);
  if (ok) load.AddFilePositionToModuleBytes();
  return ok;
}

}  // namespace

void LoadS3m(LoadContext& load) {
  S3mTables tables;
  if (!ReadHeaderAndTables(load, tables)) return;
  if (!ReadInstruments(load, tables)) return;
  if (!ReadPatterns(load, tables)) return;
  if (load.state.SkipSamples == 1 || load.song.InstrumentCount == 0) return;
  ReadSamples(load);
}

}  // namespace player
