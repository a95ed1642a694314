// A machine for one test, with helpers that read as one line per step.
#pragma once

#include <memory>

#include "machine/machine.h"

namespace machine::testing {

// Built without a card unless a test asks for one, so only the devices a test reads run.
inline std::unique_ptr<Machine> MakeMachine(std::optional<std::string> ultrasnd = std::string{}) {
  MachineOptions options;
  options.ultrasnd = std::move(ultrasnd);
  return std::make_unique<Machine>(options);
}

// Programs 8254 channel 0 as the BIOS and the player do: mode 3, low byte then high byte.
inline void SetTimerDivisor(Machine& m, std::uint16_t divisor) {
  m.OutByte(0x43, 0x36);
  m.OutByte(0x40, static_cast<std::uint8_t>(divisor));
  m.OutByte(0x40, static_cast<std::uint8_t>(divisor >> 8));
}

}  // namespace machine::testing
