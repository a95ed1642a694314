// A machine with a card and a folder for module files, the load frame around it, and the
// record and pattern readers the MOD and XM tests share.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "machine/gf1.h"
#include "machine/machine.h"
#include "player/load/load_frame.h"
#include "player/song.h"

namespace player::testing {

class ModuleLoad {
 public:
  ModuleLoad() {
    static int counter = 0;
    folder_ = std::filesystem::temp_directory_path() /
              ("modxm-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    std::filesystem::create_directories(folder_);
    m.DosServices().SetCurrentDirectory(folder_);
    gus.GusPort = 0x220;
    gus.GusDma = 1;
    gus.GusIrq = 11;
    link.FxxAsSpeed = [this] { return fxxAsSpeed; };
  }
  ~ModuleLoad() {
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }

  // Writes the bytes as the module file (after `prefix` bytes of filler) and loads them.
  std::uint16_t Load(const std::vector<std::uint8_t>& bytes, std::uint8_t useDma = 0, std::uint8_t skipSamples = 0,
                     std::uint32_t prefix = 0) {
    std::ofstream out(folder_ / "SONG.MOD", std::ios::binary);
    const std::vector<char> filler(prefix, 'x');
    out.write(filler.data(), static_cast<std::streamsize>(filler.size()));
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    out.close();
    return LoadPath("SONG.MOD", useDma, skipSamples, prefix);
  }
  // Loads a host file by copying it into the folder.
  std::uint16_t LoadHostFile(const std::filesystem::path& file, std::uint8_t useDma = 1) {
    std::filesystem::copy_file(file, folder_ / "REAL.MOD", std::filesystem::copy_options::overwrite_existing);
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
  SampleRecord Sample(unsigned i, unsigned s = 0) {
    const std::uint32_t at = SampleRecordAddress(song, m.Mem(), i, s);
    EXPECT_NE(at, 0u) << "instrument " << i << " sample " << s;
    return ReadSampleRecord(m.Mem(), at);
  }
  std::vector<std::uint8_t> CardBytes(std::uint32_t address, std::uint32_t count) {
    const auto memory = m.Card()->CardMemory();
    return std::vector<std::uint8_t>(memory.begin() + address, memory.begin() + address + count);
  }

  // The packed bytes of pattern p's rows [first, first + count), terminators included.
  std::vector<std::uint8_t> PackedRows(unsigned p, unsigned first, unsigned count) {
    std::uint32_t at = song.PatternTable[p].ToLinear();
    std::vector<std::uint8_t> bytes;
    for (unsigned row = 0; row < first + count; ++row) {
      for (;;) {
        const std::uint8_t flag = m.Mem().Read8(at++);
        std::vector<std::uint8_t> entry{flag};
        if (flag != 0) {
          if (flag & kPackNoteInstrument) {
            entry.push_back(m.Mem().Read8(at++));
            entry.push_back(m.Mem().Read8(at++));
          }
          if (flag & kPackEffect) {
            const std::uint8_t effect = m.Mem().Read8(at++);
            entry.push_back(effect);
            if (effect & kPackHasParameter) entry.push_back(m.Mem().Read8(at++));
          }
          if (flag & kPackVolume) entry.push_back(m.Mem().Read8(at++));
        }
        if (row >= first) bytes.insert(bytes.end(), entry.begin(), entry.end());
        if (flag == 0) break;
      }
    }
    return bytes;
  }

  machine::Machine m;
  Song song;
  LoadState state;
  GusConfig gus;
  PlaybackLink link;
  std::uint8_t fxxAsSpeed = 0;

 private:
  std::filesystem::path folder_;
};

// Byte writers for building module files in the tests.
inline void PutBigEndian16(std::vector<std::uint8_t>& b, std::size_t at, std::uint16_t v) {
  b[at] = static_cast<std::uint8_t>(v >> 8);
  b[at + 1] = static_cast<std::uint8_t>(v);
}
inline void Put16(std::vector<std::uint8_t>& b, std::size_t at, std::uint16_t v) {
  b[at] = static_cast<std::uint8_t>(v);
  b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
inline void Put32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
  Put16(b, at, static_cast<std::uint16_t>(v));
  Put16(b, at + 2, static_cast<std::uint16_t>(v >> 16));
}
inline void PutText(std::vector<std::uint8_t>& b, std::size_t at, const std::string& text) {
  std::copy(text.begin(), text.end(), b.begin() + static_cast<std::ptrdiff_t>(at));
}

// The index of the first byte where two runs differ (or the shorter length when one is a
// prefix of the other), -1 when equal: a failure names the place instead of printing both.
inline long FirstDifference(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    if (a[i] != b[i]) return static_cast<long>(i);
  }
  return a.size() == b.size() ? -1 : static_cast<long>(n);
}

inline bool IsXm(const std::vector<std::uint8_t>& b) {
  static const std::string kSignature = "Extended Module:";
  return b.size() >= kSignature.size() && std::equal(kSignature.begin(), kSignature.end(), b.begin());
}

inline std::vector<std::uint8_t> ReadHostFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace player::testing
