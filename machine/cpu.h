// What the emulated PC keeps of a CPU: the interrupt flag, the interrupt vector table at
// linear 0 and the native handlers that far pointers there lead to. The show and the player
// are native code; a handler is registered once and gets a far pointer of its own in the BIOS
// area, so saving, restoring and chaining vectors work on plain far pointers.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "machine/memory.h"
#include "machine/types.h"

namespace machine {

class Cpu {
 public:
  // Native handler stubs live at F000:E000 upward, 16 bytes apart, each holding IRET (CFh).
  static constexpr std::uint16_t kHandlerSegment = 0xF000;
  static constexpr std::uint16_t kFirstHandlerOffset = 0xE000;

  explicit Cpu(Memory& memory);

  bool InterruptsEnabled() const { return interruptsEnabled_; }
  // CLI and STI. STI lets any pending interrupt in at once.
  void DisableInterrupts() { interruptsEnabled_ = false; }
  void EnableInterrupts();

  // Gives the native routine a far pointer of its own. The name shows in diagnostics.
  FarPointer RegisterHandler(std::string name, std::function<void()> handler);

  FarPointer GetVector(std::uint8_t number) const;
  void SetVector(std::uint8_t number, FarPointer handler);

  // Runs the routine at `target` as an interrupt would reach it (flags pushed, far call) and
  // returns when it returns; the IRET restores the interrupt flag as it was. A pointer that
  // leads to no registered routine behaves as a bare IRET, with a diagnostic.
  void CallAsInterrupt(FarPointer target);
  // The INT instruction: interrupt flag cleared, then the routine of vector `number`.
  void SoftwareInterrupt(std::uint8_t number);

  // Name of the routine a far pointer leads to, or empty.
  std::string HandlerName(FarPointer target) const;

  // Set by the machine: delivers pending hardware interrupts when the flag allows.
  void SetDeliver(std::function<void()> deliver) { deliver_ = std::move(deliver); }

  // Hardware interrupt entry: flag cleared, vector's routine, flag restored by its IRET.
  void EnterHardwareInterrupt(std::uint8_t vector);
  unsigned InterruptDepth() const { return depth_; }

 private:
  struct Handler {
    std::string name;
    std::function<void()> routine;
  };
  const Handler* Find(FarPointer target) const;
  void EnterWithFlagClear(FarPointer target);

  Memory& memory_;
  bool interruptsEnabled_ = true;
  std::vector<Handler> handlers_;
  std::function<void()> deliver_;
  unsigned depth_ = 0;
};

}  // namespace machine
