// Writing the module in memory as an S3M file.
#include "assetgen/s3m.h"

#include <stdexcept>

namespace assetgen::s3m {
namespace {

constexpr unsigned kTrackerVersion = 0x1320;  // the version field a 3.20 tracker writes
constexpr unsigned kUnsignedSamples = 2;
constexpr unsigned kFlags = 0;              // no Amiga limits, no fast volume slides
constexpr std::uint8_t kClickRemoval = 16;  // channels the card's click removal covers
constexpr std::uint8_t kPanTableFollows = 0xFC;

// Packed entry flags.
constexpr std::uint8_t kHasNote = 0x20, kHasVolume = 0x40, kHasCommand = 0x80;

unsigned Paragraph(std::size_t offset) {
  if (offset % 16 != 0 || offset / 16 > 0xFFFF) throw std::runtime_error("module block off a paragraph");
  return static_cast<unsigned>(offset / 16);
}

// `cardAddress`: where the tracker's card driver placed the sample, in 32-byte units (the
// first sample at 1); saved in the header's driver field.
void WriteInstrument(ByteWriter& w, const Sample& s, std::size_t dataOffset, unsigned cardAddress) {
  const std::size_t start = w.Size();
  w.U8(1);  // a sample
  w.Text(s.fileName, 12);
  const unsigned para = Paragraph(dataOffset);
  w.U8(0);  // memseg high byte
  w.U16(para);
  w.U32(static_cast<std::uint32_t>(s.data.size()));
  w.U32(s.loop ? s.loopStart : 0);
  w.U32(s.loop ? s.loopEnd : 0);
  w.U8(s.volume);
  w.U8(0);  // reserved
  w.U8(0);  // not packed
  w.U8(s.loop ? 1 : 0);
  w.U32(s.middleCRate);
  w.Zeros(4);  // reserved
  w.U16(cardAddress);
  w.U16(0);  // the other driver's loop flags
  w.U32(0);  // last used position
  w.Text(s.name, 28);
  w.Text("SCRS", 4);
  if (w.Size() - start != 80) throw std::runtime_error("instrument header size");
}

}  // namespace

Bytes PackPattern(const Pattern& pattern) {
  ByteWriter w;
  for (const auto& row : pattern.rows) {
    for (int ch = 0; ch < kChannels; ++ch) {
      const Cell& c = row[ch];
      if (c.Empty()) continue;
      std::uint8_t what = static_cast<std::uint8_t>(ch);
      if (c.note != kNoNote || c.instrument != 0) what |= kHasNote;
      if (c.volume != kNoVolume) what |= kHasVolume;
      if (c.command != 0) what |= kHasCommand;
      w.U8(what);
      if (what & kHasNote) {
        w.U8(c.note);
        w.U8(c.instrument);
      }
      if (what & kHasVolume) w.U8(c.volume);
      if (what & kHasCommand) {
        w.U8(c.command);
        w.U8(c.info);
      }
    }
    w.U8(0);
  }
  return w.Take();
}

Bytes WriteModule(const Module& m) {
  // Orders: a tracker keeps an even count, padding with the end marker.
  std::vector<std::uint8_t> orders = m.orders;
  orders.push_back(0xFF);
  if (orders.size() % 2 != 0) orders.push_back(0xFF);

  ByteWriter w;
  w.Text(m.title, 28);
  w.U8(0x1A);
  w.U8(16);  // file type: a module
  w.U16(0);
  w.U16(static_cast<unsigned>(orders.size()));
  w.U16(static_cast<unsigned>(m.samples.size()));
  w.U16(static_cast<unsigned>(m.patterns.size()));
  w.U16(kFlags);
  w.U16(kTrackerVersion);
  w.U16(kUnsignedSamples);
  w.Text("SCRM", 4);
  w.U8(m.globalVolume);
  w.U8(m.initialSpeed);
  w.U8(m.initialTempo);
  w.U8(m.masterVolume);
  w.U8(kClickRemoval);
  w.U8(kPanTableFollows);
  w.Zeros(8);
  w.U16(0);  // no special data
  for (std::uint8_t s : m.channelSettings) w.U8(s);
  for (std::uint8_t o : orders) w.U8(o);
  const std::size_t instrumentPointers = w.Size();
  w.Zeros(2 * m.samples.size());
  const std::size_t patternPointers = w.Size();
  w.Zeros(2 * m.patterns.size());
  for (int ch = 0; ch < kChannels; ++ch)
    w.U8(m.channelSettings[ch] == 255 ? 0x08 : static_cast<unsigned>(0x20 | (m.pans[ch] & 15)));
  w.AlignTo(16);

  // The instrument headers go first; their sample pointers are known once the patterns
  // are laid out, so lay out everything's offsets now.
  const std::size_t instrumentsAt = w.Size();
  std::size_t at = instrumentsAt + 80 * m.samples.size();
  std::vector<Bytes> packed;
  std::vector<std::size_t> patternAt;
  for (const Pattern& p : m.patterns) {
    at = (at + 15) / 16 * 16;
    patternAt.push_back(at);
    packed.push_back(PackPattern(p));
    at += 2 + packed.back().size();
  }
  std::vector<std::size_t> sampleAt;
  for (const Sample& s : m.samples) {
    at = (at + 15) / 16 * 16;
    sampleAt.push_back(at);
    at += s.data.size();
  }

  unsigned cardAddress = 1;
  for (std::size_t i = 0; i < m.samples.size(); ++i) {
    w.PatchU16(instrumentPointers + 2 * i, Paragraph(w.Size()));
    WriteInstrument(w, m.samples[i], sampleAt[i], cardAddress);
    cardAddress += static_cast<unsigned>((m.samples[i].data.size() + 31) / 32);
  }
  for (std::size_t i = 0; i < m.patterns.size(); ++i) {
    w.AlignTo(16);
    if (w.Size() != patternAt[i]) throw std::runtime_error("pattern layout");
    w.PatchU16(patternPointers + 2 * i, Paragraph(w.Size()));
    // The length word counts itself, as the tracker writes it.
    w.U16(static_cast<unsigned>(packed[i].size() + 2));
    w.Append(packed[i]);
  }
  for (std::size_t i = 0; i < m.samples.size(); ++i) {
    w.AlignTo(16);
    if (w.Size() != sampleAt[i]) throw std::runtime_error("sample layout");
    for (std::int8_t v : m.samples[i].data) w.U8(static_cast<unsigned>(v + 128));
  }
  return w.Take();
}

}  // namespace assetgen::s3m
