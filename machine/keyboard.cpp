// The keyboard controller. A code waits in the output buffer at port 60h with IRQ 1 raised;
// once the program has read it, the next queued code arrives one transmission time later.
#include "machine/keyboard.h"

#include <algorithm>

namespace machine {

namespace {
constexpr std::uint16_t kDataPort = 0x60;
constexpr std::uint16_t kPortB = 0x61;
constexpr std::uint16_t kStatusPort = 0x64;
constexpr int kKeyboardIrq = 1;
constexpr std::uint8_t kExtendedPrefix = 0xE0;
constexpr std::uint8_t kBreakBit = 0x80;
}  // namespace

KeyboardController::KeyboardController(Clock& clock, Pic8259Pair& pic)
    : clock_(clock),
      pic_(pic),
      deliverEvent_(clock, "keyboard code", [this] { Deliver(); }),
      scriptEvent_(clock, "keyboard script", [this] { RunScript(); }),
      repeatEvent_(clock, "keyboard typematic", [this] { Repeat(); }) {}

void KeyboardController::SendCode(std::uint8_t code) { Send(code); }

void KeyboardController::Send(std::uint8_t code) {
  Enqueue(code);
  if (code == kExtendedPrefix) {
    prefixSent_ = true;
    return;
  }
  const bool extended = prefixSent_;
  prefixSent_ = false;
  const auto key = static_cast<std::uint8_t>(code & ~kBreakBit);
  const bool same = repeatEvent_.Pending() && repeatCode_ == key && repeatExtended_ == extended;
  if (code & kBreakBit) {
    // Releasing another key leaves the repeat as it is.
    if (same) repeatEvent_.Cancel();
  } else if (!same) {
    repeatCode_ = key;
    repeatExtended_ = extended;
    repeatEvent_.ScheduleAt(clock_.Now() + kTypematicDelay);
  }
}

void KeyboardController::Repeat() {
  if (queue_.size() < kKeyboardBufferCodes) {
    if (repeatExtended_) Enqueue(kExtendedPrefix);
    Enqueue(repeatCode_);
  }
  repeatEvent_.ScheduleAt(clock_.Now() + kTypematicInterval);
}

void KeyboardController::Enqueue(std::uint8_t code) {
  queue_.push_back(code);
  if (!outputFull_ && !deliverEvent_.Pending()) deliverEvent_.ScheduleAt(clock_.Now());
}

void KeyboardController::PressKey(std::uint8_t scanCode) { Send(static_cast<std::uint8_t>(scanCode & ~kBreakBit)); }

void KeyboardController::ReleaseKey(std::uint8_t scanCode) { Send(static_cast<std::uint8_t>(scanCode | kBreakBit)); }

void KeyboardController::ScheduleCode(Nanoseconds when, std::uint8_t code) {
  // Kept in time order; codes for the same time keep the order they were given in.
  const auto at = std::upper_bound(script_.begin(), script_.end(), when,
                                   [](Nanoseconds t, const auto& entry) { return t < entry.first; });
  script_.insert(at, {when, code});
  scriptEvent_.ScheduleAt(std::max(script_.front().first, clock_.Now()));
}

void KeyboardController::RunScript() {
  while (!script_.empty() && script_.front().first <= clock_.Now()) {
    Send(script_.front().second);
    script_.pop_front();
  }
  if (!script_.empty()) scriptEvent_.ScheduleAt(script_.front().first);
}

void KeyboardController::Deliver() {
  if (outputFull_ || queue_.empty()) return;
  data_ = queue_.front();
  queue_.pop_front();
  outputFull_ = true;
  pic_.RaiseIrq(kKeyboardIrq);
}

std::uint8_t KeyboardController::InByte(std::uint16_t port) {
  switch (port) {
    case kDataPort:
      if (outputFull_) {
        outputFull_ = false;
        if (!queue_.empty()) deliverEvent_.ScheduleAt(clock_.Now() + kCodeInterval);
      }
      return data_;
    case kPortB:
      return portB_;
    case kStatusPort:
      return outputFull_ ? 0x1D : 0x1C;  // bit 0 output full; self-test passed, unlocked
    default:
      return 0xFF;
  }
}

void KeyboardController::OutByte(std::uint16_t port, std::uint8_t value) {
  // Port 61h bit 7 high then low acknowledges the keyboard; the code was already taken from
  // 60h, so the pulse needs no further action here. Bits 0-1 gate the speaker, unused.
  if (port == kPortB) portB_ = value;
}

}  // namespace machine
