// Loading modules in the tests: a machine whose current directory is a fresh folder of its
// own, the module written there and loaded, and readers of what the load left in memory and
// in card memory. LoadFixture loads through the player's interface (LoadModule);
// ModuleLoad runs the load sequence itself, with the song, state and settings in view.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "machine/gf1.h"
#include "machine/machine.h"
#include "player/load/load_frame.h"
#include "player/player.h"
#include "player/song.h"
#include "tests/player/module_files.h"
#include "tests/scratch_folder.h"

namespace player::testing {

// Writes `bytes` as the file `path`, after `prefix` bytes of filler.
inline void WriteFile(const std::filesystem::path& path, const Bytes& bytes, std::size_t prefix = 0) {
  std::ofstream out(path, std::ios::binary);
  const std::string filler(prefix, 'x');
  out.write(filler.data(), static_cast<std::streamsize>(filler.size()));
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The card settings of the machine's ULTRASND, given to the player as a program does.
inline void UseUltrasndSettings(Player& player) {
  player.SetGusPort(player.GetUltrasndPort());
  player.SetGusDma(player.GetUltrasndDma());
  player.SetGusIrq(player.GetUltrasndIrq());
}

inline Bytes CardBytes(machine::Machine& m, std::uint32_t address, std::uint32_t count) {
  const auto memory = m.Card()->CardMemory();
  return Bytes(memory.begin() + address, memory.begin() + address + count);
}

inline SampleRecord SampleOf(const Song& song, const machine::Memory& memory, unsigned instrument,
                             unsigned sample = 0) {
  const std::uint32_t at = SampleRecordAddress(song, memory, instrument, sample);
  EXPECT_NE(at, 0u) << "instrument " << instrument << " sample " << sample;
  return ReadSampleRecord(memory, at);
}

// The packed bytes of rows [first, first + count) of pattern p, terminators included.
inline Bytes PackedRows(const Song& song, const machine::Memory& memory, unsigned p, unsigned first, unsigned count) {
  std::uint32_t at = song.PatternTable[p].ToLinear();
  Bytes bytes;
  for (unsigned row = 0; row < first + count; ++row) {
    for (;;) {
      const std::uint8_t flag = memory.Read8(at++);
      Bytes entry{flag};
      if (flag & kPackNoteInstrument) {
        entry.push_back(memory.Read8(at++));
        entry.push_back(memory.Read8(at++));
      }
      if (flag & kPackEffect) {
        entry.push_back(memory.Read8(at++));
        if (entry.back() & kPackHasParameter) entry.push_back(memory.Read8(at++));
      }
      if (flag & kPackVolume) entry.push_back(memory.Read8(at++));
      if (row >= first) bytes.insert(bytes.end(), entry.begin(), entry.end());
      if (flag == 0) break;
    }
  }
  return bytes;
}

// A machine (the card at 220h, DMA 1, IRQ 11 unless `ultrasnd` says otherwise; empty: no
// card) and a player set up from its ULTRASND, in a folder of its own; modules load through
// LoadModule.
class LoadFixture : public ::testing::Test {
 protected:
  explicit LoadFixture(std::optional<std::string> ultrasnd = std::nullopt)
      : m(machine::MachineOptions{ultrasnd, {}, 1.0}), player(m) {
    m.DosServices().SetCurrentDirectory(folder_.Path());
    UseUltrasndSettings(player);
  }

  void WriteFile(const std::string& name, const Bytes& bytes, std::size_t prefix = 0) {
    testing::WriteFile(folder_.Path() / name, bytes, prefix);
  }
  std::uint8_t Load(const Bytes& bytes, bool useDma = false) {
    WriteFile("SONG.S3M", bytes);
    return player.LoadModule("SONG.S3M", 0, useDma);
  }
  std::filesystem::path Folder() const { return folder_.Path(); }

  Bytes CardBytes(std::uint32_t address, std::uint32_t count) { return testing::CardBytes(m, address, count); }
  SampleRecord Sample(unsigned instrument) { return SampleOf(player.CurrentSong(), m.Mem(), instrument); }
  Bytes PackedRows(unsigned p, unsigned first, unsigned count) {
    return testing::PackedRows(player.CurrentSong(), m.Mem(), p, first, count);
  }

 private:
  test_support::ScratchFolder folder_{"player-test"};

 protected:
  machine::Machine m;
  Player player;
};

// The load sequence run on a song, state and settings of the test's own (the card at 220h,
// DMA 1, IRQ 11), in a folder of its own.
class ModuleLoad {
 public:
  ModuleLoad() {
    m.DosServices().SetCurrentDirectory(folder_.Path());
    gus.GusPort = 0x220;
    gus.GusDma = 1;
    gus.GusIrq = 11;
    link.FxxAsSpeed = [this] { return fxxAsSpeed; };
  }

  // Writes the bytes as the module file (after `prefix` bytes of filler) and loads them.
  std::uint16_t Load(const Bytes& bytes, std::uint8_t useDma = 0, std::uint8_t skipSamples = 0,
                     std::uint32_t prefix = 0) {
    WriteFile(folder_.Path() / "SONG.MOD", bytes, prefix);
    return LoadPath("SONG.MOD", useDma, skipSamples, prefix);
  }
  // Loads a host file by copying it into the folder.
  std::uint16_t LoadHostFile(const std::filesystem::path& file, std::uint8_t useDma = 1) {
    std::filesystem::copy_file(file, folder_.Path() / "REAL.MOD", std::filesystem::copy_options::overwrite_existing);
    return LoadPath("REAL.MOD", useDma, 0, 0);
  }
  std::uint16_t LoadPath(const char* name, std::uint8_t useDma, std::uint8_t skipSamples, std::uint32_t offset) {
    LoadContext load(m, song, state, gus, link);
    return LoadModuleFile(load, name, offset, useDma, skipSamples);
  }

  // Takes DOS memory from the bottom so that only `paragraphs` stay free below the storage
  // ceiling.
  void LeaveBelowCeiling(std::uint16_t paragraphs) {
    machine::Dos& dos = m.DosServices();
    const machine::DosResult probe = dos.AllocateMemory(0xFFFF);
    ASSERT_FALSE(probe.Ok());
    // The largest block starts one paragraph above its control block at 0800h.
    const std::uint32_t start = machine::Dos::kFirstFreeParagraph + 1;
    const std::uint32_t take = kStorageCeiling - start - paragraphs - 1;
    ASSERT_TRUE(dos.AllocateMemory(static_cast<std::uint16_t>(take)).Ok());
  }

  InstrumentRecord Instrument(unsigned i) {
    const std::uint32_t at = InstrumentRecordAddress(song, i);
    EXPECT_NE(at, 0u) << "instrument " << i;
    return ReadInstrumentRecord(m.Mem(), at);
  }
  XmEnvelopeBlock Envelope(unsigned i) {
    return ReadXmEnvelopeBlock(m.Mem(), InstrumentRecordAddress(song, i) + kInstrumentHeaderBytes);
  }
  SampleRecord Sample(unsigned i, unsigned s = 0) { return SampleOf(song, m.Mem(), i, s); }
  Bytes CardBytes(std::uint32_t address, std::uint32_t count) { return testing::CardBytes(m, address, count); }
  Bytes PackedRows(unsigned p, unsigned first, unsigned count) {
    return testing::PackedRows(song, m.Mem(), p, first, count);
  }

 private:
  test_support::ScratchFolder folder_{"player-test"};

 public:
  machine::Machine m;
  Song song;
  LoadState state;
  GusConfig gus;
  PlaybackLink link;
  std::uint8_t fxxAsSpeed = 0;
};

// The index of the first byte where two runs differ (or the shorter length when one is a
// prefix of the other), -1 when equal: a failure names the place instead of printing both.
inline long FirstDifference(const Bytes& a, const Bytes& b) {
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    if (a[i] != b[i]) return static_cast<long>(i);
  }
  return a.size() == b.size() ? -1 : static_cast<long>(n);
}

inline bool IsXm(const Bytes& b) {
  static const std::string kSignature = "Extended Module:";
  return b.size() >= kSignature.size() && std::equal(kSignature.begin(), kSignature.end(), b.begin());
}

inline Bytes ReadHostFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace player::testing
