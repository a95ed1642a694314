// The player's time base: the interrupt runs at a fixed rate, and a 0.32 fixed-point phase
// turns it into music ticks at the rate the tempo asks for.
#pragma once

#include <cstdint>

namespace player {

constexpr std::uint16_t kCardTimerRate = 1250;  // GF1 timer 1: (256 - F6h) x 80 us = 800 us
constexpr std::uint16_t kPitRate = 1000;        // 1,193,182 / 1193 = 1000.15 Hz, counted as 1000
constexpr std::uint8_t kCardTimerCount = 0xF6;
constexpr std::uint16_t kPitDivisor = 1193;
constexpr std::uint16_t kBiosCountdownReload = 55;  // 1000 / 55 = 18.18 BIOS clock updates/s

// Whole ticks per second for a tempo in beats per minute. The S3M rule is 2t/5; MOD and XM
// use 64t/159, which gives one more tick per second for some tempos (82: 32 against 33).
constexpr std::uint16_t TicksPerSecond(std::uint8_t tempo, bool s3mTempoRule) {
  return s3mTempoRule ? static_cast<std::uint16_t>(2u * tempo / 5u) : static_cast<std::uint16_t>(64u * tempo / 159u);
}

// floor(q x 2^32 / rate), by two 16-bit divisions as the handler's 16-bit arithmetic does it;
// the result is the exact floor of the 48-bit quotient.
constexpr std::uint32_t TickIncrement(std::uint16_t ticksPerSecond, std::uint16_t rate) {
  const std::uint32_t high = (std::uint32_t{ticksPerSecond} << 16) / rate;
  const std::uint32_t remainder = (std::uint32_t{ticksPerSecond} << 16) % rate;
  const std::uint32_t low = (remainder << 16) / rate;
  return (high << 16) | (low & 0xFFFFu);
}

}  // namespace player
