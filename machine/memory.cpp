// Word, doubleword and far-pointer access to the address space, with wrap-around at 1 MiB.
#include "machine/memory.h"

#include <algorithm>

namespace machine {

std::span<std::uint8_t> Memory::Bytes(std::uint32_t linear, std::size_t length) {
  linear &= kAddressSpaceBytes - 1;
  return {bytes_.data() + linear, std::min(length, BytesToEnd(linear))};
}

std::span<const std::uint8_t> Memory::Bytes(std::uint32_t linear, std::size_t length) const {
  linear &= kAddressSpaceBytes - 1;
  return {bytes_.data() + linear, std::min(length, BytesToEnd(linear))};
}

std::uint16_t Memory::Read16(std::uint32_t linear) const {
  return static_cast<std::uint16_t>(Read8(linear) | (Read8(linear + 1) << 8));
}

std::uint32_t Memory::Read32(std::uint32_t linear) const {
  return Read16(linear) | (std::uint32_t{Read16(linear + 2)} << 16);
}

void Memory::Write16(std::uint32_t linear, std::uint16_t value) {
  Write8(linear, static_cast<std::uint8_t>(value));
  Write8(linear + 1, static_cast<std::uint8_t>(value >> 8));
}

void Memory::Write32(std::uint32_t linear, std::uint32_t value) {
  Write16(linear, static_cast<std::uint16_t>(value));
  Write16(linear + 2, static_cast<std::uint16_t>(value >> 16));
}

FarPointer Memory::ReadFarPointer(std::uint32_t linear) const { return FarPointer{Read16(linear), Read16(linear + 2)}; }

void Memory::WriteFarPointer(std::uint32_t linear, FarPointer p) {
  Write16(linear, p.offset);
  Write16(linear + 2, p.segment);
}

}  // namespace machine
