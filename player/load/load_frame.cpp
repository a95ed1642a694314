// The load frame: file access relative to the module's start, the memory blocks and their
// ceiling, the row packer, and the load sequence with its one clean-up path.
#include "player/load/load_frame.h"

#include <algorithm>
#include <cstring>

#include "machine/machine.h"
#include "player/load/card.h"
#include "player/load/detect.h"
#include "player/load/mod_loader.h"
#include "player/load/s3m_loader.h"
#include "player/load/xm_loader.h"

namespace player {

const char* LoadErrorText(unsigned code) {
  // clang-format off
  switch (code) {
    case kFileNotFound: return "File not found";
    case kFileReadError: return "File read error";
    case kOutOfMemory: return "Out of memory";
    case kUnknownFormat: return "Unknown module format";
    case kUnknownVersion: return "Unknown module version";
    default: return "";
  }
  // clang-format on
}

// ---------------------------------------------------------------------------------------------
// Memory blocks

bool BlockWriter::Take(LoadContext& load, BlockHandle& handle) {
  machine::Dos& dos = load.m.DosServices();
  // Asking for 65,535 paragraphs fails and reports the largest free block.
  const machine::DosResult probe = dos.AllocateMemory(0xFFFF);
  const std::uint32_t largest = probe.Ok() ? 0 : probe.value;
  if (probe.Ok()) dos.FreeMemory(static_cast<std::uint16_t>(probe.value));
  if (largest == 0) {
    load.Fail(kOutOfMemory);
    return false;
  }
  const machine::DosResult block = dos.AllocateMemory(static_cast<std::uint16_t>(largest));
  if (!block.Ok()) {
    load.Fail(kOutOfMemory);
    return false;
  }
  segment_ = static_cast<std::uint16_t>(block.value);
  handle = segment_;
  // Rows and records stay below the scratch area; a block that ends first is its own limit.
  const std::uint32_t blockEnd = segment_ + largest;
  limitParagraph_ = static_cast<std::uint16_t>(std::min<std::uint32_t>(blockEnd, kStorageCeiling));
  position_ = machine::FarPointer{0, segment_};
  return true;
}

std::uint32_t BlockWriter::Claim(LoadContext& load, std::uint32_t bytes) {
  if (segment_ == 0 || !HasRoom(bytes)) {
    load.Fail(kOutOfMemory);
    return 0;
  }
  const std::uint32_t at = Linear();
  position_ = machine::NormalisedPointer(at + bytes);
  return at;
}

void BlockWriter::Shrink(LoadContext& load, std::uint32_t bytes) {
  if (segment_ == 0) return;
  const std::uint32_t paragraphs = (bytes + 15) / 16;
  load.m.DosServices().ResizeMemory(segment_, static_cast<std::uint16_t>(std::min<std::uint32_t>(paragraphs, 0xFFFF)));
}

void FreeSongBlocks(machine::Machine& m, Song& song) {
  if (song.PatternBlock != kNoBlock) m.DosServices().FreeMemory(song.PatternBlock);
  song.PatternBlock = kNoBlock;
  if (song.InstrumentBlock != kNoBlock) m.DosServices().FreeMemory(song.InstrumentBlock);
  song.InstrumentBlock = kNoBlock;
}

// ---------------------------------------------------------------------------------------------
// File services

LoadContext::LoadContext(machine::Machine& machine, Song& s, LoadState& ls, GusConfig& g, const PlaybackLink& l)
    : m(machine), song(s), state(ls), gus(g), link(l) {}

bool LoadContext::OpenModuleFile(const char* path) {
  const machine::DosResult r = m.DosServices().OpenFile(path, 0);
  if (!r.Ok()) {
    Fail(kFileNotFound);
    return false;
  }
  state.FileHandle = static_cast<std::uint16_t>(r.value);
  state.FileOpen = true;
  return true;
}

void LoadContext::CloseModuleFile() {
  if (!state.FileOpen) return;
  m.DosServices().CloseFile(state.FileHandle);
  state.FileOpen = false;
}

bool LoadContext::SeekModule(std::uint32_t position) {
  const std::uint64_t target = std::uint64_t{state.ModuleOffset} + position;
  if (!state.FileOpen || target > 0x7FFFFFFF) {
    Fail(kFileReadError);
    return false;
  }
  const machine::DosResult r = m.DosServices().SeekFile(state.FileHandle, static_cast<std::int32_t>(target), 0);
  if (!r.Ok()) {
    Fail(kFileReadError);
    return false;
  }
  return true;
}

bool LoadContext::SkipModule(std::uint32_t count) {
  if (!state.FileOpen || count > 0x7FFFFFFF) {
    Fail(kFileReadError);
    return false;
  }
  Describe(count);
  const machine::DosResult r = m.DosServices().SeekFile(state.FileHandle, static_cast<std::int32_t>(count), 1);
  if (!r.Ok()) {
    Fail(kFileReadError);
    return false;
  }
  return true;
}

std::uint32_t LoadContext::FilePosition() {
  if (!state.FileOpen) return 0;
  const machine::DosResult r = m.DosServices().SeekFile(state.FileHandle, 0, 1);
  return r.Ok() ? r.value : 0;
}

std::uint32_t LoadContext::FileEnd() {
  if (!state.FileOpen) return 0;
  machine::Dos& dos = m.DosServices();
  const machine::DosResult here = dos.SeekFile(state.FileHandle, 0, 1);
  const machine::DosResult end = dos.SeekFile(state.FileHandle, 0, 2);
  if (here.Ok()) dos.SeekFile(state.FileHandle, static_cast<std::int32_t>(here.value), 0);
  return end.Ok() ? end.value : 0;
}

void LoadContext::Describe(std::uint32_t count) {
  describedEnd_ = std::max<std::uint64_t>(describedEnd_, std::uint64_t{FilePosition()} + count);
}

void LoadContext::CountMissingBytes() {
  const std::uint64_t fileEnd = FileEnd();
  const std::uint64_t start = state.ModuleOffset;
  const std::uint64_t described = std::max(describedEnd_, start) - start;
  song.DescribedBytes = static_cast<std::uint32_t>(std::min<std::uint64_t>(described, 0xFFFFFFFF));
  const std::uint64_t missing = describedEnd_ > fileEnd ? describedEnd_ - fileEnd : 0;
  song.MissingBytes = static_cast<std::uint32_t>(std::min<std::uint64_t>(missing, song.DescribedBytes));
}

std::uint32_t LoadContext::BytesLeftInFile() {
  if (!state.FileOpen) return 0;
  machine::Dos& dos = m.DosServices();
  const machine::DosResult here = dos.SeekFile(state.FileHandle, 0, 1);
  if (!here.Ok()) return 0;
  const machine::DosResult end = dos.SeekFile(state.FileHandle, 0, 2);
  dos.SeekFile(state.FileHandle, static_cast<std::int32_t>(here.value), 0);
  return end.Ok() && end.value > here.value ? end.value - here.value : 0;
}

bool LoadContext::ReadModule(std::uint32_t linearDest, std::uint32_t count) {
  // Raw data only ever lands in conventional memory.
  if (!state.FileOpen || linearDest + std::uint64_t{count} > 0xA0000) {
    Fail(kFileReadError);
    return false;
  }
  Describe(count);
  while (count > 0) {
    const std::uint16_t piece = static_cast<std::uint16_t>(std::min<std::uint32_t>(count, 0x8000));
    const machine::DosResult r = m.DosServices().ReadFile(state.FileHandle, linearDest, piece);
    if (!r.Ok() || r.value != piece) {
      Fail(kFileReadError);
      return false;
    }
    linearDest += piece;
    count -= piece;
  }
  return true;
}

std::uint32_t LoadContext::ReadAvailableToScratch(std::uint32_t count) {
  if (!state.FileOpen || count > kScratchBytes) {
    Fail(count > kScratchBytes ? kOutOfMemory : kFileReadError);
    return 0;
  }
  Describe(count);
  const std::span<std::uint8_t> scratch = Scratch();
  std::uint32_t done = 0;
  while (done < count) {
    const std::uint16_t piece = static_cast<std::uint16_t>(std::min<std::uint32_t>(count - done, 0x8000));
    const machine::DosResult r = m.DosServices().ReadFile(state.FileHandle, kScratchLinear + done, piece);
    if (!r.Ok()) {
      Fail(kFileReadError);
      return 0;
    }
    done += std::min<std::uint32_t>(r.value, piece);
    if (r.value < piece) break;  // the file's end
  }
  std::fill(scratch.begin() + done, scratch.begin() + count, std::uint8_t{0});
  // The position moves on as if the data were all there, so that what follows is looked
  // for (and counted as missing) where the headers put it.
  if (done < count && !SkipModule(count - done)) return 0;
  return done;
}

bool LoadContext::ReadModule(std::span<std::uint8_t> dest) {
  // DOS reads land in the address space; the bytes pass through the top of the scratch area,
  // whose contents are put back afterwards so that data in transit there is not disturbed.
  constexpr std::uint32_t kStaging = 1024;
  constexpr std::uint32_t kStagingLinear = kScratchLinear + kScratchBytes - kStaging;
  std::array<std::uint8_t, kStaging> saved;
  auto staging = m.Mem().Bytes(kStagingLinear, kStaging);
  std::copy(staging.begin(), staging.end(), saved.begin());
  bool ok = state.FileOpen;
  if (ok) Describe(static_cast<std::uint32_t>(dest.size()));
  std::size_t done = 0;
  while (ok && done < dest.size()) {
    const std::uint16_t piece = static_cast<std::uint16_t>(std::min<std::size_t>(dest.size() - done, kStaging));
    const machine::DosResult r = m.DosServices().ReadFile(state.FileHandle, kStagingLinear, piece);
    const std::size_t got = r.Ok() ? std::min<std::size_t>(r.value, piece) : 0;
    std::copy_n(staging.begin(), got, dest.begin() + static_cast<std::ptrdiff_t>(done));
    done += got;
    ok = r.Ok() && got == piece;
  }
  std::copy(saved.begin(), saved.end(), staging.begin());
  if (!ok) Fail(kFileReadError);
  return ok;
}

std::span<std::uint8_t> LoadContext::Scratch() { return m.Mem().Bytes(kScratchLinear, kScratchBytes); }

// ---------------------------------------------------------------------------------------------
// Row packer

void LoadContext::EmptyRowBuffer() { song.RowBuffer.fill(PatternCell{}); }

bool LoadContext::PackRow() {
  // The longest row is 32 entries of 6 bytes and the terminator.
  std::array<std::uint8_t, kMaxChannels * 6 + 1> row;
  std::size_t length = 0;
  for (unsigned c = 0; c < kMaxChannels; ++c) {
    PatternCell& cell = song.RowBuffer[c];
    std::uint8_t flag = 0;
    if (cell.Note != kNoNote || cell.Instrument != kNoInstrument) flag |= kPackNoteInstrument;
    if (cell.Command != kCmdNone || cell.Parameter != 0) flag |= kPackEffect;
    if (cell.Volume != kNoVolume) flag |= kPackVolume;
    if (flag != 0) {
      if (c + 1 > song.UsedChannels) song.UsedChannels = static_cast<std::uint16_t>(c + 1);
      row[length++] = static_cast<std::uint8_t>(flag | c);
      if (flag & kPackNoteInstrument) {
        row[length++] = cell.Note;
        row[length++] = cell.Instrument;
      }
      if (flag & kPackEffect) {
        if (cell.Parameter != 0) {
          row[length++] = static_cast<std::uint8_t>(cell.Command | kPackHasParameter);
          row[length++] = cell.Parameter;
        } else {
          row[length++] = cell.Command;
        }
      }
      if (flag & kPackVolume) row[length++] = cell.Volume;
    }
    cell = PatternCell{};
  }
  row[length++] = 0;
  const std::uint32_t at = patterns.Claim(*this, static_cast<std::uint32_t>(length));
  if (at == 0) return false;
  std::copy_n(row.begin(), length, m.Mem().Bytes(at, length).begin());
  song.PatternBytes += static_cast<std::uint32_t>(length);
  m.Charge(machine::CostKind::kMemoryByte, length);
  return true;
}

// ---------------------------------------------------------------------------------------------
// The load sequence

namespace {

void RunLoader(LoadContext& load, const Detection& found) {
  switch (found.format) {
    case ModuleFormat::kS3m:
      load.song.Format = ModuleFormat::kS3m;
      LoadS3m(load);
      break;
    case ModuleFormat::kMod:
      load.song.ChannelCount = found.channels;
      load.song.Format = ModuleFormat::kMod;
      LoadMod(load, found.modVariant);
      break;
    case ModuleFormat::kXm:
      load.song.Format = ModuleFormat::kXm;
      LoadXm(load);
      break;
    case ModuleFormat::kNone:
      load.Fail(kUnknownFormat);
      break;
  }
}

}  // namespace

std::uint16_t LoadModuleFile(LoadContext& load, const char* path, std::uint32_t offset, std::uint8_t useDma,
                             std::uint8_t skipSamples) {
  LoadState& state = load.state;
  Song& song = load.song;
  // The song-only load takes the wish as it is: it uploads nothing.
  state.UseDmaUpload = (useDma != 0 && (skipSamples == 1 || DmaChannelUsable(load.gus))) ? 1 : 0;
  state.SkipSamples = skipSamples;
  state.ModuleOffset = offset;

  state.LoadStatus = kLoaded;
  // A previous song's blocks stay taken: FreeModule comes first.
  song.InstrumentBlock = kNoBlock;
  song.PatternBlock = kNoBlock;
  if (!load.OpenModuleFile(path)) return state.LoadStatus;

  // Every table entry the load does not set is null, so nothing can lead into the memory of
  // a song that was loaded before.
  song.PatternTable.fill(machine::FarPointer{});
  song.InstrumentTable.fill(machine::FarPointer{});

  song.DescribedBytes = 0;
  song.MissingBytes = 0;
  if (load.SeekModule(0)) {
    song.ModuleBytes = 0u - load.FilePosition();
    // Bytes a short file does not have read as zero, not as the last module's header.
    state.HeaderBuffer.fill(0);
    const bool fullHeader = load.ReadModule(std::span<std::uint8_t>(state.HeaderBuffer));
    const std::size_t headerBytes =
        fullHeader ? kHeaderBufferBytes
                   : std::min<std::size_t>(load.FilePosition() - state.ModuleOffset, kHeaderBufferBytes);
    const Detection found = DetectModuleFormat(state.HeaderBuffer, headerBytes);
    if (fullHeader) {
      RunLoader(load, found);
    } else if (found.format == ModuleFormat::kMod) {
      // A 15-sample module's header is 600 bytes: a file that ends after it is cut short in
      // its patterns, and loads.
      state.LoadStatus = kLoaded;
      RunLoader(load, found);
    } else if (found.format == ModuleFormat::kNone) {
      // A match of the S3M or XM signature ends the load with the 2 of the short read.
      state.LoadStatus = kUnknownFormat;
    }
  }

  if (state.LoadStatus != kLoaded) {
    song.ModuleBytes = 0;
    if (song.InstrumentBlock != kNoBlock) load.m.DosServices().FreeMemory(song.InstrumentBlock);
    song.InstrumentBlock = kNoBlock;
    if (song.PatternBlock != kNoBlock) load.m.DosServices().FreeMemory(song.PatternBlock);
    song.PatternBlock = kNoBlock;
    load.CloseModuleFile();
  } else {
    load.CountMissingBytes();
    load.CloseModuleFile();
    // A song-only load put nothing in card memory (its records still hold file positions).
    if (state.SkipSamples == 0) FixLoopEnds(load);
  }
  return state.LoadStatus;
}

}  // namespace player
