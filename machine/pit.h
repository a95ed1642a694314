// The 8254's channel 0 (ports 40h-43h): mode 3 square wave, divisor through 43h/40h, IRQ 0 at
// 1,193,182 Hz / divisor (65536 when 0: 18.2 Hz; 1193: 1000.15 Hz).
#pragma once

#include <cstdint>

#include "machine/clock.h"
#include "machine/pic.h"
#include "machine/ports.h"

namespace machine {

class Pit8254 : public PortDevice {
 public:
  static constexpr std::int64_t kInputHz = 1'193'182;

  Pit8254(Clock& clock, Pic8259Pair& pic);

  std::uint32_t Divisor() const { return divisor_; }  // 1..65536
  Nanoseconds Period() const;
  std::uint64_t InterruptsRaised() const { return raised_; }
  // Back to the BIOS setting (divisor 65536), as at power-on.
  void Reset();

  std::uint8_t InByte(std::uint16_t port) override;
  void OutByte(std::uint16_t port, std::uint8_t value) override;

 private:
  void Expire();
  void Restart();
  void Load(std::uint32_t divisor);
  std::uint16_t CurrentCount() const;
  std::uint8_t ReadCounterByte(std::uint16_t value);
  Nanoseconds ExpiryTime(std::uint64_t periods) const;

  Clock& clock_;
  Pic8259Pair& pic_;
  Event event_;
  std::uint32_t divisor_ = 65536;
  // A count written without a new control word takes effect when the current period ends.
  std::uint32_t pendingDivisor_ = 0;
  bool hasPendingDivisor_ = false;
  // After a control word the next complete count restarts the counter at once.
  bool restartOnLoad_ = false;
  std::uint8_t accessMode_ = 3;  // 1 low, 2 high, 3 low then high
  std::uint8_t lowByteWritten_ = 0;
  bool writeHighNext_ = false;
  bool readHighNext_ = false;
  std::uint16_t latched_ = 0;
  bool latchedValid_ = false;
  Nanoseconds periodStart_ = 0;
  // Expiry times are computed from a count of whole periods since periodStart_, so they
  // never drift by rounding (1193 / 1,193,182 s is not a whole number of nanoseconds).
  std::uint64_t periodsSinceStart_ = 0;
  std::uint64_t raised_ = 0;
};

}  // namespace machine
