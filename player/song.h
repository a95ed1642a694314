// The song model: the one song the player holds, as every loader builds it and as playback
// reads it. The header, the order list and the tables live here in the player's own storage;
// the instrument records and the packed pattern rows live in two DOS memory blocks of the
// machine's address space; the sample data lives in the card's memory.
#pragma once

#include <array>
#include <cstdint>

#include "machine/memory.h"
#include "machine/types.h"

namespace player {

// Limits of the model.
constexpr unsigned kMaxChannels = 32;
constexpr unsigned kMaxOrders = 256;
constexpr unsigned kMaxPatterns = 256;
constexpr unsigned kMaxRows = 256;
constexpr unsigned kMaxInstruments = 128;
constexpr unsigned kMaxSamplesPerInstrument = 16;
constexpr unsigned kCardBanks = 4;
constexpr std::uint32_t kCardBankBytes = 0x40000;               // 256 KB
constexpr std::uint32_t kCardMemoryBytes = 4 * kCardBankBytes;  // 1 MB

enum class ModuleFormat : std::uint8_t { kNone = 0, kMod = 1, kS3m = 2, kXm = 3 };

// Cell encodings shared by the loaders and playback.
constexpr std::uint8_t kNoteOff = 0xFE;  // S3M note cut, XM key off, XM effect K
constexpr std::uint8_t kNoNote = 0xFF;
constexpr std::uint8_t kNoInstrument = 0xFF;
constexpr std::uint8_t kNoVolume = 0xFF;  // 00h..40h set volume; XM 50h..EFh column commands
constexpr std::uint8_t kMiddleC = 0x40;   // C-4: octave in the high nibble, semitone 0..11 low

// The internal command numbering. 00h-0Fh follow the MOD command letters, 10h-1Fh the MOD
// extended commands Ex (10h + x, parameter y), 20h and up are additions.
enum InternalCommand : std::uint8_t {
  kCmdArpeggio = 0x00,
  kCmdPortamentoUp = 0x01,
  kCmdPortamentoDown = 0x02,
  kCmdTonePortamento = 0x03,
  kCmdVibrato = 0x04,
  kCmdTonePortamentoVolumeSlide = 0x05,
  kCmdVibratoVolumeSlide = 0x06,
  kCmdTremolo = 0x07,
  kCmdSetPanning = 0x08,  // parameter 0..255
  kCmdSampleOffset = 0x09,
  kCmdVolumeSlide = 0x0A,
  kCmdPositionJump = 0x0B,
  kCmdSetVolume = 0x0C,
  kCmdPatternBreak = 0x0D,  // parameter: the target row as a number
  kCmdSetTempo = 0x0E,
  kCmdSetSpeed = 0x0F,
  kCmdFilterControl = 0x10,  // playback takes no action
  kCmdFinePortamentoUp = 0x11,
  kCmdFinePortamentoDown = 0x12,
  kCmdGlissandoControl = 0x13,
  kCmdVibratoWaveform = 0x14,
  kCmdSetFinetune = 0x15,
  kCmdPatternLoop = 0x16,  // parameter bit 7: one loop point for the whole song
  kCmdTremoloWaveform = 0x17,
  kCmdPanningSlide = 0x18,
  kCmdRetrigger = 0x19,
  kCmdFineVolumeSlideUp = 0x1A,
  kCmdFineVolumeSlideDown = 0x1B,
  kCmdNoteCut = 0x1C,
  kCmdNoteDelay = 0x1D,  // parameter bit 7: volume not restored on the first tick
  kCmdPatternDelay = 0x1E,
  kCmdInvertLoop = 0x1F,  // playback takes no action
  kCmdTremor = 0x20,
  kCmdExtraFinePortamentoUp = 0x21,
  kCmdExtraFinePortamentoDown = 0x22,
  kCmdSetGlobalVolume = 0x23,
  kCmdFineVibrato = 0x24,
  kCmdGlobalVolumeSlide = 0x25,
  kCmdSetEnvelopePosition = 0x26,
  kCmdNone = 0x7F,
};

// One channel of one row, decoded.
struct PatternCell {
  std::uint8_t Note = kNoNote;
  std::uint8_t Instrument = kNoInstrument;
  std::uint8_t Command = kCmdNone;
  std::uint8_t Parameter = 0;
  std::uint8_t Volume = kNoVolume;

