// The byte layout of the records in the instrument block, and the record lookup.
#include "player/song.h"

namespace player {
namespace {

// Walks a record field by field in the address space; every access wraps inside the 1 MiB
// array, so a record near the top of memory can never reach past it.
class RecordReader {
 public:
  RecordReader(const machine::Memory& memory, std::uint32_t linear) : memory_(memory), at_(linear) {}
  std::uint8_t Byte() { return memory_.Read8(at_++); }
  std::uint16_t Word() {
    const std::uint16_t value = memory_.Read16(at_);
    at_ += 2;
    return value;
  }
  std::uint32_t Dword() {
    const std::uint32_t value = memory_.Read32(at_);
    at_ += 4;
    return value;
  }
  template <typename T, std::size_t N>
  void Bytes(std::array<T, N>& out) {
    for (auto& v : out) v = static_cast<T>(Byte());
  }
  template <std::size_t N>
  void Words(std::array<std::uint16_t, N>& out) {
    for (auto& v : out) v = Word();
  }

 private:
  const machine::Memory& memory_;
  std::uint32_t at_;
};

class RecordWriter {
 public:
  RecordWriter(machine::Memory& memory, std::uint32_t linear) : memory_(memory), at_(linear) {}
  void Byte(std::uint8_t v) { memory_.Write8(at_++, v); }
  void Word(std::uint16_t v) {
    memory_.Write16(at_, v);
    at_ += 2;
  }
  void Dword(std::uint32_t v) {
    memory_.Write32(at_, v);
    at_ += 4;
  }
  template <typename T, std::size_t N>
  void Bytes(const std::array<T, N>& in) {
    for (auto v : in) Byte(static_cast<std::uint8_t>(v));
  }
  template <std::size_t N>
  void Words(const std::array<std::uint16_t, N>& in) {
    for (auto v : in) Word(v);
  }

 private:
  machine::Memory& memory_;
  std::uint32_t at_;
};

}  // namespace

InstrumentRecord ReadInstrumentRecord(const machine::Memory& memory, std::uint32_t linear) {
  RecordReader r(memory, linear);
  InstrumentRecord record;
  r.Bytes(record.InstrumentName);
  record.InstrumentName[28] = 0;
  record.InstrumentKind = r.Byte();
  record.SampleCount = r.Byte();
  return record;
}

void WriteInstrumentRecord(machine::Memory& memory, std::uint32_t linear, const InstrumentRecord& record) {
  RecordWriter w(memory, linear);
  for (std::size_t i = 0; i < 28; ++i) w.Byte(static_cast<std::uint8_t>(record.InstrumentName[i]));
  w.Byte(0);
  w.Byte(record.InstrumentKind);
  w.Byte(record.SampleCount);
}

XmEnvelopeBlock ReadXmEnvelopeBlock(const machine::Memory& memory, std::uint32_t linear) {
  RecordReader r(memory, linear);
  XmEnvelopeBlock b;
  r.Bytes(b.Keymap);
  b.VolumeEnvelopeType = r.Byte();
  b.VolumePointCount = r.Byte();
  r.Words(b.VolumePointTicks);
  r.Bytes(b.VolumePointValues);
  b.VolumeSustainPoint = r.Byte();
  b.VolumeLoopStartPoint = r.Byte();
  b.VolumeLoopEndPoint = r.Byte();
  b.PanEnvelopeType = r.Byte();
  b.PanPointCount = r.Byte();
  r.Words(b.PanPointTicks);
  r.Bytes(b.PanPointValues);
  b.PanSustainPoint = r.Byte();
  b.PanLoopStartPoint = r.Byte();
  b.PanLoopEndPoint = r.Byte();
  b.AutoVibratoType = r.Byte();
  b.AutoVibratoSweep = r.Byte();
  b.AutoVibratoDepth = r.Byte();
  b.AutoVibratoRate = r.Byte();
  b.FadeOut = r.Word();
  return b;
}

void WriteXmEnvelopeBlock(machine::Memory& memory, std::uint32_t linear, const XmEnvelopeBlock& b) {
  RecordWriter w(memory, linear);
  w.Bytes(b.Keymap);
  w.Byte(b.VolumeEnvelopeType);
  w.Byte(b.VolumePointCount);
  w.Words(b.VolumePointTicks);
  w.Bytes(b.VolumePointValues);
  w.Byte(b.VolumeSustainPoint);
  w.Byte(b.VolumeLoopStartPoint);
  w.Byte(b.VolumeLoopEndPoint);
  w.Byte(b.PanEnvelopeType);
  w.Byte(b.PanPointCount);
  w.Words(b.PanPointTicks);
  w.Bytes(b.PanPointValues);
  w.Byte(b.PanSustainPoint);
  w.Byte(b.PanLoopStartPoint);
  w.Byte(b.PanLoopEndPoint);
  w.Byte(b.AutoVibratoType);
  w.Byte(b.AutoVibratoSweep);
  w.Byte(b.AutoVibratoDepth);
  w.Byte(b.AutoVibratoRate);
  w.Word(b.FadeOut);
}

SampleRecord ReadSampleRecord(const machine::Memory& memory, std::uint32_t linear) {
  RecordReader r(memory, linear);
  SampleRecord s;
  r.Bytes(s.SampleName);
  s.SampleName[22] = 0;
  s.CardAddress = r.Dword();
  s.SampleEnd = r.Dword();
  s.SampleLength = r.Dword();
  s.LoopStart = r.Dword();
  s.DefaultVolume = r.Byte();
  s.MiddleCRate = r.Word();
  s.PeriodScale = r.Dword();
  s.LoopType = r.Byte();
  s.SampleBits = r.Byte();
  s.Muted = r.Byte();
  s.DefaultPan = r.Byte();
  s.RelativeNote = r.Byte();
  return s;
}

void WriteSampleRecord(machine::Memory& memory, std::uint32_t linear, const SampleRecord& s) {
  RecordWriter w(memory, linear);
  for (std::size_t i = 0; i < 22; ++i) w.Byte(static_cast<std::uint8_t>(s.SampleName[i]));
  w.Byte(0);
  w.Dword(s.CardAddress);
  w.Dword(s.SampleEnd);
  w.Dword(s.SampleLength);
  w.Dword(s.LoopStart);
  w.Byte(s.DefaultVolume);
  w.Word(s.MiddleCRate);
  w.Dword(s.PeriodScale);
  w.Byte(s.LoopType);
  w.Byte(s.SampleBits);
  w.Byte(s.Muted);
  w.Byte(s.DefaultPan);
  w.Byte(s.RelativeNote);
  w.Byte(0);  // the record's last byte is spare
}

std::uint32_t InstrumentRecordAddress(const Song& song, unsigned instrument) {
  if (instrument >= song.InstrumentCount || instrument >= kMaxInstruments) return 0;
  const machine::FarPointer p = song.InstrumentTable[instrument];
  return p.IsNull() ? 0 : p.ToLinear();
}

std::uint32_t SampleRecordAddress(const Song& song, const machine::Memory& memory, unsigned instrument,
                                  unsigned sample) {
  const std::uint32_t at = InstrumentRecordAddress(song, instrument);
  if (at == 0) return 0;
  const InstrumentRecord record = ReadInstrumentRecord(memory, at);
  if (sample >= record.SampleCount) return 0;
  return (at + SampleRecordsOffset(record) + sample * kSampleRecordBytes) & (machine::kAddressSpaceBytes - 1);
}

}  // namespace player
