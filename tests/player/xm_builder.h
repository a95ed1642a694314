// XM files built in the tests: header, patterns, instruments with their sample headers and
// delta-coded sample data.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "tests/player/mod_xm_fixture.h"

namespace player::testing {

// Delta coding as XM stores sample data.
inline std::vector<std::uint8_t> DeltaEncode8(const std::vector<std::uint8_t>& values) {
  std::vector<std::uint8_t> out;
  std::uint8_t previous = 0;
  for (std::uint8_t v : values) {
    // The subtraction wraps at 8 bits, so a falling value still fits one byte: 10h, 05h is stored
    // as 10h, F5h. With `previous` starting at 0, the first value is stored unchanged.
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
    // Low byte first: 1000h, 0FFFh gives deltas 1000h and FFFFh, stored as 00 10 FF FF.
    out.push_back(static_cast<std::uint8_t>(d));
    out.push_back(static_cast<std::uint8_t>(d >> 8));
    previous = v;
  }
  return out;
}

struct XmSample {
  std::vector<std::uint8_t> data;  // as the file stores it (delta-coded)
  // Goes into the header only; `data` is written whole either way, so a test can announce more or
  // fewer bytes than follow.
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
  // Runs after the standard fields are filled in and before the header is cut to `headerSize`, so
  // it can overwrite those fields and can count on at least 263 bytes.
  std::function<void(std::vector<std::uint8_t>&)> patch;  // edits the header bytes
  // FFFFh means the size of `samples`. Another value changes the count field alone: one header and
  // one data block per entry of `samples` are still written.
  std::uint16_t sampleCountOverride = 0xFFFF;
};

struct XmPattern {
  std::uint16_t rows = 64;
  std::vector<std::uint8_t> packed;
  std::uint32_t headerLength = 9;
  // FFFFFFFFh means the size of `packed`; any other value is cut to the 16 bits of its field.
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
  // One pattern of 64 rows without packed data, which the default order list's entry 0 refers to.
  std::vector<XmPattern> patterns = {XmPattern{}};
  std::vector<XmInstrument> instruments;
  // Header counts other than the lists' sizes.
  int songLengthOverride = -1;
  // Negative means the list's size, so 0 is a usable override.
  int patternCountOverride = -1;
  int instrumentCountOverride = -1;

  // The file, padded at its end to the 1,084 bytes every load reads first; `dataEnd` gets
  // the size before the padding (where the last sample ends).
  std::vector<std::uint8_t> Bytes(std::size_t* dataEnd = nullptr) const {
    // `headerSize` counts from 3Ch, where its own field lies: the default 276 ends the header at
    // 150h, leaving 256 order bytes from 50h.
    std::vector<std::uint8_t> b(0x3C + headerSize);
    PutText(b, 0, "Extended Module: ");
    // At most 20 characters, so the name ends before the 1Ah byte at 25h.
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
    // Orders that don't fit the header are dropped, though the song length above still counts
    // them.
    for (std::size_t i = 0; i < orders.size() && 0x50 + i < b.size(); ++i) b[0x50 + i] = orders[i];
    for (const XmPattern& p : patterns) {
      // Built with room for all the fixed fields, then resized: a `headerLength` of 4 keeps just
      // the length field, and one above 9 adds zeros.
      std::vector<std::uint8_t> h(std::max<std::uint32_t>(p.headerLength, 9));
      Put32(h, 0, p.headerLength);
      Put16(h, 5, p.rows);
      Put16(h, 7, static_cast<std::uint16_t>(p.packedSizeOverride != 0xFFFFFFFF ? p.packedSizeOverride : p.packed.size()));
      h.resize(p.headerLength);
      b.insert(b.end(), h.begin(), h.end());
      b.insert(b.end(), p.packed.begin(), p.packed.end());
    }
    for (const XmInstrument& in : instruments) {
      std::vector<std::uint8_t> h(std::max<std::uint32_t>(in.headerSize, 263));
      Put32(h, 0, in.headerSize);
      PutText(h, 4, in.name.substr(0, 22));
      Put16(h, 27, in.sampleCountOverride != 0xFFFF ? in.sampleCountOverride : static_cast<std::uint16_t>(in.samples.size()));
      Put32(h, 29, in.sampleHeaderSize);
      if (in.patch) in.patch(h);
      h.resize(in.headerSize);
      b.insert(b.end(), h.begin(), h.end());
      // All of an instrument's sample headers come first, then all its sample data in the same
      // order, hence two loops.
      for (const XmSample& s : in.samples) {
        std::vector<std::uint8_t> sh(std::max<std::uint32_t>(in.sampleHeaderSize, 40));
        Put32(sh, 0, s.length != std::numeric_limits<std::uint32_t>::max() ? s.length : static_cast<std::uint32_t>(s.data.size()));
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
      for (const XmSample& s : in.samples) b.insert(b.end(), s.data.begin(), s.data.end());
    }
    // Must be taken before the padding, which would otherwise count as sample data in a short
    // file.
    if (dataEnd) *dataEnd = b.size();
    if (b.size() < 1084) b.resize(1084);
    return b;
  }
};

}  // namespace player::testing