  bool IsEmpty() const {
    return Note == kNoNote && Instrument == kNoInstrument && Command == kCmdNone && Parameter == 0 &&
           Volume == kNoVolume;
  }
  friend bool operator==(const PatternCell&, const PatternCell&) = default;
};

using RowCells = std::array<PatternCell, kMaxChannels>;

// Packed row entry flag bits (bits 0-4 are the channel).
constexpr std::uint8_t kPackChannelMask = 0x1F;
constexpr std::uint8_t kPackNoteInstrument = 0x20;
constexpr std::uint8_t kPackEffect = 0x40;
constexpr std::uint8_t kPackVolume = 0x80;
constexpr std::uint8_t kPackHasParameter = 0x80;  // in the effect byte

// A DOS memory block as the song holds it: its segment, 0 when none is held.
using BlockHandle = std::uint16_t;
constexpr BlockHandle kNoBlock = 0;

// The song header and its tables, overwritten by every load.
struct Song {
  std::uint32_t ModuleBytes = 0;
  // The module's length as its headers describe it (from its start), and how much of that lies
  // past the file's end: a file cut short (a truncated download, stripped sample data) loads,
  // and what is missing plays as silence. MissingBytes is 0 for a whole file.
  std::uint32_t DescribedBytes = 0;
  std::uint32_t MissingBytes = 0;
  ModuleFormat Format = ModuleFormat::kNone;
  // 28 title characters, zero-padded, then a zero byte that always stays 0: it is also the
  // empty text the record queries return for a bad index.
  std::array<char, 29> SongName{};
  std::uint16_t InstrumentCount = 0;
  std::array<machine::FarPointer, kMaxInstruments> InstrumentTable{};
  std::uint32_t InstrumentBytes = 0;
  std::uint16_t OrderCount = 0;
  std::array<std::uint8_t, kMaxOrders> OrderList{};
  std::array<std::uint8_t, kMaxPatterns> PatternLastRow{};
  std::uint16_t PatternCount = 0;
  std::uint16_t ReferencedPatterns = 0;
  // A null entry (segment 0) is a pattern without data: it plays as empty rows.
  std::array<machine::FarPointer, kMaxPatterns> PatternTable{};
  std::uint32_t PatternBytes = 0;
  std::array<std::uint32_t, kCardBanks> CardBankUsage{};
  std::uint16_t UsedChannels = 0;
  std::uint16_t ChannelCount = 0;
  std::uint8_t LinearFrequencies = 0;
  std::uint16_t RestartOrder = 0;
  std::uint8_t GlobalVolume = 0;
  std::uint8_t InitialSpeed = 0;
  std::uint8_t InitialTempo = 0;
  std::uint8_t Stereo = 0;
  std::uint8_t FastVolumeSlides = 0;
  // 1 for XM: an instrument number with tone portamento keeps the sample, and only an
  // instrument number ends a note-off (a new note alone does in MOD and S3M).
  std::uint8_t XmInstrumentRules = 0;
  std::uint8_t S3mTempoRule = 0;
  std::uint8_t XmOffsetRule = 0;
  std::uint32_t PeriodCeiling = 0;
  std::uint32_t PeriodFloor = 0;
  // 0, 1, 2 = left, centre, right (spread by the separation StartPlayback gets), or
  // 20h + p = absolute position p x 17.
  std::array<std::uint8_t, kMaxChannels> ChannelPan{};
  BlockHandle InstrumentBlock = kNoBlock;
  BlockHandle PatternBlock = kNoBlock;

  // The row being assembled by a loader or decoded by playback.
  RowCells RowBuffer{};

  // The empty text (the zero byte after the title).
  const char* EmptyText() const { return &SongName[28]; }
};

// Periods: C-4 of a sample whose PeriodScale is 4096 has period 1712 and plays at 8,363 Hz.
constexpr std::uint32_t kPeriodScaleNumerator = 34'254'848;  // 8,363 x 4,096
constexpr std::uint32_t kDefaultPeriodCeiling = 0x6B00;
constexpr std::uint32_t kDefaultPeriodFloor = 4;
constexpr std::uint32_t kAmigaPeriodCeiling = 0xD60;
constexpr std::uint32_t kAmigaPeriodFloor = 0x1C5;

// PeriodScale of a middle-C rate; a rate of 0 counts as 1.
constexpr std::uint32_t PeriodScaleOf(std::uint16_t middleCRate) {
  return kPeriodScaleNumerator / (middleCRate == 0 ? 1u : middleCRate);
}

// ---------------------------------------------------------------------------------------------
// Records in the instrument block. Each is kept in the address space in the fixed byte layout
// below (little-endian, no padding); the structs are their host-side copies, read and written
// with the functions further down.

// InstrumentRecord: InstrumentName (28 + zero byte) 0, InstrumentKind 29, SampleCount 30;
// then the XmEnvelopeBlock (kind 1 with samples), then SampleCount sample records.
struct InstrumentRecord {
  std::array<char, 29> InstrumentName{};
  std::uint8_t InstrumentKind = 0;  // 1 = XM instrument
  std::uint8_t SampleCount = 0;     // 0..16
};
constexpr std::uint32_t kInstrumentHeaderBytes = 31;

struct XmEnvelopeBlock {
  // Two 4-bit sample numbers per byte: the even note in the low nibble, the odd in the high.
  std::array<std::uint8_t, 48> Keymap{};
  std::uint8_t VolumeEnvelopeType = 0;  // bit 0 on, bit 1 sustain, bit 2 loop
  std::uint8_t VolumePointCount = 0;
  std::array<std::uint16_t, 12> VolumePointTicks{};
  std::array<std::uint8_t, 12> VolumePointValues{};
  std::uint8_t VolumeSustainPoint = 0;
  std::uint8_t VolumeLoopStartPoint = 0;
  std::uint8_t VolumeLoopEndPoint = 0;
  std::uint8_t PanEnvelopeType = 0;
  std::uint8_t PanPointCount = 0;
  std::array<std::uint16_t, 12> PanPointTicks{};
  std::array<std::uint8_t, 12> PanPointValues{};
  std::uint8_t PanSustainPoint = 0;
  std::uint8_t PanLoopStartPoint = 0;
  std::uint8_t PanLoopEndPoint = 0;
  std::uint8_t AutoVibratoType = 0;
  std::uint8_t AutoVibratoSweep = 0;
  std::uint8_t AutoVibratoDepth = 0;
  std::uint8_t AutoVibratoRate = 0;
  std::uint16_t FadeOut = 0;

