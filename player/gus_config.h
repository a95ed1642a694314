// The card's configuration: where the GF1 sits (port, IRQ line, DMA channel), the mix-control
// input bits and what the last card reset set up. One instance, owned by the player.
#pragma once

#include <array>
#include <cstdint>

namespace player {

struct GusConfig {
  std::uint16_t GusPort = 0x220;  // base port P
  std::uint16_t GusIrq = 0;       // 0 = none: playback uses the PC timer
  // Card latch code per IRQ line: 2 -> 1, 3 -> 3, 5 -> 2, 7 -> 4, 11 -> 5, 12 -> 6, 15 -> 7.
  static constexpr std::array<std::uint8_t, 16> IrqLatchTable = {0, 0, 1, 3, 0, 2, 0, 4, 0, 0, 0, 5, 6, 0, 0, 7};
  std::uint16_t GusDma = 0;  // 0 = none: uploads go by port writes
  // Card latch code per DMA channel: 1 -> 1, 3 -> 2, 5 -> 3, 6 -> 4, 7 -> 5.
  static constexpr std::array<std::uint8_t, 8> DmaLatchTable = {0, 1, 0, 2, 0, 3, 4, 5};
  std::uint8_t LineInputOff = 1;  // mix-control bit 0
  std::uint8_t MicInputOn = 0;    // mix-control bit 2, kept already shifted
  std::uint8_t UseCardTimer = 0;  // set by StartPlayback
  std::uint8_t DmaPrimed = 0;     // the priming transfer has run since the last reset
  std::uint8_t ActiveVoices = 0;  // max(UsedChannels, 14), set by every card reset

  // Latch codes with the tables' bounds kept whatever was stored.
  std::uint8_t IrqLatch() const { return GusIrq < IrqLatchTable.size() ? IrqLatchTable[GusIrq] : 0; }
  std::uint8_t DmaLatch() const { return GusDma < DmaLatchTable.size() ? DmaLatchTable[GusDma] : 0; }
  // The mix-control input bits the stored settings ask for.
  std::uint8_t MixInputBits() const { return static_cast<std::uint8_t>((LineInputOff & 1) | MicInputOn); }
};

}  // namespace player
