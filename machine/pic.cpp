// The 8259 pair: raised lines, priorities, acknowledges, end of interrupt, the port commands.
#include "machine/pic.h"

#include <bit>

namespace machine {

namespace {
constexpr int kCascadeLine = 2;
}

Pic8259Pair::Pic8259Pair() {
  // As the BIOS leaves them: vector bases 08h and 70h, master unmasked for the timer,
  // keyboard and cascade, slave all masked.
  chips_[0].vectorBase = 0x08;
  chips_[1].vectorBase = 0x70;
  chips_[0].imr = 0xB8;  // IRQ 0, 1, 2 and 6 open
  chips_[1].imr = 0xFF;
}

void Pic8259Pair::RaiseIrq(int line) {
  if (line < 0 || line > 15) return;
  chips_[line >> 3].irr |= static_cast<std::uint8_t>(1u << (line & 7));
}

std::optional<int> Pic8259Pair::Highest(const Chip& chip, std::uint8_t extraRequests) {
  const unsigned requests = static_cast<std::uint8_t>((chip.irr | extraRequests) & ~chip.imr);
  if (requests == 0) return std::nullopt;
  const int line = std::countr_zero(requests);
  // A line of equal or higher priority in service holds the request back.
  if (chip.isr & ((2u << line) - 1)) return std::nullopt;
  return line;
}

std::optional<std::uint8_t> Pic8259Pair::PendingVector() const {
  const std::optional<int> slave = Highest(chips_[1], 0);
  const std::uint8_t cascade = slave ? static_cast<std::uint8_t>(1u << kCascadeLine) : 0;
  const std::optional<int> master = Highest(chips_[0], cascade);
  if (!master) return std::nullopt;
  if (*master == kCascadeLine && slave && !(chips_[0].irr & (1u << kCascadeLine))) {
    return static_cast<std::uint8_t>(chips_[1].vectorBase + *slave);
  }
  return static_cast<std::uint8_t>(chips_[0].vectorBase + *master);
}

std::optional<std::uint8_t> Pic8259Pair::Acknowledge() {
  const std::optional<int> slave = Highest(chips_[1], 0);
  const std::uint8_t cascade = slave ? static_cast<std::uint8_t>(1u << kCascadeLine) : 0;
  const std::optional<int> master = Highest(chips_[0], cascade);
  if (!master) return std::nullopt;
  const std::uint8_t masterBit = static_cast<std::uint8_t>(1u << *master);
  chips_[0].isr |= masterBit;
  if (*master == kCascadeLine && slave && !(chips_[0].irr & masterBit)) {
    const std::uint8_t slaveBit = static_cast<std::uint8_t>(1u << *slave);
    chips_[1].irr &= static_cast<std::uint8_t>(~slaveBit);
    chips_[1].isr |= slaveBit;
    return static_cast<std::uint8_t>(chips_[1].vectorBase + *slave);
  }
  chips_[0].irr &= static_cast<std::uint8_t>(~masterBit);
  return static_cast<std::uint8_t>(chips_[0].vectorBase + *master);
}

void Pic8259Pair::EndOfInterrupt(Chip& chip, std::uint8_t value) {
  if ((value & 0xE0) == 0x20) {  // non-specific: clears the highest-priority in-service line
    for (int line = 0; line < 8; ++line) {
      if (chip.isr & (1u << line)) {
        chip.isr &= static_cast<std::uint8_t>(~(1u << line));
        return;
      }
    }
  } else if ((value & 0xE0) == 0x60) {  // specific EOI for line value & 7
    chip.isr &= static_cast<std::uint8_t>(~(1u << (value & 7)));
  }
}

void Pic8259Pair::Command(Chip& chip, std::uint8_t value) {
  if (value & 0x10) {  // ICW1: start of initialisation
    chip.initStep = 1;
    chip.expectIcw4 = value & 1;
    chip.imr = 0;
    chip.isr = 0;
    chip.irr = 0;
    return;
  }
  if ((value & 0x18) == 0x08) {  // OCW3
    if (value & 2) chip.readIsr = value & 1;
    return;
  }
  EndOfInterrupt(chip, value);  // OCW2
}

void Pic8259Pair::Data(Chip& chip, std::uint8_t value) {
  switch (chip.initStep) {
    case 1:
      chip.vectorBase = value & 0xF8;
      chip.initStep = 2;
      return;
    case 2:
      chip.initStep = chip.expectIcw4 ? 3 : 0;
      return;
    case 3:
      chip.initStep = 0;
      return;
    default:
      chip.imr = value;
  }
}

std::uint8_t Pic8259Pair::InByte(std::uint16_t port) {
  Chip& chip = chips_[port >= 0xA0 ? 1 : 0];
  if (port & 1) return chip.imr;
  return chip.readIsr ? chip.isr : chip.irr;
}

void Pic8259Pair::OutByte(std::uint16_t port, std::uint8_t value) {
  Chip& chip = chips_[port >= 0xA0 ? 1 : 0];
  if (port & 1) {
    Data(chip, value);
  } else {
    Command(chip, value);
  }
  if (onChange_) onChange_();
}

}  // namespace machine
