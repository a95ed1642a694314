// A machine with pages at fixed places in conventional memory, and one-line helpers to fill
// and read them by pixel.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>

#include <gtest/gtest.h>

#include "machine/machine.h"
#include "machine/page_geometry.h"

namespace effects_test {

constexpr std::uint32_t kPage = machine::kPageBytes;

class EffectsTest : public ::testing::Test {
 protected:
  // Four page slots 64 KiB apart, below the VGA window.
  static constexpr machine::FarPointer kSlotA{0, 0x2000};
  static constexpr machine::FarPointer kSlotB{0, 0x3000};
  static constexpr machine::FarPointer kSlotC{0, 0x4000};
  static constexpr machine::FarPointer kSlotD{0, 0x5000};

  machine::Machine m{machine::MachineOptions::NoCard()};

  std::uint8_t* Bytes(machine::FarPointer p) { return m.Mem().Pointer(p); }
  std::uint8_t& Pixel(machine::FarPointer p, int x, int y) { return Bytes(p)[y * 320 + x]; }
  void Fill(machine::FarPointer p, std::uint32_t bytes, std::uint8_t value) { std::fill_n(Bytes(p), bytes, value); }
  void FillBy(machine::FarPointer p, std::uint32_t bytes, const std::function<std::uint8_t(std::uint32_t)>& f) {
    for (std::uint32_t k = 0; k < bytes; ++k) Bytes(p)[k] = f(k);
  }
  bool Equal(machine::FarPointer a, machine::FarPointer b, std::uint32_t bytes) {
    return std::equal(Bytes(a), Bytes(a) + bytes, Bytes(b));
  }
};

}  // namespace effects_test
