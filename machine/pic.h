// The 8259 pair: master at 20h/21h (IRQ 0-7, vectors 08h-0Fh), slave at A0h/A1h (IRQ 8-15,
// vectors 70h-77h) cascaded on the master's IRQ 2. Edge-triggered, fully nested priority.
#pragma once

#include <cstdint>
#include <optional>

#include "machine/ports.h"

namespace machine {

class Pic8259Pair : public PortDevice {
 public:
  Pic8259Pair();

  // A rising edge on an IRQ line 0..15: latched in the request register even while masked.
  void RaiseIrq(int line);

  // The vector of the interrupt the pair would hand the CPU now, if any.
  std::optional<std::uint8_t> PendingVector() const;
  // The CPU's acknowledge cycle: moves the highest request into service, returns its vector.
  std::optional<std::uint8_t> Acknowledge();

  std::uint8_t InByte(std::uint16_t port) override;
  void OutByte(std::uint16_t port, std::uint8_t value) override;

  // For tests and the machine's diagnostics.
  std::uint8_t MasterMask() const { return chips_[0].imr; }
  std::uint8_t SlaveMask() const { return chips_[1].imr; }
  std::uint8_t MasterInService() const { return chips_[0].isr; }
  std::uint8_t SlaveInService() const { return chips_[1].isr; }
  std::uint8_t MasterRequests() const { return chips_[0].irr; }
  std::uint8_t SlaveRequests() const { return chips_[1].irr; }

  // Called after a write that may let a held-back interrupt through (EOI, unmask).
  void SetOnChange(std::function<void()> hook) { onChange_ = std::move(hook); }

 private:
  struct Chip {
    std::uint8_t irr = 0;
    std::uint8_t isr = 0;
    std::uint8_t imr = 0xFF;
    std::uint8_t vectorBase = 0;
    int initStep = 0;  // 0 = ready; 1..3 = expecting ICW2..ICW4
    bool expectIcw4 = false;
    bool readIsr = false;  // OCW3: read ISR instead of IRR at the command port
  };
  // Highest-priority line (0..7) that this chip would request now, honouring in-service
  // priority; `extraRequests` are lines driven from outside (the slave's cascade output).
  static std::optional<int> Highest(const Chip& chip, std::uint8_t extraRequests);
  void Command(Chip& chip, std::uint8_t value);
  void Data(Chip& chip, std::uint8_t value);
  static void EndOfInterrupt(Chip& chip, std::uint8_t value);

  Chip chips_[2];
  std::function<void()> onChange_;
};

}  // namespace machine
