// Playback's access to the GF1: voice selection, register writes and reads, the settling
// delay and the split of a card address over a register pair. With no card configured (a base
// port below 200h, 0 when ULTRASND is absent) every access is dropped: the card's offsets
// would otherwise land on the PC's own devices, the DMA controller at port 0 first.
#pragma once

#include <cstdint>

#include "machine/machine.h"

namespace player {

// GF1 port offsets and registers that playback uses.
namespace gf1 {
constexpr std::uint16_t kMixControl = 0x000;
constexpr std::uint16_t kIrqStatus = 0x006;
constexpr std::uint16_t kTimerCommand = 0x008;
constexpr std::uint16_t kTimerData = 0x009;
constexpr std::uint16_t kIrqDmaControl = 0x00B;
constexpr std::uint16_t kVoiceSelect = 0x102;
constexpr std::uint16_t kRegisterSelect = 0x103;
constexpr std::uint16_t kDataLow = 0x104;
constexpr std::uint16_t kDataHigh = 0x105;

constexpr std::uint8_t kStatusTimer1 = 0x04;

constexpr std::uint8_t kVoiceControl = 0x00;
constexpr std::uint8_t kFrequencyControl = 0x01;
constexpr std::uint8_t kLoopStartHigh = 0x02;
constexpr std::uint8_t kEndHigh = 0x04;
constexpr std::uint8_t kRampStart = 0x07;
constexpr std::uint8_t kRampEnd = 0x08;
constexpr std::uint8_t kCurrentVolume = 0x09;
constexpr std::uint8_t kCurrentAddressHigh = 0x0A;
constexpr std::uint8_t kPan = 0x0C;
constexpr std::uint8_t kRampControl = 0x0D;
constexpr std::uint8_t kTimerControl = 0x45;
constexpr std::uint8_t kTimer1Count = 0x46;
constexpr std::uint8_t kIrqSource = 0x8F;

constexpr std::uint8_t kVoiceStopped = 0x03;  // stopped + stop, for 00h and 0Dh alike
constexpr std::uint8_t kRampDown = 0x40;
constexpr std::uint8_t kRampUp = 0x00;
constexpr std::uint8_t kTimer1InterruptOn = 0x04;
}  // namespace gf1

class CardAccess {
 public:
  CardAccess(machine::Machine& m, std::uint16_t basePort) : m_(m), base_(basePort) {}

  bool Present() const { return base_ >= 0x200; }
  std::uint16_t Base() const { return base_; }

  void Out(std::uint16_t offset, std::uint8_t value) {
    if (Present()) m_.OutByte(static_cast<std::uint16_t>(base_ + offset), value);
  }
  std::uint8_t In(std::uint16_t offset) {
    return Present() ? m_.InByte(static_cast<std::uint16_t>(base_ + offset)) : 0;
  }
  void SelectVoice(unsigned voice) { Out(gf1::kVoiceSelect, static_cast<std::uint8_t>(voice)); }
  void Write8(std::uint8_t reg, std::uint8_t value) {
    Out(gf1::kRegisterSelect, reg);
    Out(gf1::kDataHigh, value);
  }
  void Write16(std::uint8_t reg, std::uint16_t value) {
    if (!Present()) return;
    Out(gf1::kRegisterSelect, reg);
    m_.OutWord(static_cast<std::uint16_t>(base_ + gf1::kDataLow), value);
  }
  std::uint8_t Read8(std::uint8_t reg) {
    Out(gf1::kRegisterSelect, reg);
    return In(gf1::kDataHigh);
  }
  // A card address into a register pair: high part (a >> 7) AND 1FFFh, low part
  // (a AND 7Fh) << 9 (the fraction bits zero).
  void WriteAddress(std::uint8_t highRegister, std::uint32_t address) {
    Write16(highRegister, static_cast<std::uint16_t>((address >> 7) & 0x1FFF));
    Write16(static_cast<std::uint8_t>(highRegister + 1), static_cast<std::uint16_t>((address & 0x7F) << 9));
  }
  // The card needs a moment after a voice control write: six reads of the mix-control port.
  void SettlingDelay() {
    for (int i = 0; i < 6; ++i) In(gf1::kMixControl);
  }
  void StopVoice(unsigned voice) {
    SelectVoice(voice);
    Write8(gf1::kVoiceControl, gf1::kVoiceStopped);
    Write8(gf1::kRampControl, gf1::kVoiceStopped);
  }

 private:
  machine::Machine& m_;
  std::uint16_t base_;
};

}  // namespace player
