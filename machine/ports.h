// The I/O port bus: OutByte/OutWord/InByte/InWord dispatch by port to the device that claims
// it. Every access costs one ISA I/O cycle of virtual time.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "machine/clock.h"

namespace machine {

class PortDevice {
 public:
  virtual ~PortDevice() = default;
  virtual std::uint8_t InByte(std::uint16_t port) = 0;
  virtual void OutByte(std::uint16_t port, std::uint8_t value) = 0;
  // 16-bit accesses default to two byte accesses, low byte at the port, high at port + 1.
  virtual std::uint16_t InWord(std::uint16_t port);
  virtual void OutWord(std::uint16_t port, std::uint16_t value);
};

class PortBus {
 public:
  // About one ISA bus cycle with its wait states.
  static constexpr Nanoseconds kAccessTime = 1 * kMicrosecond;

  explicit PortBus(Clock& clock);

  void Map(std::uint16_t first, std::uint16_t last, PortDevice* device);
  void Unmap(std::uint16_t first, std::uint16_t last);
  PortDevice* DeviceAt(std::uint16_t port) const { return devices_[port]; }

  std::uint8_t InByte(std::uint16_t port);
  std::uint16_t InWord(std::uint16_t port);
  void OutByte(std::uint16_t port, std::uint8_t value);
  void OutWord(std::uint16_t port, std::uint16_t value);

  // How many reads of this same port came one after another with no other access between,
  // counting the one in progress. A device polled in a tight loop (the retrace bit, a card
  // status port) lets the clock jump to its next change once this passes 1, so a busy wait
  // costs no host time and ends at the virtual time it would have ended anyway.
  unsigned ConsecutiveReads() const { return consecutiveReads_; }

  std::uint64_t AccessCount() const { return accesses_; }

 private:
  void NoteAccess(std::uint16_t port, bool read);

  Clock& clock_;
  std::unique_ptr<std::array<PortDevice*, 65536>> devicesStorage_;
  std::array<PortDevice*, 65536>& devices_;
  std::uint32_t lastPort_ = 0x10000;  // none yet
  unsigned consecutiveReads_ = 0;
  std::uint64_t accesses_ = 0;
};

}  // namespace machine
