// The card frequency a period should play at, worked out from its definition: the rate
// constant over the period, to the nearest value the chip distinguishes (it ignores bit 0,
// so the even numbers), wrapped to the 16-bit register.
#pragma once

#include <cmath>
#include <cstdint>

namespace player::play_testing {

inline std::uint16_t CardFrequency(std::uint32_t period, std::uint32_t rateConstant = 332528) {
  const double exact = static_cast<double>(rateConstant) / period;
  return static_cast<std::uint16_t>(2 * std::lround(exact / 2));
}

}  // namespace player::play_testing
