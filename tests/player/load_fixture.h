// The loading tests' fixture: a machine (with or without a card) whose current directory is
// a fresh folder, a player on it, and a builder of small S3M modules made in the test.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "machine/gf1.h"
#include "machine/machine.h"
#include "player/player.h"
#include "player/song.h"

namespace player::load_testing {

using Bytes = std::vector<std::uint8_t>;

inline void PutWord(Bytes& b, std::size_t at, std::uint16_t v) {
  if (b.size() < at + 2) b.resize(at + 2);
  b[at] = static_cast<std::uint8_t>(v);
  b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
inline void PutText(Bytes& b, std::size_t at, const std::string& text) {
  if (b.size() < at + text.size()) b.resize(at + text.size());
  std::copy(text.begin(), text.end(), b.begin() + static_cast<std::ptrdiff_t>(at));
}
inline void PadToParagraph(Bytes& b) { b.resize((b.size() + 15) / 16 * 16); }

// A machine and a player, the machine's current directory a folder of its own.
class LoadFixture : public ::testing::Test {
 protected:
  explicit LoadFixture(std::optional<std::string> ultrasnd = std::nullopt)
      : m(machine::MachineOptions{ultrasnd, {}, 1.0}), player(m) {
    static int counter = 0;
    folder_ = std::filesystem::temp_directory_path() /
              ("load-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    std::filesystem::create_directories(folder_);
    m.DosServices().SetCurrentDirectory(folder_);
    player.SetGusPort(player.GetUltrasndPort());
    player.SetGusDma(player.GetUltrasndDma());
    player.SetGusIrq(player.GetUltrasndIrq());
  }
  ~LoadFixture() override {
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }

  void WriteFile(const std::string& name, const Bytes& bytes, std::size_t prefix = 0) {
    std::ofstream out(folder_ / name, std::ios::binary);
    const std::string filler(prefix, 'x');
    out.write(filler.data(), static_cast<std::streamsize>(filler.size()));
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  std::uint8_t Load(const Bytes& bytes, bool useDma = false) {
    WriteFile("SONG.S3M", bytes);
    return player.LoadModule("SONG.S3M", 0, useDma);
  }
  std::filesystem::path Folder() const { return folder_; }

  Bytes CardBytes(std::uint32_t address, std::uint32_t count) {
    const auto memory = m.Card()->CardMemory();
    return Bytes(memory.begin() + address, memory.begin() + address + count);
  }
  SampleRecord Sample(unsigned instrument) {
    const std::uint32_t at = SampleRecordAddress(player.CurrentSong(), m.Mem(), instrument, 0);
    EXPECT_NE(at, 0u) << "instrument " << instrument;
    return ReadSampleRecord(m.Mem(), at);
  }
  // The packed bytes of rows [first, first + count) of pattern p, terminators included.
  Bytes PackedRows(unsigned p, unsigned first, unsigned count) {
    std::uint32_t at = player.CurrentSong().PatternTable[p].ToLinear();
    Bytes out;
    for (unsigned row = 0; row < first + count; ++row) {
      for (;;) {
        const std::uint8_t flag = m.Mem().Read8(at++);
        Bytes entry{flag};
        if (flag & kPackNoteInstrument) {
          entry.push_back(m.Mem().Read8(at++));
          entry.push_back(m.Mem().Read8(at++));
        }
        if (flag & kPackEffect) {
          entry.push_back(m.Mem().Read8(at++));
          if (entry.back() & kPackHasParameter) entry.push_back(m.Mem().Read8(at++));
        }
        if (flag & kPackVolume) entry.push_back(m.Mem().Read8(at++));
        if (row >= first) out.insert(out.end(), entry.begin(), entry.end());
        if (flag == 0) break;
      }
    }
    return out;
  }

  machine::Machine m;
  Player player;

 private:
  std::filesystem::path folder_;
};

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
    Instrument& WithVolume(std::uint8_t v) { volume = v; return *this; }
    Instrument& WithRate(std::uint16_t r) { c2Rate = r; return *this; }
    Instrument& WithName(std::string n) { name = std::move(n); return *this; }
    Instrument& WithLength(std::uint16_t l) { length = l; return *this; }
    Instrument& WithType(std::uint8_t t) { type = t; return *this; }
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
    PutWord(b, 0x20, orderCountOverride.value_or(static_cast<std::uint16_t>(orders.size())));
    PutWord(b, 0x22, instrumentCountOverride.value_or(static_cast<std::uint16_t>(instruments.size())));
    PutWord(b, 0x24, patternCountOverride.value_or(static_cast<std::uint16_t>(patterns.size())));
    PutWord(b, 0x26, flags);
    PutWord(b, 0x28, tracker);
    PutWord(b, 0x2A, 2);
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
      PutWord(b, instrumentPointers + 2 * i, static_cast<std::uint16_t>(b.size() / 16));
      b.resize(b.size() + 80);
      PadToParagraph(b);
    }
    for (std::size_t p = 0; p < patterns.size(); ++p) {
      PutWord(b, patternPointers + 2 * p, patternPointerOverride.value_or(static_cast<std::uint16_t>(b.size() / 16)));
      // The length word counts itself, as the format's files have it: the loader's read of
      // that many bytes after it takes two more bytes than the data.
      const std::size_t at = b.size();
      PutWord(b, at, static_cast<std::uint16_t>(patterns[p].size() + 2));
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
      PutWord(h, at + 0x0E, static_cast<std::uint16_t>(b.size() / 16));
      PutWord(h, at + 0x10, in.length.value_or(static_cast<std::uint16_t>(in.data.size())));
      PutWord(h, at + 0x14, in.loopStart);
      PutWord(h, at + 0x18, in.loopEnd);
      h[at + 0x1C] = in.volume;
      h[at + 0x1F] = in.flags;
      PutWord(h, at + 0x20, in.c2Rate);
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

// Bytes 0, 1, 2, ... of a sample of `n` bytes.
inline Bytes Ramp(std::size_t n, std::uint8_t start = 0) {
  Bytes b(n);
  for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>(start + i * 7);
  return b;
}

}  // namespace player::load_testing
