// The BIOS: the video service (INT 10h set mode), the default IRQ 0 handler (tick count at
// 0040:006Ch, EOI), the IRQ 1 handler (reads the code, acknowledges, EOI; keeps a small key
// buffer), default handlers for the other IRQ lines (EOI only) and a bare IRET elsewhere.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <functional>

#include "machine/cpu.h"
#include "machine/memory.h"
#include "machine/ports.h"
#include "machine/vga.h"

namespace machine {

class Bios {
 public:
  static constexpr std::uint32_t kTickCountLinear = 0x46C;

  Bios(Memory& memory, Cpu& cpu, PortBus& ports, Vga& vga);

  // Fills the whole vector table with the BIOS's own routines, as at power-on (the routines
  // are registered once, at construction).
  void InstallVectors();
  // INT 10h with AX = value (only AH = 0, set mode, does anything).
  void VideoService(std::uint16_t ax);
  // Called after a mode set has cleared the screen (the console starts a new line then).
  void SetOnScreenCleared(std::function<void()> hook) { onScreenCleared_ = std::move(hook); }

  std::uint32_t TickCount() const;
  // Scan codes the BIOS keyboard handler has seen (what would reach DOS).
  const std::deque<std::uint8_t>& KeyBuffer() const { return keyBuffer_; }

  FarPointer TimerHandler() const { return timerHandler_; }
  FarPointer KeyboardHandler() const { return keyboardHandler_; }
  void ClearKeyBuffer() { keyBuffer_.clear(); }

 private:
  void Irq0();
  void Irq1();
  void OtherIrq(int line);

  Memory& memory_;
  Cpu& cpu_;
  PortBus& ports_;
  Vga& vga_;
  FarPointer iretHandler_{};
  FarPointer timerHandler_{};
  FarPointer keyboardHandler_{};
  std::array<FarPointer, 16> otherIrqHandlers_{};
  std::deque<std::uint8_t> keyBuffer_;
  std::function<void()> onScreenCleared_;
};

}  // namespace machine
