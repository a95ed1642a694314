// Module files built in the tests, as each format lays them out: one byte writer, one builder
// per format (S3M, MOD, XM) and the sample data helpers. Each builder's fields default to a
// small valid module; a test changes the fields its case is about.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace player::testing {

using Bytes = std::vector<std::uint8_t>;

// Byte writers: little-endian unless named otherwise; the buffer grows to hold what is written.
inline void Put16(Bytes& b, std::size_t at, std::uint16_t v) {
  if (b.size() < at + 2) b.resize(at + 2);
  b[at] = static_cast<std::uint8_t>(v);
  b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
inline void Put32(Bytes& b, std::size_t at, std::uint32_t v) {
  Put16(b, at, static_cast<std::uint16_t>(v));
  Put16(b, at + 2, static_cast<std::uint16_t>(v >> 16));
}
inline void PutBigEndian16(Bytes& b, std::size_t at, std::uint16_t v) {
  if (b.size() < at + 2) b.resize(at + 2);
  b[at] = static_cast<std::uint8_t>(v >> 8);
  b[at + 1] = static_cast<std::uint8_t>(v);
}
inline void PutText(Bytes& b, std::size_t at, const std::string& text) {
  if (b.size() < at + text.size()) b.resize(at + text.size());
  std::copy(text.begin(), text.end(), b.begin() + static_cast<std::ptrdiff_t>(at));
}
inline void PadToParagraph(Bytes& b) { b.resize((b.size() + 15) / 16 * 16); }

// Bytes 0, 1, 2, ... of a sample of `n` bytes.
inline Bytes Ramp(std::size_t n, std::uint8_t start = 0) {
  Bytes b(n);
  for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>(start + i * 7);
  return b;
}

// Delta coding as XM stores sample data.
inline std::vector<std::uint8_t> DeltaEncode8(const std::vector<std::uint8_t>& values) {
  std::vector<std::uint8_t> out;
  std::uint8_t previous = 0;
  for (std::uint8_t v : values) {
    out.push_back(static_cast<std::uint8_t>(v - previous));
    previous = v;
  }
  return out;
}
inline std::vector<std::uint8_t> DeltaEncode16(const std::vector<std::uint16_t>& values) {
  std::vector<std::uint8_t> out;
  std::uint16_t previous = 0;
  for (std::uint16_t v : values) {
    const std::uint16_t d = static_cast<std::uint16_t>(v - previous);
    out.push_back(static_cast<std::uint8_t>(d));
    out.push_back(static_cast<std::uint8_t>(d >> 8));
    previous = v;
  }
  return out;
}

// A small S3M module as the format lays it out: header, orders, pointers, optional pan
// table, instrument headers, packed patterns, sample data, each part on a paragraph.
struct S3mBuilder {
  struct Instrument {
    std::uint8_t type = 1;
    Bytes data;
    std::uint16_t loopStart = 0;
    std::uint16_t loopEnd = 0;
    std::uint8_t volume = 64;
    std::uint8_t flags = 0;
    std::uint16_t c2Rate = 8363;
    std::string name;
    std::optional<std::uint16_t> length;  // the header's length when it is not data's size

    static Instrument Of(Bytes sampleData) {
      Instrument i;
      i.data = std::move(sampleData);
      return i;
    }
    Instrument& WithLoop(std::uint16_t start, std::uint16_t end) {
      loopStart = start;
      loopEnd = end;
      flags |= 1;
      return *this;
    }
    // Loop points in the header with the loop flag clear.
    Instrument& WithLoopPointsOnly(std::uint16_t start, std::uint16_t end) {
      loopStart = start;
      loopEnd = end;
      return *this;
    }
    // clang-format off
    Instrument& WithVolume(std::uint8_t v) { volume = v; return *this; }
    Instrument& WithRate(std::uint16_t r) { c2Rate = r; return *this; }
    Instrument& WithName(std::string n) { name = std::move(n); return *this; }
    Instrument& WithLength(std::uint16_t l) { length = l; return *this; }
    Instrument& WithType(std::uint8_t t) { type = t; return *this; }
    // clang-format on
  };

  std::string name = "test song";
  Bytes orders = {0, 0xFF};
  std::array<std::uint8_t, 32> channels = [] {
    std::array<std::uint8_t, 32> c{};
    c.fill(0xFF);
    c[0] = 0;
    c[1] = 8;
    c[2] = 1;
    c[3] = 9;
    return c;
  }();
  std::uint16_t flags = 0;
  std::uint16_t tracker = 0x3320;
  std::uint8_t globalVolume = 64;
  std::uint8_t speed = 6;
  std::uint8_t tempo = 125;
  std::uint8_t master = 0xB0;
  std::optional<std::array<std::uint8_t, 32>> pans;
  std::vector<Instrument> instruments;
  // Each pattern's packed bytes (without the length word); rows end with 00h.
  std::vector<Bytes> patterns = {Bytes(64, 0)};
  // Paragraph pointers to use instead of the built ones (for pointers past the end).
  std::optional<std::uint16_t> patternPointerOverride;
  std::optional<std::uint16_t> instrumentCountOverride, patternCountOverride, orderCountOverride;
  // Filled by Build: where each instrument's sample data starts in the file.
  mutable std::vector<std::size_t> sampleAt;

  Bytes Build() const {
    Bytes b(96, 0);
    PutText(b, 0, name.substr(0, 28));
    b[28] = 0x1A;
    b[29] = 16;
    Put16(b, 0x20, orderCountOverride.value_or(static_cast<std::uint16_t>(orders.size())));
    Put16(b, 0x22, instrumentCountOverride.value_or(static_cast<std::uint16_t>(instruments.size())));
    Put16(b, 0x24, patternCountOverride.value_or(static_cast<std::uint16_t>(patterns.size())));
    Put16(b, 0x26, flags);
    Put16(b, 0x28, tracker);
    Put16(b, 0x2A, 2);
    PutText(b, 0x2C, "SCRM");
    b[0x30] = globalVolume;
    b[0x31] = speed;
    b[0x32] = tempo;
    b[0x33] = master;
    b[0x35] = pans ? 0xFC : 0;
    std::copy(channels.begin(), channels.end(), b.begin() + 0x40);
    b.insert(b.end(), orders.begin(), orders.end());
    const std::size_t instrumentPointers = b.size();
    b.resize(b.size() + 2 * instruments.size());
    const std::size_t patternPointers = b.size();
    b.resize(b.size() + 2 * patterns.size());
    if (pans) b.insert(b.end(), pans->begin(), pans->end());
    PadToParagraph(b);

    sampleAt.clear();
    std::vector<std::size_t> headerAt;
    for (std::size_t i = 0; i < instruments.size(); ++i) {
      headerAt.push_back(b.size());
      Put16(b, instrumentPointers + 2 * i, static_cast<std::uint16_t>(b.size() / 16));
      b.resize(b.size() + 80);
      PadToParagraph(b);
    }
    for (std::size_t p = 0; p < patterns.size(); ++p) {
      Put16(b, patternPointers + 2 * p, patternPointerOverride.value_or(static_cast<std::uint16_t>(b.size() / 16)));
      // The length word counts itself, as the format's files have it: the loader's read of
      // that many bytes after it takes two more bytes than the data.
      const std::size_t at = b.size();
      Put16(b, at, static_cast<std::uint16_t>(patterns[p].size() + 2));
      b.insert(b.end(), patterns[p].begin(), patterns[p].end());
      b.resize(b.size() + 2);
      PadToParagraph(b);
    }
    for (std::size_t i = 0; i < instruments.size(); ++i) {
      const Instrument& in = instruments[i];
      Bytes& h = b;
      const std::size_t at = headerAt[i];
      h[at] = in.type;
      PutText(h, at + 1, "SAMPLE.RAW");
      Put16(h, at + 0x0E, static_cast<std::uint16_t>(b.size() / 16));
      Put16(h, at + 0x10, in.length.value_or(static_cast<std::uint16_t>(in.data.size())));
      Put16(h, at + 0x14, in.loopStart);
      Put16(h, at + 0x18, in.loopEnd);
      h[at + 0x1C] = in.volume;
      h[at + 0x1F] = in.flags;
      Put16(h, at + 0x20, in.c2Rate);
      PutText(h, at + 0x30, in.name.substr(0, 28));
      PutText(h, at + 0x4C, "SCRS");
      sampleAt.push_back(b.size());
      b.insert(b.end(), in.data.begin(), in.data.end());
      PadToParagraph(b);
    }
    // Detection reads 1,084 bytes: a module is never shorter.
    if (b.size() < 1084) b.resize(1084);
    return b;
  }
};

struct ModSample {
  std::uint16_t words = 0;
  std::uint8_t finetune = 0;
  std::uint8_t volume = 64;
  std::uint16_t loopStart = 0;
  std::uint16_t loopLength = 1;
  std::string name;
  std::uint8_t seed = 1;  // data byte k is seed + k
};

// A MOD file built in the test: 31 sample headers, the order table, the tag, the patterns
// (64 rows of `channels` cells each) and the sample data. With `soundtracker` it has the
// 15-sample layout instead: 15 headers (loop starts in bytes), the tempo byte where the restart
// byte is, the order table at 472 and no tag, patterns from 600.
struct ModFile {
  std::string title = "test song";
  std::array<ModSample, 31> samples{};
  std::uint8_t songLength = 1;
  std::uint8_t restart = 127;  // the tempo byte of the 15-sample layout
  std::array<std::uint8_t, 128> orders{};
  std::string tag = "M.K.";
  unsigned channels = 4;
  bool soundtracker = false;
  std::vector<std::vector<std::uint8_t>> patterns;  // filled to ReferencedPatterns by Bytes()
  std::uint32_t cutFromEnd = 0;

  unsigned Patterns() const { return *std::max_element(orders.begin(), orders.end()) + 1u; }
  unsigned SampleCount() const { return soundtracker ? 15 : 31; }
  std::uint32_t HeaderBytes() const { return soundtracker ? 600 : 1084; }
  std::uint32_t PatternBytes() const { return 64 * channels * 4; }
  std::uint8_t* Cell(unsigned p, unsigned row, unsigned c) {
    if (patterns.size() < Patterns()) patterns.resize(Patterns());
    for (auto& pattern : patterns) pattern.resize(PatternBytes());
    return &patterns[p][(row * channels + c) * 4];
  }
  // Writes the four bytes of a cell: period, sample, command, parameter.
  void Put(unsigned p, unsigned row, unsigned c, std::uint16_t period, std::uint8_t sample, std::uint8_t command = 0,
           std::uint8_t parameter = 0) {
    std::uint8_t* cell = Cell(p, row, c);
    cell[0] = static_cast<std::uint8_t>((sample & 0xF0) | period >> 8);
    cell[1] = static_cast<std::uint8_t>(period);
    cell[2] = static_cast<std::uint8_t>((sample & 0x0F) << 4 | command);
    cell[3] = parameter;
  }
  std::uint32_t SampleDataStart() const { return HeaderBytes() + Patterns() * PatternBytes(); }

  std::vector<std::uint8_t> Bytes() {
    Cell(0, 0, 0);  // sizes the patterns
    std::vector<std::uint8_t> b(HeaderBytes());
    PutText(b, 0, title.substr(0, 20));
    for (unsigned i = 0; i < SampleCount(); ++i) {
      const ModSample& s = samples[i];
      const std::size_t h = 20 + 30 * i;
      PutText(b, h, s.name.substr(0, 22));
      PutBigEndian16(b, h + 22, s.words);
      b[h + 24] = s.finetune;
      b[h + 25] = s.volume;
      PutBigEndian16(b, h + 26, s.loopStart);
      PutBigEndian16(b, h + 28, s.loopLength);
    }
    const std::size_t songLengthAt = soundtracker ? 470 : 950;
    b[songLengthAt] = songLength;
    b[songLengthAt + 1] = restart;
    std::copy(orders.begin(), orders.end(), b.begin() + static_cast<std::ptrdiff_t>(songLengthAt + 2));
    if (!soundtracker) PutText(b, 1080, tag.substr(0, 4));
    for (unsigned p = 0; p < Patterns(); ++p) b.insert(b.end(), patterns[p].begin(), patterns[p].end());
    for (unsigned i = 0; i < SampleCount(); ++i) {
      for (unsigned k = 0; k < 2u * samples[i].words; ++k) b.push_back(static_cast<std::uint8_t>(samples[i].seed + k));
    }
    b.resize(b.size() - cutFromEnd);
    return b;
  }
};

struct XmSample {
  std::vector<std::uint8_t> data;                                    // as the file stores it (delta-coded)
  std::uint32_t length = std::numeric_limits<std::uint32_t>::max();  // default: data.size()
  std::uint32_t loopStart = 0;
  std::uint32_t loopLength = 0;
  std::uint8_t volume = 64;
  std::int8_t finetune = 0;
  std::uint8_t type = 0;
  std::uint8_t pan = 0x80;
  std::int8_t relativeNote = 0;
  std::string name;
};

struct XmInstrument {
  std::string name;
  std::vector<XmSample> samples;
  std::uint32_t headerSize = 263;
  std::uint32_t sampleHeaderSize = 40;
  std::function<void(std::vector<std::uint8_t>&)> patch;  // edits the header bytes
  std::uint16_t sampleCountOverride = 0xFFFF;
};

struct XmPattern {
  std::uint16_t rows = 64;
  std::vector<std::uint8_t> packed;
  std::uint32_t headerLength = 9;
  std::uint32_t packedSizeOverride = 0xFFFFFFFF;
};

struct XmFile {
  std::string name = "xm test";
  std::uint16_t version = 0x0104;
  std::uint32_t headerSize = 276;
  std::vector<std::uint8_t> orders = {0};
  std::uint16_t restart = 0;
  std::uint16_t channels = 4;
  std::uint16_t flags = 1;
  std::uint16_t tempo = 6;
  std::uint16_t bpm = 125;
  std::vector<XmPattern> patterns = {XmPattern{}};
  std::vector<XmInstrument> instruments;
  // Header counts other than the lists' sizes.
  int songLengthOverride = -1;
  int patternCountOverride = -1;
  int instrumentCountOverride = -1;

  // The file, padded at its end to the 1,084 bytes every load reads first; `dataEnd` gets
  // the size before the padding (where the last sample ends). Versions before 1.04 keep the
  // instruments' headers before the patterns and all sample data after them; 1.02 counts a
  // pattern's rows in a byte (rows - 1) in a header of 8 bytes.
  std::vector<std::uint8_t> Bytes(std::size_t* dataEnd = nullptr) const {
    std::vector<std::uint8_t> b(0x3C + headerSize);
    PutText(b, 0, "Extended Module: ");
    PutText(b, 0x11, name.substr(0, 20));
    b[0x25] = 0x1A;
    Put16(b, 0x3A, version);
    Put32(b, 0x3C, headerSize);
    Put16(b, 0x40, static_cast<std::uint16_t>(songLengthOverride >= 0 ? songLengthOverride : orders.size()));
    Put16(b, 0x42, restart);
    Put16(b, 0x44, channels);
    Put16(b, 0x46, static_cast<std::uint16_t>(patternCountOverride >= 0 ? patternCountOverride : patterns.size()));
    Put16(b, 0x48,
          static_cast<std::uint16_t>(instrumentCountOverride >= 0 ? instrumentCountOverride : instruments.size()));
    Put16(b, 0x4A, flags);
    Put16(b, 0x4C, tempo);
    Put16(b, 0x4E, bpm);
    for (std::size_t i = 0; i < orders.size() && 0x50 + i < b.size(); ++i) b[0x50 + i] = orders[i];
    const bool patternsFirst = version >= 0x0104;
    if (patternsFirst) AppendPatterns(b);
    std::vector<std::uint8_t> data;
    for (const XmInstrument& in : instruments) {
      std::vector<std::uint8_t> h(std::max<std::uint32_t>(in.headerSize, 263));
      Put32(h, 0, in.headerSize);
      PutText(h, 4, in.name.substr(0, 22));
      Put16(h, 27,
            in.sampleCountOverride != 0xFFFF ? in.sampleCountOverride : static_cast<std::uint16_t>(in.samples.size()));
      Put32(h, 29, in.sampleHeaderSize);
      if (in.patch) in.patch(h);
      h.resize(in.headerSize);
      b.insert(b.end(), h.begin(), h.end());
      for (const XmSample& s : in.samples) {
        std::vector<std::uint8_t> sh(std::max<std::uint32_t>(in.sampleHeaderSize, 40));
        Put32(sh, 0,
              s.length != std::numeric_limits<std::uint32_t>::max() ? s.length
                                                                    : static_cast<std::uint32_t>(s.data.size()));
        Put32(sh, 4, s.loopStart);
        Put32(sh, 8, s.loopLength);
        sh[0x0C] = s.volume;
        sh[0x0D] = static_cast<std::uint8_t>(s.finetune);
        sh[0x0E] = s.type;
        sh[0x0F] = s.pan;
        sh[0x10] = static_cast<std::uint8_t>(s.relativeNote);
        PutText(sh, 0x12, s.name.substr(0, 22));
        sh.resize(in.sampleHeaderSize);
        b.insert(b.end(), sh.begin(), sh.end());
      }
      for (const XmSample& s : in.samples) data.insert(data.end(), s.data.begin(), s.data.end());
      if (patternsFirst) {
        b.insert(b.end(), data.begin(), data.end());
        data.clear();
      }
    }
    if (!patternsFirst) AppendPatterns(b);
    b.insert(b.end(), data.begin(), data.end());
    if (dataEnd) *dataEnd = b.size();
    if (b.size() < 1084) b.resize(1084);
    return b;
  }

 private:
  void AppendPatterns(std::vector<std::uint8_t>& b) const {
    const bool byteRows = version == 0x0102;
    for (const XmPattern& p : patterns) {
      const std::uint32_t headerLength = byteRows && p.headerLength == 9 ? 8 : p.headerLength;
      std::vector<std::uint8_t> h(std::max<std::uint32_t>(headerLength, 9));
      Put32(h, 0, headerLength);
      const auto packedSize =
          static_cast<std::uint16_t>(p.packedSizeOverride != 0xFFFFFFFF ? p.packedSizeOverride : p.packed.size());
      if (byteRows) {
        h[5] = static_cast<std::uint8_t>(p.rows - 1);
        Put16(h, 6, packedSize);
      } else {
        Put16(h, 5, p.rows);
        Put16(h, 7, packedSize);
      }
      h.resize(headerLength);
      b.insert(b.end(), h.begin(), h.end());
      b.insert(b.end(), p.packed.begin(), p.packed.end());
    }
  }
};

}  // namespace player::testing
