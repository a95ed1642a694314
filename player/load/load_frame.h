// The common frame of every module load: the load state, the result codes, file access
// relative to the module's start, the two memory blocks with their storage ceiling, the row
// packer and the little- and big-endian readers the loaders share.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <span>

#include "machine/types.h"
#include "player/gus_config.h"
#include "player/song.h"

namespace machine {
class Machine;
}

namespace player {

// The only result of a load.
enum LoadError : std::uint8_t {
  kLoaded = 0,
  kFileNotFound = 1,
  kFileReadError = 2,  // a seek failed or a read came back short: the data is not there
  kOutOfMemory = 3,    // the storage ceiling, or the file asks for more than the model holds
  kUnknownFormat = 4,
  kUnknownVersion = 5,
};

// "File not found", "File read error", ...; the empty text for 0 and unknown codes.
const char* LoadErrorText(unsigned code);

// The 64 KB area at paragraph 9000h where raw file data waits to be converted; records and
// rows grow from their block's start and must stay below it.
constexpr std::uint32_t kScratchLinear = 0x90000;
constexpr std::uint32_t kScratchBytes = 0x10000;
constexpr std::uint16_t kStorageCeiling = 0x9000;  // paragraph

constexpr std::size_t kHeaderBufferBytes = 1084;

struct LoadState {
  std::uint16_t LoadStatus = 0;
  std::uint16_t FileHandle = 0;
  std::uint32_t ModuleOffset = 0;
  std::uint8_t UseDmaUpload = 0;
  std::uint8_t SkipSamples = 0;
  std::array<std::uint8_t, kHeaderBufferBytes> HeaderBuffer{};
  bool FileOpen = false;
};

// What the loading side needs of playback: the card reset stores the frequency numerator
// for its voice count and writes the first entry of the volume table, and the MOD and XM
// loaders read the set-speed option. The player fills these in; a default link stores
// nothing and reads 0.
struct PlaybackLink {
  std::function<void(std::uint16_t usedChannels)> StoreRateConstant;
  std::function<std::uint16_t()> FirstVolumeEntry;
  std::function<std::uint8_t()> FxxAsSpeed;
};

class LoadContext;

// A memory block being filled from its start: the largest free block, a write position that
// is kept normalised (offset 0..15), and the limit the position must stay below: the storage
// ceiling, or the block's own end when that comes first.
class BlockWriter {
 public:
  // Takes the largest free block and records it in `handle` (so the failure path gives it
  // back). No free memory at all is LoadError 3.
  bool Take(LoadContext& load, BlockHandle& handle);
  machine::FarPointer Position() const { return position_; }
  std::uint32_t Linear() const { return position_.ToLinear(); }
  // The normalised write position has reached the storage ceiling (or the block's end).
  bool AtCeiling() const { return position_.segment >= limitParagraph_; }
  // `bytes` more fit below the limit.
  bool HasRoom(std::uint32_t bytes) const { return Linear() + bytes <= LimitLinear(); }
  // Claims `bytes` at the write position: the linear address to write them at, or 0 with
  // LoadError 3 when they would cross the limit.
  std::uint32_t Claim(LoadContext& load, std::uint32_t bytes);
  // Shrinks the block to `bytes` rounded up to whole paragraphs.
  void Shrink(LoadContext& load, std::uint32_t bytes);
  std::uint32_t LimitLinear() const { return std::uint32_t{limitParagraph_} << 4; }

 private:
  std::uint16_t segment_ = 0;
  std::uint16_t limitParagraph_ = 0;
  machine::FarPointer position_{};
};

// Everything a format loader works with during one load.
class LoadContext {
 public:
  LoadContext(machine::Machine& m, Song& song, LoadState& state, GusConfig& gus, const PlaybackLink& link);

  machine::Machine& m;
  Song& song;
  LoadState& state;
  GusConfig& gus;
  const PlaybackLink& link;
  BlockWriter instruments;  // fills InstrumentBlock
  BlockWriter patterns;     // fills PatternBlock

