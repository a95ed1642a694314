// The 8237 pair: channels 0-3 (8-bit, ports 00h-0Fh, pages 87h/83h/81h/82h) and 4-7 (16-bit,
// ports C0h-DFh, pages 8Fh/8Bh/89h/8Ah). Mask, mode, flip-flop, address, count, page and
// status with terminal count; transfers read the machine's address space.
#pragma once

#include <cstdint>
#include <functional>

#include "machine/memory.h"
#include "machine/ports.h"

namespace machine {

class Dma8237Pair : public PortDevice {
 public:
  explicit Dma8237Pair(Memory& memory);

  std::uint8_t InByte(std::uint16_t port) override;
  void OutByte(std::uint16_t port, std::uint8_t value) override;

 private:
  Memory& memory_;
};

}  // namespace machine
