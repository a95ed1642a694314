// The 8237 pair: channels 0-3 (8-bit, ports 00h-0Fh, pages 87h/83h/81h/82h) and 4-7 (16-bit,
// ports C0h-DFh, pages 8Fh/8Bh/89h/8Ah). Mask, mode, flip-flop, address, count, page and
// status with terminal count; transfers read the machine's address space.
//
// A device on a channel raises its request line (SetRequest); while the line is up and the
// channel unmasked, the whole programmed block moves at once, so the terminal count shows by
// the time the program looks at the status register. Single, demand and block modes behave
// alike here; what binds is the bytes moved and the terminal count.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "machine/memory.h"
#include "machine/ports.h"

namespace machine {

// The device end of a DMA channel (the GF1 card).
class DmaDevice {
 public:
  virtual ~DmaDevice() = default;
  // A read transfer (memory to device): the bytes in transfer order.
  virtual void DmaReceive(std::span<const std::uint8_t> data) = 0;
  // A write transfer (device to memory): the device fills the bytes in transfer order.
  virtual void DmaSend(std::span<std::uint8_t> data) = 0;
  // The channel's count ran out: the 8237 drove its terminal-count line.
  virtual void DmaTerminalCount() = 0;
};

class Dma8237Pair : public PortDevice {
 public:
  static constexpr int kChannels = 8;

  // Mode register bits 2-3: the transfer type.
  enum class TransferType : std::uint8_t { kVerify = 0, kWrite = 1, kRead = 2, kIllegal = 3 };

  explicit Dma8237Pair(Memory& memory);

  // Claims the controllers' ports on the bus: 00h-0Fh, C0h-DFh and the page registers.
  void MapPorts(PortBus& bus);
  // Power-on state: every channel masked, flip-flops and status clear.
  void Reset();

  // The device end: at most one device per channel.
  void Connect(int channel, DmaDevice* device);
  // The device's request line. A raised line on an unmasked channel is served at once.
  void SetRequest(int channel, bool active);

  std::uint8_t InByte(std::uint16_t port) override;
  void OutByte(std::uint16_t port, std::uint8_t value) override;

  // For tests and diagnostics.
  bool Masked(int channel) const { return channels_[Index(channel)].masked; }
  std::uint8_t Mode(int channel) const { return channels_[Index(channel)].mode; }
  std::uint16_t CurrentAddress(int channel) const { return channels_[Index(channel)].currentAddress; }
  std::uint16_t CurrentCount(int channel) const { return channels_[Index(channel)].currentCount; }
  std::uint8_t Page(int channel) const { return channels_[Index(channel)].page; }
  // Linear address of the channel's next transfer.
  std::uint32_t CurrentLinear(int channel) const;
  // Terminal count seen since the status register was last read (the read clears it).
  bool TerminalCountLatched(int channel) const;
  // Bytes moved since power-on, for tests.
  std::uint64_t BytesMoved() const { return bytesMoved_; }

 private:
  struct Channel {
    std::uint16_t baseAddress = 0;
    std::uint16_t currentAddress = 0;
    std::uint16_t baseCount = 0;
    std::uint16_t currentCount = 0;
    std::uint8_t page = 0;
    std::uint8_t mode = 0;
    bool masked = true;
    bool request = false;
    DmaDevice* device = nullptr;
  };
  struct Controller {
    bool flipFlopHigh = false;  // the next address/count byte is the high one
    std::uint8_t status = 0;    // bits 0-3 terminal count, bits 4-7 requests
  };

  static int Index(int channel) { return channel & 7; }
  static bool Wide(int channel) { return channel >= 4; }
  Controller& ControllerOf(int channel) { return controllers_[channel >= 4 ? 1 : 0]; }
  const Controller& ControllerOf(int channel) const { return controllers_[channel >= 4 ? 1 : 0]; }

  // Port handlers: the same register set on both controllers, channels `first`..`first`+3.
  std::uint8_t ReadController(int first, unsigned reg);
  void WriteController(int first, unsigned reg, std::uint8_t value);
  void WriteAddressOrCount(int channel, bool count, std::uint8_t value);
  std::uint8_t ReadAddressOrCount(int channel, bool count);
  void SetMask(int channel, bool masked);
  void MasterClear(int first);

  // Moves the channel's whole remaining block if it is requested, unmasked and connected.
  void Serve(int channel);
  std::uint32_t LinearOf(const Channel& ch, int channel) const;
  static void Step(Channel& ch);

  Memory& memory_;
  std::array<Channel, kChannels> channels_{};
  std::array<Controller, 2> controllers_{};
  std::vector<std::uint8_t> transfer_;
  std::uint64_t bytesMoved_ = 0;
  bool serving_ = false;
};

}  // namespace machine
