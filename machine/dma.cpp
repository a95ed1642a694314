// The 8237 pair: register file, port protocol (flip-flop, masks, mode, status) and the
// block moves between the address space and a connected device.
#include "machine/dma.h"

#include <algorithm>
#include <cstring>

namespace machine {

namespace {

// Page register port of each channel.
constexpr std::array<std::uint16_t, 8> kPagePorts = {0x87, 0x83, 0x81, 0x82, 0x8F, 0x8B, 0x89, 0x8A};

// Controller registers, numbered by their offset on the 8-bit controller (00h-0Fh); the
// 16-bit controller has the same registers at C0h + 2 x offset.
enum Register : unsigned {
  kStatusCommand = 8,
  kRequest = 9,
  kSingleMask = 10,
  kModeRegister = 11,
  kClearFlipFlop = 12,
  kMasterClear = 13,
  kClearMasks = 14,
  kAllMasks = 15,
};

constexpr bool AutoInit(std::uint8_t mode) { return mode & 0x10; }
constexpr bool Decrement(std::uint8_t mode) { return mode & 0x20; }

}  // namespace

Dma8237Pair::Dma8237Pair(Memory& memory) : memory_(memory) { Reset(); }

void Dma8237Pair::MapPorts(PortBus& bus) {
  bus.Map(0x00, 0x0F, this);
  bus.Map(0xC0, 0xDF, this);
  for (std::uint16_t port : kPagePorts) bus.Map(port, port, this);
}

void Dma8237Pair::Reset() {
  for (Channel& ch : channels_) {
    DmaDevice* device = ch.device;
    bool request = ch.request;
    ch = Channel{};
    ch.device = device;
    ch.request = request;
  }
  controllers_ = {};
}

void Dma8237Pair::Connect(int channel, DmaDevice* device) { channels_[Index(channel)].device = device; }

void Dma8237Pair::SetRequest(int channel, bool active) {
  Channel& ch = channels_[Index(channel)];
  ch.request = active;
  const std::uint8_t bit = static_cast<std::uint8_t>(0x10u << (channel & 3));
  Controller& c = ControllerOf(channel);
  c.status = static_cast<std::uint8_t>(active ? (c.status | bit) : (c.status & ~bit));
  if (active) Serve(channel);
}

std::uint32_t Dma8237Pair::LinearOf(const Channel& ch, int channel) const {
  if (Wide(channel)) {
    // 16-bit channels count words: address bits 16-1 come from the address register, bit 0 is
    // always 0, and the page supplies bits 23-17 (its bit 0 is unused).
    return ((std::uint32_t{ch.page} & 0xFE) << 16) | (std::uint32_t{ch.currentAddress} << 1);
  }
  return (std::uint32_t{ch.page} << 16) | ch.currentAddress;
}

std::uint32_t Dma8237Pair::CurrentLinear(int channel) const {
  return LinearOf(channels_[Index(channel)], channel) & (kAddressSpaceBytes - 1);
}

bool Dma8237Pair::TerminalCountLatched(int channel) const {
  return ControllerOf(channel).status & (1u << (channel & 3));
}

void Dma8237Pair::Step(Channel& ch) {
  // The address counter is 16 bits: a block wraps inside its 64 KB (128 KB) page, as on the
  // real controller, whose page register does not count.
  ch.currentAddress = static_cast<std::uint16_t>(Decrement(ch.mode) ? ch.currentAddress - 1 : ch.currentAddress + 1);
}

void Dma8237Pair::Serve(int channel) {
  Channel& ch = channels_[Index(channel)];
  if (serving_ || !ch.request || ch.masked || ch.device == nullptr) return;
  serving_ = true;
  const TransferType type = static_cast<TransferType>((ch.mode >> 2) & 3);
  const unsigned unit = Wide(channel) ? 2 : 1;
  const std::size_t transfers = std::size_t{ch.currentCount} + 1;
  transfer_.assign(transfers * unit, 0);

  if (type == TransferType::kRead && !Decrement(ch.mode)) {
    // A block read counting up is at most a few stretches of the address space, split where
    // the 16-bit address counter wraps: each is copied whole.
    std::size_t done = 0;
    while (done < transfers) {
      const std::size_t run = std::min<std::size_t>(transfers - done, 0x10000u - ch.currentAddress);
      const std::uint32_t linear = LinearOf(ch, channel) & (kAddressSpaceBytes - 1);
      std::uint8_t* to = transfer_.data() + done * unit;
      if (linear + run * unit <= kAddressSpaceBytes) {
        std::memcpy(to, memory_.Pointer(linear), run * unit);
      } else {
        for (std::size_t i = 0; i < run * unit; ++i) to[i] = memory_.Read8(linear + static_cast<std::uint32_t>(i));
      }
      ch.currentAddress = static_cast<std::uint16_t>(ch.currentAddress + run);
      done += run;
    }
    ch.device->DmaReceive(transfer_);
  } else {
    // Gather (read transfers) or note the addresses (write transfers) in transfer order.
    std::vector<std::uint32_t> addresses;
    addresses.reserve(transfers);
    for (std::size_t i = 0; i < transfers; ++i) {
      addresses.push_back(LinearOf(ch, channel));
      Step(ch);
    }
    if (type == TransferType::kRead) {
      for (std::size_t i = 0; i < transfers; ++i) {
        for (unsigned b = 0; b < unit; ++b) transfer_[i * unit + b] = memory_.Read8(addresses[i] + b);
      }
      ch.device->DmaReceive(transfer_);
    } else if (type == TransferType::kWrite) {
      ch.device->DmaSend(transfer_);
      for (std::size_t i = 0; i < transfers; ++i) {
        for (unsigned b = 0; b < unit; ++b) memory_.Write8(addresses[i] + b, transfer_[i * unit + b]);
      }
    }
  }
  bytesMoved_ += type == TransferType::kVerify ? 0 : transfer_.size();

  // Terminal count: the count register has wrapped to FFFFh. Auto-initialise reloads the
  // base registers; otherwise the channel masks itself.
  ch.currentCount = 0xFFFF;
  ControllerOf(channel).status |= static_cast<std::uint8_t>(1u << (channel & 3));
  if (AutoInit(ch.mode)) {
    ch.currentAddress = ch.baseAddress;
    ch.currentCount = ch.baseCount;
  } else {
    ch.masked = true;
  }
  serving_ = false;
  ch.device->DmaTerminalCount();
}

void Dma8237Pair::SetMask(int channel, bool masked) {
  channels_[Index(channel)].masked = masked;
  if (!masked) Serve(channel);
}

void Dma8237Pair::MasterClear(int first) {
  for (int c = first; c < first + 4; ++c) channels_[c].masked = true;
  Controller& ctl = ControllerOf(first);
  ctl.flipFlopHigh = false;
  ctl.status &= 0xF0;  // the request bits follow the devices' lines
}

void Dma8237Pair::WriteAddressOrCount(int channel, bool count, std::uint8_t value) {
  Channel& ch = channels_[Index(channel)];
  Controller& ctl = ControllerOf(channel);
  std::uint16_t& base = count ? ch.baseCount : ch.baseAddress;
  std::uint16_t& current = count ? ch.currentCount : ch.currentAddress;
  if (ctl.flipFlopHigh) {
    base = static_cast<std::uint16_t>((base & 0x00FF) | (value << 8));
  } else {
    base = static_cast<std::uint16_t>((base & 0xFF00) | value);
  }
  current = base;
  ctl.flipFlopHigh = !ctl.flipFlopHigh;
}

std::uint8_t Dma8237Pair::ReadAddressOrCount(int channel, bool count) {
  Channel& ch = channels_[Index(channel)];
  Controller& ctl = ControllerOf(channel);
  const std::uint16_t value = count ? ch.currentCount : ch.currentAddress;
  const std::uint8_t byte = static_cast<std::uint8_t>(ctl.flipFlopHigh ? value >> 8 : value);
  ctl.flipFlopHigh = !ctl.flipFlopHigh;
  return byte;
}

std::uint8_t Dma8237Pair::ReadController(int first, unsigned reg) {
  if (reg < 8) return ReadAddressOrCount(first + static_cast<int>(reg >> 1), reg & 1);
  Controller& ctl = ControllerOf(first);
  switch (reg) {
    case kStatusCommand: {
      // Reading the status register clears the terminal-count bits.
      const std::uint8_t status = ctl.status;
      ctl.status &= 0xF0;
      return status;
    }
    case kAllMasks: {
      std::uint8_t masks = 0xF0;
      for (int c = 0; c < 4; ++c) masks |= static_cast<std::uint8_t>(channels_[first + c].masked << c);
      return masks;
    }
    default:
      return 0xFF;
  }
}

void Dma8237Pair::WriteController(int first, unsigned reg, std::uint8_t value) {
  if (reg < 8) {
    WriteAddressOrCount(first + static_cast<int>(reg >> 1), reg & 1, value);
    return;
  }
  Controller& ctl = ControllerOf(first);
  switch (reg) {
    case kSingleMask:
      SetMask(first + (value & 3), value & 4);
      return;
    case kModeRegister:
      channels_[first + (value & 3)].mode = value;
      return;
    case kClearFlipFlop:
      ctl.flipFlopHigh = false;
      return;
    case kMasterClear:
      MasterClear(first);
      return;
    case kClearMasks:
      for (int c = first; c < first + 4; ++c) SetMask(c, false);
      return;
    case kAllMasks:
      for (int c = 0; c < 4; ++c) SetMask(first + c, value & (1u << c));
      return;
    default:  // command and software request registers: nothing this PC uses
      return;
  }
}

std::uint8_t Dma8237Pair::InByte(std::uint16_t port) {
  for (int c = 0; c < kChannels; ++c) {
    if (port == kPagePorts[c]) return channels_[c].page;
  }
  if (port <= 0x0F) return ReadController(0, port);
  if (port >= 0xC0 && port <= 0xDF && !(port & 1)) return ReadController(4, (port - 0xC0u) >> 1);
  return 0xFF;
}

void Dma8237Pair::OutByte(std::uint16_t port, std::uint8_t value) {
  for (int c = 0; c < kChannels; ++c) {
    if (port == kPagePorts[c]) {
      channels_[c].page = value;
      return;
    }
  }
  if (port <= 0x0F) {
    WriteController(0, port, value);
  } else if (port >= 0xC0 && port <= 0xDF && !(port & 1)) {
    WriteController(4, (port - 0xC0u) >> 1, value);
  }
}

}  // namespace machine
