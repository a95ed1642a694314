// The port bus: device mapping, dispatch by port and the cost of each access.
#include "machine/ports.h"

namespace machine {

std::uint16_t PortDevice::InWord(std::uint16_t port) {
  const std::uint8_t low = InByte(port);
  return static_cast<std::uint16_t>(low | (InByte(static_cast<std::uint16_t>(port + 1)) << 8));
}

void PortDevice::OutWord(std::uint16_t port, std::uint16_t value) {
  OutByte(port, static_cast<std::uint8_t>(value));
  OutByte(static_cast<std::uint16_t>(port + 1), static_cast<std::uint8_t>(value >> 8));
}

PortBus::PortBus(Clock& clock)
    : clock_(clock), devicesStorage_(std::make_unique<std::array<PortDevice*, 65536>>()), devices_(*devicesStorage_) {
  devices_.fill(nullptr);
}

void PortBus::Map(std::uint16_t first, std::uint16_t last, PortDevice* device) {
  for (std::uint32_t p = first; p <= last; ++p) devices_[p] = device;
}

void PortBus::Unmap(std::uint16_t first, std::uint16_t last) { Map(first, last, nullptr); }

void PortBus::NoteAccess(std::uint16_t port, bool read) {
  ++accesses_;
  if (read && lastPort_ == port) {
    ++consecutiveReads_;
  } else {
    consecutiveReads_ = read ? 1 : 0;
  }
  lastPort_ = read ? port : 0x10000;
  clock_.Charge(kAccessTime);
}

std::uint8_t PortBus::InByte(std::uint16_t port) {
  NoteAccess(port, true);
  PortDevice* d = devices_[port];
  return d ? d->InByte(port) : 0xFF;
}

std::uint16_t PortBus::InWord(std::uint16_t port) {
  NoteAccess(port, true);
  PortDevice* d = devices_[port];
  return d ? d->InWord(port) : 0xFFFF;
}

void PortBus::OutByte(std::uint16_t port, std::uint8_t value) {
  NoteAccess(port, false);
  if (PortDevice* d = devices_[port]) d->OutByte(port, value);
}

void PortBus::OutWord(std::uint16_t port, std::uint16_t value) {
  NoteAccess(port, false);
  if (PortDevice* d = devices_[port]) d->OutWord(port, value);
}

}  // namespace machine
