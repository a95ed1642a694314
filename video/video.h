// The show's way to the VGA: entering and leaving a video mode, waiting for the vertical
// retrace, and clearing and copying frame buffers in 32-bit words. Also the timer and keyboard
// interrupt hooks: the frame-timer handler on IRQ 0 chained to the previous one, and the
// keyboard handler on IRQ 1 that only records which keys are held.
#pragma once

#include <array>
#include <cstdint>

#include "machine/machine.h"

namespace video {

// The visible page of mode 13h: 320 x 200 colour indices at A000:0000.
constexpr machine::FarPointer kScreenPage{0x0000, 0xA000};
constexpr std::uint16_t kScreenSegment = 0xA000;

// Ports of this module.
constexpr std::uint16_t kGraphicsIndexPort = 0x3CE;
constexpr std::uint16_t kGraphicsDataPort = 0x3CF;
constexpr std::uint16_t kCrtcIndexPort = 0x3D4;
constexpr std::uint16_t kCrtcDataPort = 0x3D5;
constexpr std::uint16_t kInputStatus1Port = 0x3DA;
constexpr std::uint8_t kVerticalRetraceBit = 0x08;
constexpr std::uint16_t kKeyboardDataPort = 0x60;
constexpr std::uint16_t kKeyboardControlPort = 0x61;
constexpr std::uint16_t kMasterPicCommandPort = 0x20;
constexpr std::uint8_t kEndOfInterrupt = 0x20;
constexpr std::uint8_t kTimerVector = 0x08;
constexpr std::uint8_t kKeyboardVector = 0x09;

// Video BIOS set mode with AX = mode, then the Graphics Controller's memory map opened to
// A0000h-BFFFFh (register 6, bits 2-7 cleared) and the display start's high byte set to 0.
void SetVideoMode(machine::Machine& m, std::uint16_t mode);
// Interrupt 10h with AX = value and nothing else (0003h: text mode 3).
void CallVideoBios(machine::Machine& m, std::uint16_t value);
// Returns at the start of the next vertical retrace; arriving during one waits for the next.
void WaitRetrace(machine::Machine& m);

// One 32-bit string operation each, upward, with 16-bit offsets (an offset that passes FFFFh
// wraps inside its segment, as the string instructions do); a count of 0 does nothing. No
// bounds or overlap checks: callers pass ranges inside their buffers. Each charges the cost
// table for the bytes it moves (video memory at the local-bus rate).
void ZeroDwords(machine::Machine& m, machine::FarPointer dest, std::uint16_t count);
void CopyDwords(machine::Machine& m, machine::FarPointer source, machine::FarPointer dest, std::uint16_t count);
void CopyDwordsAt(machine::Machine& m, std::uint16_t sourceSegment, std::uint16_t sourceOffset,
                  std::uint16_t destSegment, std::uint16_t destOffset, std::uint16_t count);

// The interrupt hooks' module state, one instance for the whole run. Construction is the
// module's initialisation: TimerHooked false, and KeyboardHandler registered as a native
// routine so that it has a far pointer of its own to put in vector 9.
class Services {
 public:
  explicit Services(machine::Machine& m);
  Services(const Services&) = delete;
  Services& operator=(const Services&) = delete;

  // SavedTimerVector := vector 8; vector 8 := handler; TimerHooked := true.
  void InstallTimer(machine::FarPointer handler);
  // Vector 8 := SavedTimerVector; TimerHooked := false.
  void RestoreTimer();
  // Calls the handler at SavedTimerVector as an interrupt would and returns when it returns.
  void ChainTimer();
  // SavedKeyboardVector := vector 9; vector 9 := KeyboardHandler; every KeyDown byte := 0.
  void InstallKeyboard();
  // Vector 9 := SavedKeyboardVector.
  void RestoreKeyboard();
  // The IRQ 1 handler: reads the scan code, records press or release, acknowledges the
  // keyboard through port 61h and the master 8259 with a non-specific EOI.
  void KeyboardHandler();
  // The far pointer that leads to KeyboardHandler.
  machine::FarPointer KeyboardHandlerPointer() const { return keyboardHandlerPointer_; }

  bool TimerHooked = false;
  machine::FarPointer SavedTimerVector{};
  // Indexed by scan code 0..127: 1 while the key is held. Entry 1 is Escape.
  std::array<std::uint8_t, 128> KeyDown{};
  machine::FarPointer SavedKeyboardVector{};

 private:
  machine::Machine& m_;
  machine::FarPointer keyboardHandlerPointer_{};
};

}  // namespace video
