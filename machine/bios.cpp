// The BIOS routines the programs chain to or replace: the timer tick (IRQ 0), the keyboard
// (IRQ 1), an end-of-interrupt for the other lines, and the video service's set-mode call.
#include "machine/bios.h"

#include <cstdio>

namespace machine {

namespace {
constexpr std::uint32_t kMidnightFlagLinear = 0x470;
// 24 hours of 18.2 Hz ticks, the count at which the BIOS wraps to 0.
constexpr std::uint32_t kTicksPerDay = 0x1800B0;
constexpr std::size_t kKeyBufferCodes = 16;
constexpr std::uint8_t kUserTickVector = 0x1C;
}  // namespace

Bios::Bios(Memory& memory, Cpu& cpu, PortBus& ports, Vga& vga) : memory_(memory), cpu_(cpu), ports_(ports), vga_(vga) {
  iretHandler_ = cpu_.RegisterHandler("bios iret", [] {});
  timerHandler_ = cpu_.RegisterHandler("bios timer", [this] { Irq0(); });
  keyboardHandler_ = cpu_.RegisterHandler("bios keyboard", [this] { Irq1(); });
  for (int line = 2; line < 16; ++line) {
    char name[32];
    std::snprintf(name, sizeof name, "bios irq %d", line);
    otherIrqHandlers_[line] = cpu_.RegisterHandler(name, [this, line] { OtherIrq(line); });
  }
}

void Bios::InstallVectors() {
  for (int v = 0; v < 256; ++v) cpu_.SetVector(static_cast<std::uint8_t>(v), iretHandler_);
  cpu_.SetVector(0x08, timerHandler_);
  cpu_.SetVector(0x09, keyboardHandler_);
  for (int line = 2; line < 8; ++line) cpu_.SetVector(static_cast<std::uint8_t>(0x08 + line), otherIrqHandlers_[line]);
  for (int line = 8; line < 16; ++line)
    cpu_.SetVector(static_cast<std::uint8_t>(0x70 + line - 8), otherIrqHandlers_[line]);
}

void Bios::VideoService(std::uint16_t ax) {
  const std::uint8_t function = static_cast<std::uint8_t>(ax >> 8);
  if (function == 0x00) {
    vga_.SetMode(static_cast<std::uint8_t>(ax));
    if (onScreenCleared_) onScreenCleared_();
  }
}

std::uint32_t Bios::TickCount() const { return memory_.Read32(kTickCountLinear); }

void Bios::Irq0() {
  std::uint32_t ticks = TickCount() + 1;
  if (ticks >= kTicksPerDay) {
    ticks = 0;
    memory_.Write8(kMidnightFlagLinear, 1);
  }
  memory_.Write32(kTickCountLinear, ticks);
  cpu_.SoftwareInterrupt(kUserTickVector);
  ports_.OutByte(0x20, 0x20);
}

void Bios::Irq1() {
  const std::uint8_t code = ports_.InByte(0x60);
  const std::uint8_t portB = ports_.InByte(0x61);
  ports_.OutByte(0x61, portB | 0x80);
  ports_.OutByte(0x61, portB);
  // The real buffer holds characters; keeping the codes is enough to see what reached it.
  if (keyBuffer_.size() == kKeyBufferCodes) keyBuffer_.pop_front();
  keyBuffer_.push_back(code);
  ports_.OutByte(0x20, 0x20);
}

void Bios::OtherIrq(int line) {
  if (line >= 8) ports_.OutByte(0xA0, 0x20);
  ports_.OutByte(0x20, 0x20);
}

}  // namespace machine