  bool Ok() const { return state.LoadStatus == kLoaded; }
  // Records an error; the first one recorded stays.
  void Fail(LoadError error) {
    if (state.LoadStatus == kLoaded) state.LoadStatus = error;
  }

  // File services. Each failure records its LoadError and returns false.
  bool OpenModuleFile(const char* path);  // 1 on failure
  void CloseModuleFile();
  // Seeks to ModuleOffset + position from the file's beginning (2 on failure).
  bool SeekModule(std::uint32_t position);
  // Reads exactly `count` bytes to a linear address (2 on a failure or short read). The
  // destination range must lie inside conventional memory.
  bool ReadModule(std::uint32_t linearDest, std::uint32_t count);
  // Reads exactly dest.size() bytes into the player's own data (HeaderBuffer, a table).
  bool ReadModule(std::span<std::uint8_t> dest);
  // Reads up to `count` bytes (at most 64 KB) of pattern or sample data to the start of the
  // scratch area and returns how many the file holds: a file cut short ends its data early,
  // and the rest of the range reads as zero. The position moves on by `count` either way.
  // Only a failing read is LoadError 2 (and 0).
  std::uint32_t ReadAvailableToScratch(std::uint32_t count);
  // Skips `count` bytes forward from the current position (2 on failure).
  bool SkipModule(std::uint32_t count);
  // The file position from the file's beginning (what ModuleBytes counts with).
  std::uint32_t FilePosition();
  // ModuleBytes += the file position, or the file's end when the file was cut short before
  // it: every loader does this at its end.
  void AddFilePositionToModuleBytes() { song.ModuleBytes += std::min(FilePosition(), FileEnd()); }
  // Bytes between the current position and the file's end (0 when it cannot be known).
  std::uint32_t BytesLeftInFile();
  // The file's length (its end as a file position).
  std::uint32_t FileEnd();
  // After a load that ran to its end: DescribedBytes is the furthest module position any read
  // or skip asked for, and MissingBytes the part of it past the file's end.
  void CountMissingBytes();

  // Scratch area as bytes of the address space.
  std::span<std::uint8_t> Scratch();

  // Row packer: appends RowBuffer to the pattern storage and empties RowBuffer. A row that
  // would cross the storage ceiling is LoadError 3 (returns false).
  bool PackRow();
  // RowBuffer := 32 empty cells.
  void EmptyRowBuffer();

  // The set-speed option of the MOD and XM conversions.
  bool FxxAsSpeed() const { return link.FxxAsSpeed && link.FxxAsSpeed() == 1; }

 private:
  // Extends the part of the file the module's headers describe to `count` bytes from the
  // current position.
  void Describe(std::uint32_t count);
  std::uint64_t describedEnd_ = 0;  // a file position
};

// The load sequence: open, detect, run the format's loader, finish or clean up. Returns the
// LoadError. `skipSamples` 1 is the song-only load.
std::uint16_t LoadModuleFile(LoadContext& load, const char* path, std::uint32_t offset, std::uint8_t useDma,
                             std::uint8_t skipSamples);

// Gives back the song's blocks (pattern block, then instrument block), each only if held,
// and forgets both.
void FreeSongBlocks(machine::Machine& m, Song& song);

// Little-endian and big-endian readers over a byte range; bytes past the range read as 0
// (callers test lengths first, this only keeps a bad length from reaching past a buffer).
inline std::uint8_t Byte(std::span<const std::uint8_t> bytes, std::size_t at) {
  return at < bytes.size() ? bytes[at] : 0;
}
inline std::uint16_t Word(std::span<const std::uint8_t> bytes, std::size_t at) {
  return static_cast<std::uint16_t>(Byte(bytes, at) | Byte(bytes, at + 1) << 8);
}
inline std::uint32_t Dword(std::span<const std::uint8_t> bytes, std::size_t at) {
  return Word(bytes, at) | std::uint32_t{Word(bytes, at + 2)} << 16;
}
inline std::uint16_t WordBigEndian(std::span<const std::uint8_t> bytes, std::size_t at) {
  return static_cast<std::uint16_t>(Byte(bytes, at) << 8 | Byte(bytes, at + 1));
}

}  // namespace player