  // The sample number of note octave x 12 + semitone (0..95).
  std::uint8_t SampleOfNote(unsigned note) const {
    const std::uint8_t pair = Keymap[(note / 2) % Keymap.size()];
    return (note & 1) ? pair >> 4 : pair & 0x0F;
  }
};
constexpr std::uint32_t kXmEnvelopeBlockBytes = 136;

struct SampleRecord {
  std::array<char, 23> SampleName{};  // 22 characters + zero byte
  std::uint32_t CardAddress = 0;      // while loading, briefly the file offset of the data
  std::uint32_t SampleEnd = 0;        // one past the last byte played (loop end or length)
  std::uint32_t SampleLength = 0;
  std::uint32_t LoopStart = 0;
  std::uint8_t DefaultVolume = 0;
  std::uint16_t MiddleCRate = 0;
  std::uint32_t PeriodScale = 0;
  std::uint8_t LoopType = 0;    // 0 none, 1 forward, 2 ping-pong (3 kept as it is)
  std::uint8_t SampleBits = 0;  // 0 8-bit, 1 16-bit, 2 16-bit stored as 8-bit
  std::uint8_t Muted = 0;
  std::uint8_t DefaultPan = 0x80;
  std::uint8_t RelativeNote = 0;  // signed octave in the high nibble, semitone low
};
constexpr std::uint32_t kSampleRecordBytes = 52;

// A sample of which the file holds only the first `present` bytes (in the record's units):
// its length and end stop there, and its loop keeps what is left of it. A loop left with two
// bytes or fewer is no loop, as in the MOD format.
constexpr void ClipSampleToData(SampleRecord& sample, std::uint32_t present) {
  if (sample.SampleLength > present) sample.SampleLength = present;
  if (sample.SampleEnd > present) sample.SampleEnd = present;
  if (sample.LoopType != 0 && (sample.LoopStart >= sample.SampleEnd || sample.SampleEnd - sample.LoopStart <= 2)) {
    sample.LoopType = 0;
  }
}

// Byte offsets of the sample record fields (for single-field updates).
namespace sample_field {
constexpr std::uint32_t kSampleName = 0;
constexpr std::uint32_t kCardAddress = 23;
constexpr std::uint32_t kSampleEnd = 27;
constexpr std::uint32_t kSampleLength = 31;
constexpr std::uint32_t kLoopStart = 35;
constexpr std::uint32_t kDefaultVolume = 39;
constexpr std::uint32_t kMiddleCRate = 40;
constexpr std::uint32_t kPeriodScale = 42;
constexpr std::uint32_t kLoopType = 46;
constexpr std::uint32_t kSampleBits = 47;
constexpr std::uint32_t kMuted = 48;
constexpr std::uint32_t kDefaultPan = 49;
constexpr std::uint32_t kRelativeNote = 50;
}  // namespace sample_field

// Readers and writers of the records at a linear address of the address space.
InstrumentRecord ReadInstrumentRecord(const machine::Memory& memory, std::uint32_t linear);
void WriteInstrumentRecord(machine::Memory& memory, std::uint32_t linear, const InstrumentRecord& record);
XmEnvelopeBlock ReadXmEnvelopeBlock(const machine::Memory& memory, std::uint32_t linear);
void WriteXmEnvelopeBlock(machine::Memory& memory, std::uint32_t linear, const XmEnvelopeBlock& block);
SampleRecord ReadSampleRecord(const machine::Memory& memory, std::uint32_t linear);
void WriteSampleRecord(machine::Memory& memory, std::uint32_t linear, const SampleRecord& record);

// Bytes from an instrument record's start to its first sample record.
constexpr std::uint32_t SampleRecordsOffset(const InstrumentRecord& record) {
  return kInstrumentHeaderBytes + (record.InstrumentKind == 1 && record.SampleCount != 0 ? kXmEnvelopeBlockBytes : 0);
}
// Total size of an instrument record with its envelope block and samples.
constexpr std::uint32_t InstrumentRecordBytes(const InstrumentRecord& record) {
  return SampleRecordsOffset(record) + record.SampleCount * kSampleRecordBytes;
}

// Record lookup as the queries and playback do it: instrument below InstrumentCount with a
// record, sample below its SampleCount. Linear addresses; 0 when out of range.
std::uint32_t InstrumentRecordAddress(const Song& song, unsigned instrument);
std::uint32_t SampleRecordAddress(const Song& song, const machine::Memory& memory, unsigned instrument,
                                  unsigned sample);

}  // namespace player
