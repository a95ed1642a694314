// Fuzzes the module load with whole files in the machine: whatever the bytes say, the load
// ends with a LoadError, stays inside its buffers (the sanitizers watch the host side), keeps
// the song inside the model's tables and its storage below the ceiling, and gives back every
// block it took. The input's length picks the card settings: port writes (five port accesses
// a byte, by far the slowest path: one length in 32), DMA on an 8-bit channel, DMA on a
// 16-bit channel, or the song-only load.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "machine/machine.h"
#include "player/load/card.h"
#include "player/load/load_frame.h"
#include "player/player.h"
#include "tests/scratch_folder.h"

namespace {

const std::filesystem::path& Folder() {
  static const test_support::ScratchFolder folder("zorbeline-fuzz-module");
  return folder.Path();
}

void Require(bool condition) {
  if (!condition) std::abort();
}

std::uint16_t LargestFree(machine::Machine& m) {
  return static_cast<std::uint16_t>(m.DosServices().AllocateMemory(0xFFFF).value);
}

// Every stored pattern's rows lie inside the pattern block, below the storage ceiling.
void CheckPatterns(machine::Machine& m, const player::Song& song) {
  const std::uint32_t blockStart = std::uint32_t{song.PatternBlock} * 16;
  const std::uint32_t ceiling = std::uint32_t{player::kStorageCeiling} * 16;
  for (unsigned p = 0; p < player::kMaxPatterns; ++p) {
    const machine::FarPointer start = song.PatternTable[p];
    if (start.IsNull()) continue;
    std::uint32_t at = start.ToLinear();
    for (unsigned row = 0; row <= song.PatternLastRow[p]; ++row) {
      for (;;) {
        Require(at >= blockStart && at < ceiling);
        const std::uint8_t flag = m.Mem().Read8(at++);
        if (flag == 0) break;
        if (flag & player::kPackNoteInstrument) at += 2;
        if (flag & player::kPackEffect) at += (m.Mem().Read8(at) & player::kPackHasParameter) ? 2 : 1;
        if (flag & player::kPackVolume) at += 1;
      }
    }
  }
}

// Every sample that is on the card lies inside its 1 MB.
void CheckSamples(machine::Machine& m, const player::Song& song) {
  std::uint32_t used = 0;
  for (std::uint32_t u : song.CardBankUsage) {
    Require(u <= player::kCardBankBytes);
    used += u;
  }
  Require(used <= player::kCardMemoryBytes);
  for (unsigned i = 0; i < song.InstrumentCount; ++i) {
    const std::uint32_t at = player::InstrumentRecordAddress(song, i);
    if (at == 0) continue;
    Require(at >= std::uint32_t{song.InstrumentBlock} * 16 && at < std::uint32_t{player::kStorageCeiling} * 16);
    const player::InstrumentRecord record = player::ReadInstrumentRecord(m.Mem(), at);
    Require(record.SampleCount <= player::kMaxSamplesPerInstrument);
    for (unsigned s = 0; s < record.SampleCount; ++s) {
      const player::SampleRecord sample =
          player::ReadSampleRecord(m.Mem(), player::SampleRecordAddress(song, m.Mem(), i, s));
      if (player::SamplePlaced(sample)) {
        Require(std::uint64_t{sample.CardAddress} + sample.SampleEnd <= player::kCardMemoryBytes);
      }
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  {
    std::ofstream file(Folder() / "FUZZ.MOD", std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  machine::MachineOptions options;
  enum Variant { kPorts, kDma8, kDma16, kSongOnly };
  constexpr Variant kVariants[8] = {kDma8, kDma8, kDma8, kDma8, kDma16, kDma16, kSongOnly, kSongOnly};
  const Variant variant = size % 32 == 31 ? kPorts : kVariants[size % 8];
  options.ultrasnd = variant == kDma16 ? "220,5,5,11,7" : "220,1,1,11,7";
  machine::Machine m(options);
  m.DosServices().SetCurrentDirectory(Folder());
  m.DosServices().SetConsole(nullptr);

  // The player command's memory: a 64 KB heap, about 410 KB free below the ceiling.
  machine::ProgramLayout layout;
  layout.heapBytes = 64 * 1024;
  m.RunProgram(layout, [&] {
    player::Player p(m);
    p.SetGusPort(p.GetUltrasndPort());
    p.SetGusDma(p.GetUltrasndDma());
    p.SetGusIrq(p.GetUltrasndIrq());
    const std::uint16_t freeBefore = LargestFree(m);
    const unsigned result =
        variant == kSongOnly ? p.LoadSongOnly("FUZZ.MOD", 0, 0) : p.LoadModule("FUZZ.MOD", 0, variant != kPorts);
    Require(result <= player::kUnknownVersion);
    const player::Song& song = p.CurrentSong();
    if (result == player::kLoaded) {
      Require(song.UsedChannels <= player::kMaxChannels);
      Require(song.OrderCount <= player::kMaxOrders);
      Require(song.InstrumentCount <= player::kMaxInstruments);
      CheckPatterns(m, song);
      if (variant != kSongOnly) CheckSamples(m, song);
    } else {
      Require(song.PatternBlock == player::kNoBlock && song.InstrumentBlock == player::kNoBlock);
    }
    p.FreeModule();
    Require(LargestFree(m) == freeBefore);
  });
  return 0;
}
