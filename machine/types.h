// Basic types of the emulated PC: virtual time, real-mode far pointers and linear addresses.
#pragma once

#include <cstdint>

namespace machine {

// Virtual time in nanoseconds since the machine was switched on.
using Nanoseconds = std::int64_t;

constexpr Nanoseconds kMicrosecond = 1000;
constexpr Nanoseconds kMillisecond = 1000 * kMicrosecond;
constexpr Nanoseconds kSecond = 1000 * kMillisecond;

// The real-mode address space is 1 MiB; addresses past it wrap as on an 8086 (A20 off).
constexpr std::uint32_t kAddressSpaceBytes = 1u << 20;

constexpr std::uint32_t Linear(std::uint16_t segment, std::uint16_t offset) {
  return ((std::uint32_t{segment} << 4) + offset) & (kAddressSpaceBytes - 1);
}

// A segment:offset pair as the show and the player keep them in variables and vectors.
struct FarPointer {
  std::uint16_t offset = 0;
  std::uint16_t segment = 0;

  constexpr std::uint32_t ToLinear() const { return Linear(segment, offset); }
  constexpr bool IsNull() const { return segment == 0 && offset == 0; }
  constexpr FarPointer operator+(std::uint16_t bytes) const {
    return FarPointer{static_cast<std::uint16_t>(offset + bytes), segment};
  }
  friend constexpr bool operator==(FarPointer, FarPointer) = default;
};

// The normalised pointer of a linear address (offset 0..15), as DOS hands out blocks.
constexpr FarPointer NormalisedPointer(std::uint32_t linear) {
  return FarPointer{static_cast<std::uint16_t>(linear & 15u), static_cast<std::uint16_t>(linear >> 4)};
}

constexpr std::uint32_t kParagraph = 16;

}  // namespace machine
