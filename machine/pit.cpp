// The 8254's channel 0 as the BIOS and the player program it: control word at 43h, count at
// 40h, a rising edge on IRQ 0 once per period. Channels 1 and 2 are not wired to anything the
// programs use, so their ports accept and ignore writes.
#include "machine/pit.h"

namespace machine {

namespace {
constexpr std::uint16_t kCounter0Port = 0x40;
constexpr std::uint16_t kControlPort = 0x43;
}  // namespace

Pit8254::Pit8254(Clock& clock, Pic8259Pair& pic)
    : clock_(clock), pic_(pic), event_(clock, "pit channel 0", [this] { Expire(); }) {
  Restart();
}

Nanoseconds Pit8254::Period() const { return ExpiryTime(1) - ExpiryTime(0); }

Nanoseconds Pit8254::ExpiryTime(std::uint64_t periods) const {
  // periods x divisor input clocks, in nanoseconds, rounded down; 128 bits because a day of
  // 1000 Hz periods times 1e9 does not fit 64.
  const unsigned __int128 clocks = static_cast<unsigned __int128>(periods) * divisor_;
  return periodStart_ + static_cast<Nanoseconds>(clocks * 1'000'000'000u / kInputHz);
}

void Pit8254::Restart() {
  periodStart_ = clock_.Now();
  periodsSinceStart_ = 0;
  event_.ScheduleAt(ExpiryTime(1));
}

void Pit8254::Reset() {
  divisor_ = 65536;
  hasPendingDivisor_ = false;
  restartOnLoad_ = false;
  accessMode_ = 3;
  writeHighNext_ = false;
  readHighNext_ = false;
  latchedValid_ = false;
  Restart();
}

void Pit8254::Expire() {
  ++raised_;
  pic_.RaiseIrq(0);
  if (hasPendingDivisor_) {
    divisor_ = pendingDivisor_;
    hasPendingDivisor_ = false;
    Restart();
    return;
  }
  ++periodsSinceStart_;
  event_.ScheduleAt(ExpiryTime(periodsSinceStart_ + 1));
}

void Pit8254::Load(std::uint32_t divisor) {
  if (restartOnLoad_) {
    restartOnLoad_ = false;
    hasPendingDivisor_ = false;
    divisor_ = divisor;
    Restart();
  } else {
    pendingDivisor_ = divisor;
    hasPendingDivisor_ = true;
  }
}

std::uint16_t Pit8254::CurrentCount() const {
  const unsigned __int128 elapsedNs = static_cast<unsigned __int128>(clock_.Now() - periodStart_);
  const std::uint64_t ticks = static_cast<std::uint64_t>(elapsedNs * kInputHz / 1'000'000'000u);
  // Mode 3 counts down by two from the divisor to 0 twice per period.
  const std::uint32_t half = divisor_ / 2;
  if (half == 0) return static_cast<std::uint16_t>(divisor_);
  const std::uint32_t inPeriod = static_cast<std::uint32_t>(ticks % divisor_);
  return static_cast<std::uint16_t>(divisor_ - 2 * (inPeriod % half));
}

std::uint8_t Pit8254::ReadCounterByte(std::uint16_t value) {
  switch (accessMode_) {
    case 1:
      latchedValid_ = false;
      return static_cast<std::uint8_t>(value);
    case 2:
      latchedValid_ = false;
      return static_cast<std::uint8_t>(value >> 8);
    default:
      if (!readHighNext_) {
        readHighNext_ = true;
        return static_cast<std::uint8_t>(value);
      }
      readHighNext_ = false;
      latchedValid_ = false;
      return static_cast<std::uint8_t>(value >> 8);
  }
}

std::uint8_t Pit8254::InByte(std::uint16_t port) {
  if (port != kCounter0Port) return 0xFF;
  // An unlatched read sees the counter as it runs; the value is held for a low/high pair.
  if (!latchedValid_ && !readHighNext_) latched_ = CurrentCount();
  return ReadCounterByte(latched_);
}

void Pit8254::OutByte(std::uint16_t port, std::uint8_t value) {
  if (port == kControlPort) {
    if ((value >> 6) != 0) return;  // channels 1 and 2, and the read-back command
    const std::uint8_t access = (value >> 4) & 3;
    if (access == 0) {  // counter latch command
      latched_ = CurrentCount();
      latchedValid_ = true;
      readHighNext_ = false;
      return;
    }
    // Every counting mode is run as the periodic square wave of mode 3: the BIOS and the
    // player both program mode 3 (36h) or the rate generator (34h), which interrupt alike.
    accessMode_ = access;
    writeHighNext_ = false;
    readHighNext_ = false;
    latchedValid_ = false;
    restartOnLoad_ = true;
    return;
  }
  if (port != kCounter0Port) return;
  std::uint32_t count = 0;
  switch (accessMode_) {
    case 1:
      count = value;
      break;
    case 2:
      count = std::uint32_t{value} << 8;
      break;
    default:
      if (!writeHighNext_) {
        lowByteWritten_ = value;
        writeHighNext_ = true;
        return;
      }
      writeHighNext_ = false;
      count = lowByteWritten_ | (std::uint32_t{value} << 8);
  }
  Load(count == 0 ? 65536 : count);
}

}  // namespace machine
