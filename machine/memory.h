// The 1 MiB real-mode address space: conventional memory, VGA memory at A0000h, the BIOS area.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "machine/types.h"

namespace machine {

class Memory {
 public:
  Memory() { bytes_.fill(0); }

  // Bytes [linear, linear + length) as one contiguous span; the range is clipped at the end of
  // the address space, so a caller never reaches past the array (real hardware would wrap).
  std::span<std::uint8_t> Bytes(std::uint32_t linear, std::size_t length);
  std::span<const std::uint8_t> Bytes(std::uint32_t linear, std::size_t length) const;
  std::span<std::uint8_t> Bytes(FarPointer p, std::size_t length) { return Bytes(p.ToLinear(), length); }

  // Direct pointer for routines that walk a buffer they were handed; valid for
  // kAddressSpaceBytes - linear bytes.
  std::uint8_t* Pointer(std::uint32_t linear) { return bytes_.data() + (linear & (kAddressSpaceBytes - 1)); }
  const std::uint8_t* Pointer(std::uint32_t linear) const {
    return bytes_.data() + (linear & (kAddressSpaceBytes - 1));
  }
  std::uint8_t* Pointer(FarPointer p) { return Pointer(p.ToLinear()); }

  // Little-endian accessors; addresses wrap at 1 MiB byte by byte.
  std::uint8_t Read8(std::uint32_t linear) const { return bytes_[linear & (kAddressSpaceBytes - 1)]; }
  std::uint16_t Read16(std::uint32_t linear) const;
  std::uint32_t Read32(std::uint32_t linear) const;
  void Write8(std::uint32_t linear, std::uint8_t value) { bytes_[linear & (kAddressSpaceBytes - 1)] = value; }
  void Write16(std::uint32_t linear, std::uint16_t value);
  void Write32(std::uint32_t linear, std::uint32_t value);

  FarPointer ReadFarPointer(std::uint32_t linear) const;
  void WriteFarPointer(std::uint32_t linear, FarPointer p);

  // Number of bytes from linear to the end of the address space.
  static std::size_t BytesToEnd(std::uint32_t linear) {
    return kAddressSpaceBytes - (linear & (kAddressSpaceBytes - 1));
  }

 private:
  std::array<std::uint8_t, kAddressSpaceBytes> bytes_;
};

}  // namespace machine
