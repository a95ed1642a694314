// What the effects share about the pages they walk: the page geometry, direct access to a
// buffer in the address space, and the extra bus cost of writes that land in video memory.
#pragma once

#include <cstdint>
#include <stdexcept>

#include "machine/machine.h"
#include "machine/page_geometry.h"

namespace effects {

using machine::kPageBytes;
using machine::kPageHeight;
using machine::kPageWidth;
using machine::kTexturePageBytes;

// `bytes` bytes of the buffer at `p` as one host pointer. A buffer that would run past the
// end of the 1 MiB address space is a caller's fault, never a reason to touch host memory.
inline std::uint8_t* BufferBytes(machine::Machine& m, machine::FarPointer p, std::uint32_t bytes) {
  const std::uint32_t linear = p.ToLinear();
  if (machine::Memory::BytesToEnd(linear) < bytes) {
    throw std::out_of_range("buffer runs past the end of the address space");
  }
  return m.Mem().Pointer(linear);
}

// Writes into the VGA window cost the bus time on top of the loop that makes them.
inline void ChargeScreenWrites(machine::Machine& m, machine::FarPointer dest, std::uint64_t bytes) {
  const std::uint32_t linear = dest.ToLinear();
  if (linear >= machine::Vga::kScreenLinear && linear < machine::Vga::kScreenLinear + 0x10000) {
    m.Charge(machine::CostKind::kVideoByte, bytes);
  }
}

}  // namespace effects
