// The program's run-time support: its heap, its numbered run-time errors, checked file reads
// and its random generator.
#include "machine/runtime.h"

#include <algorithm>
#include <cstdio>

#include "machine/machine.h"

namespace machine {

namespace {
constexpr std::uint32_t kGranule = 8;
// A DOS read moves at most this much per call.
constexpr std::uint32_t kReadChunk = 0xFFF0;

std::uint32_t RoundUp(std::uint32_t bytes) { return (bytes + kGranule - 1) & ~(kGranule - 1); }
}  // namespace

Runtime::Runtime(Machine& machine) : machine_(machine) {}

void Runtime::InitHeap(std::uint32_t heapStartLinear, std::uint32_t heapBytes) {
  heapStart_ = heapStartLinear;
  heapEnd_ = heapStartLinear + heapBytes;
  heapPointer_ = heapStart_;
  freeList_.clear();
}

FarPointer Runtime::GetMem(std::uint32_t bytes, std::string_view place) {
  const std::uint32_t size = RoundUp(bytes);
  if (size == 0) return NormalisedPointer(heapPointer_);
  // First fit among the freed blocks below the heap pointer, lowest address first.
  for (auto it = freeList_.begin(); it != freeList_.end(); ++it) {
    if (it->bytes < size) continue;
    const std::uint32_t start = it->start;
    it->start += size;
    it->bytes -= size;
    if (it->bytes == 0) freeList_.erase(it);
    return NormalisedPointer(start);
  }
  if (heapEnd_ - heapPointer_ < size) RunError(kHeapOverflow, place);
  const std::uint32_t start = heapPointer_;
  heapPointer_ += size;
  return NormalisedPointer(start);
}

void Runtime::FreeMem(FarPointer block, std::uint32_t bytes) {
  const std::uint32_t size = RoundUp(bytes);
  if (size == 0) return;
  const std::uint32_t start = block.ToLinear();
  if (start < heapStart_ || start + size > heapPointer_) RunError(kInvalidPointer, "FreeMem");
  // Into the sorted free list, merged with its neighbours; a free range that reaches the heap
  // pointer gives its room back to it.
  auto at = std::lower_bound(freeList_.begin(), freeList_.end(), start,
                             [](const Range& r, std::uint32_t s) { return r.start < s; });
  at = freeList_.insert(at, Range{start, size});
  if (at + 1 != freeList_.end() && at->start + at->bytes == (at + 1)->start) {
    at->bytes += (at + 1)->bytes;
    freeList_.erase(at + 1);
  }
  if (at != freeList_.begin() && (at - 1)->start + (at - 1)->bytes == at->start) {
    (at - 1)->bytes += at->bytes;
    at = freeList_.erase(at) - 1;
  }
  if (at->start + at->bytes == heapPointer_) {
    heapPointer_ = at->start;
    freeList_.erase(at);
  }
}

std::uint32_t Runtime::Mark() const { return heapPointer_; }

void Runtime::Release(std::uint32_t mark) {
  if (mark < heapStart_ || mark > heapEnd_) return;
  heapPointer_ = mark;
  // Freed blocks above the mark are part of what is released.
  std::erase_if(freeList_, [mark](const Range& r) { return r.start >= mark; });
  if (!freeList_.empty()) {
    Range& last = freeList_.back();
    if (last.start + last.bytes > mark) last.bytes = mark - last.start;
    if (last.start + last.bytes == heapPointer_) {
      heapPointer_ = last.start;
      freeList_.pop_back();
    }
  }
}

std::uint32_t Runtime::MaxAvail() const {
  std::uint32_t largest = heapEnd_ - heapPointer_;
  for (const Range& r : freeList_) largest = std::max(largest, r.bytes);
  return largest;
}

std::uint32_t Runtime::MemAvail() const {
  std::uint32_t total = heapEnd_ - heapPointer_;
  for (const Range& r : freeList_) total += r.bytes;
  return total;
}

void Runtime::RunError(int number, std::string_view place) {
  machine_.RestoreDevices();
  char line[64];
  std::snprintf(line, sizeof line, "Runtime error %d at ", number);
  machine_.DosServices().WriteConsole(std::string(line) + std::string(place) + ".\r\n");
  throw ProgramExit{number};
}

// Open, position, read in DOS-sized pieces, close; any failure is the run-time error of its
// DOS error code, or 100 for a read that returns fewer bytes than asked. `read(handle, done,
// chunk)` reads the next piece.
template <typename ReadPiece>
void Runtime::CheckedRead(std::string_view dosPath, std::uint32_t count, std::uint32_t position, std::string_view place,
                          ReadPiece read) {
  Dos& dos = machine_.DosServices();
  const DosResult open = dos.OpenFile(dosPath, 0);
  if (!open.Ok()) RunError(open.error, place);
  const auto handle = static_cast<std::uint16_t>(open.value);
  const DosResult seek = dos.SeekFile(handle, static_cast<std::int32_t>(position), 0);
  if (!seek.Ok()) {
    dos.CloseFile(handle);
    RunError(seek.error, place);
  }
  std::uint32_t done = 0;
  while (done < count) {
    const auto chunk = static_cast<std::uint16_t>(std::min(count - done, kReadChunk));
    const DosResult result = read(handle, done, chunk);
    if (!result.Ok() || result.value < chunk) {
      dos.CloseFile(handle);
      RunError(result.Ok() ? kDiskReadError : result.error, place);
    }
    done += chunk;
  }
  dos.CloseFile(handle);
}

void Runtime::ReadFileOrDie(std::string_view dosPath, std::uint32_t linearDest, std::uint32_t count,
                            std::uint32_t position, std::string_view place) {
  CheckedRead(dosPath, count, position, place, [&](std::uint16_t handle, std::uint32_t done, std::uint16_t chunk) {
    return machine_.DosServices().ReadFile(handle, linearDest + done, chunk);
  });
}

void Runtime::ReadFileOrDie(std::string_view dosPath, std::span<std::uint8_t> dest, std::uint32_t position,
                            std::string_view place) {
  CheckedRead(dosPath, static_cast<std::uint32_t>(dest.size()), position, place,
              [&](std::uint16_t handle, std::uint32_t done, std::uint16_t chunk) {
                return machine_.DosServices().ReadFileInto(handle, dest.subspan(done, chunk));
              });
}

std::uint16_t Runtime::Random(std::uint16_t n) {
  randSeed_ = randSeed_ * 134'775'813u + 1u;
  return static_cast<std::uint16_t>((std::uint64_t{randSeed_} * n) >> 32);
}

}  // namespace machine
