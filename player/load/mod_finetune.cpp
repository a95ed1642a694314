// FinetuneRates, computed from its formula at first use.
#include "player/load/mod_finetune.h"

#include <cmath>

namespace player {

const std::array<std::uint16_t, 256>& FinetuneRates() {
  static const std::array<std::uint16_t, 256> table = [] {
    std::array<std::uint16_t, 256> rates{};
    for (int i = 0; i < 256; ++i) {
      rates[i] = static_cast<std::uint16_t>(std::lround(8363.0 * std::exp2((i - 128) / 1536.0)));
    }
    return rates;
  }();
  return table;
}

std::uint16_t MiddleCRateOfFinetune(std::int8_t xmFinetune) {
  return FinetuneRates()[static_cast<unsigned>(xmFinetune + 128)];
}

std::uint16_t MiddleCRateOfModFinetune(std::uint8_t finetuneByte) {
  // Sign-extend the nibble: 8..15 are -8..-1.
  const int finetune = (finetuneByte & 0x0F) >= 8 ? (finetuneByte & 0x0F) - 16 : (finetuneByte & 0x0F);
  return MiddleCRateOfFinetune(static_cast<std::int8_t>(finetune * 16));
}

}  // namespace player
