// The keyboard controller: set-1 scan codes at port 60h with IRQ 1, port 61h (the
// acknowledge pulse on bit 7), status at 64h (bit 0: a code waits at 60h). Host key presses
// and releases queue here, optionally at virtual times, and reach the program one code per
// interrupt: the next code follows a read of 60h after one code's transmission time. The
// keyboard repeats the last key pressed while it is held (typematic), as a PC keyboard does
// from reset: its make code again after half a second, then 10.9 times a second, until it is
// released or another key is pressed.
#pragma once

#include <cstdint>
#include <deque>

#include "machine/clock.h"
#include "machine/pic.h"
#include "machine/ports.h"

namespace machine {

class KeyboardController : public PortDevice {
 public:
  static constexpr std::uint8_t kEscape = 0x01;

  KeyboardController(Clock& clock, Pic8259Pair& pic);

  // A make code (press) or the code with bit 7 set (release), delivered now or as soon as the
  // controller's output buffer is free again.
  void PressKey(std::uint8_t scanCode);
  void ReleaseKey(std::uint8_t scanCode);
  // One byte as the keyboard sends it (a make or break code, or an extended key's E0h prefix).
  void SendCode(std::uint8_t code);
  // Presses and releases at given virtual times (for scripted runs); codes with bit 7 set
  // are releases.
  void ScheduleCode(Nanoseconds when, std::uint8_t code);
  // The same, `delay` from now.
  void ScheduleCodeIn(Nanoseconds delay, std::uint8_t code) { ScheduleCode(clock_.Now() + delay, code); }

  // A code's serial transmission from the keyboard: 11 bits at about 10 kHz.
  static constexpr Nanoseconds kCodeInterval = 1 * kMillisecond;
  // The typematic's delay and interval after reset: 500 ms, then 10.9 codes a second.
  static constexpr Nanoseconds kTypematicDelay = 500 * kMillisecond;
  static constexpr Nanoseconds kTypematicInterval = kSecond * 10 / 109;
  // The keyboard's own buffer: while this many codes wait, a repeat is not sent.
  static constexpr std::size_t kKeyboardBufferCodes = 16;

  bool OutputFull() const { return outputFull_; }
  std::size_t QueuedCodes() const { return queue_.size(); }

  std::uint8_t InByte(std::uint16_t port) override;
  void OutByte(std::uint16_t port, std::uint8_t value) override;

 private:
  void Deliver();
  // A code the keyboard sends for a key going down or up: it also starts or stops the repeat.
  void Send(std::uint8_t code);
  void Enqueue(std::uint8_t code);
  void RunScript();
  void Repeat();

  Clock& clock_;
  Pic8259Pair& pic_;
  Event deliverEvent_;
  Event scriptEvent_;
  Event repeatEvent_;
  std::deque<std::uint8_t> queue_;
  std::deque<std::pair<Nanoseconds, std::uint8_t>> script_;
  std::uint8_t data_ = 0;
  bool outputFull_ = false;
  std::uint8_t portB_ = 0;
  bool prefixSent_ = false;      // the last code sent was E0h: the next one is an extended key
  std::uint8_t repeatCode_ = 0;  // the make code that repeats while its key is held
  bool repeatExtended_ = false;
};

}  // namespace machine
