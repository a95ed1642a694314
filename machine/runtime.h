// The program's standard library: what a DOS program's run-time support gives it. The first-fit
// heap inside the program's block with mark/release, the numbered run-time errors
// ("Runtime error N at PLACE."), checked file reads, and the random generator.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "machine/types.h"

namespace machine {

class Machine;

class Runtime {
 public:
  // Run-time error numbers the show can end with.
  static constexpr int kFileNotFound = 2;
  static constexpr int kPathNotFound = 3;
  static constexpr int kDiskReadError = 100;
  static constexpr int kHeapOverflow = 203;
  static constexpr int kInvalidPointer = 204;

  explicit Runtime(Machine& machine);

  // The heap occupies [heapStart, heapEnd) of the address space (set by the program loader).
  void InitHeap(std::uint32_t heapStartLinear, std::uint32_t heapBytes);
  // GetMem: first fit, sizes rounded up to 8 bytes; no room is run-time error 203 at `place`.
  FarPointer GetMem(std::uint32_t bytes, std::string_view place);
  // FreeMem of a block outside the used heap is run-time error 204 (invalid pointer).
  void FreeMem(FarPointer block, std::uint32_t bytes);
  // Mark/Release: Release frees everything allocated after the mark.
  std::uint32_t Mark() const;
  void Release(std::uint32_t mark);
  std::uint32_t MaxAvail() const;
  std::uint32_t MemAvail() const;

  // Ends the program: puts the screen, the card and the vectors back, prints
  // "Runtime error N at PLACE." on the console and exits with code N.
  [[noreturn]] void RunError(int number, std::string_view place);

  // Reads `count` bytes of `dosPath` from byte `position` into the address space; any failure
  // (missing file, seek, short read) is the run-time error of its kind at `place`.
  void ReadFileOrDie(std::string_view dosPath, std::uint32_t linearDest, std::uint32_t count, std::uint32_t position,
                     std::string_view place);
  // The same into a buffer of the program's own data (a palette, a table kept outside the
  // address space).
  void ReadFileOrDie(std::string_view dosPath, std::span<std::uint8_t> dest, std::uint32_t position,
                     std::string_view place);

  // The random generator: RandSeed := RandSeed x 134775813 + 1; Random(n) is the high half
  // of RandSeed x n, so 0..n-1.
  void Randomize(std::uint32_t seed) { randSeed_ = seed; }
  std::uint16_t Random(std::uint16_t n);
  std::uint32_t RandSeed() const { return randSeed_; }

 private:
  template <typename ReadPiece>
  void CheckedRead(std::string_view dosPath, std::uint32_t count, std::uint32_t position, std::string_view place,
                   ReadPiece read);

  Machine& machine_;
  std::uint32_t heapStart_ = 0;
  std::uint32_t heapEnd_ = 0;
  std::uint32_t randSeed_ = 0;
  // The heap's bookkeeping lives on the host side (a sorted list of free ranges); the blocks
  // themselves are in the address space.
  struct Range {
    std::uint32_t start;
    std::uint32_t bytes;
  };
  std::uint32_t heapPointer_ = 0;  // top of the used part, for Mark/Release
  std::vector<Range> freeList_;
};

}  // namespace machine
