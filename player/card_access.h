// The player's one way to the GF1, for loading and playback alike: its ports and registers,
// voice selection, register writes and reads, card memory through the address in 43h/44h,
// the settling delay and the split of a card address over a register pair. With no card
// configured every access is dropped.
#pragma once

#include <cstdint>

#include "machine/machine.h"

namespace player {

// A card is configured at a base port of 200h or above (0 when ULTRASND is absent); below
// that the card's port offsets would land on the PC's own devices, the DMA controller at
// port 0 first.
constexpr bool CardConfigured(std::uint16_t basePort) { return basePort >= 0x200; }

// GF1 port offsets from the base, registers and register bits.
namespace gf1 {
constexpr std::uint16_t kMixControl = 0x000;
constexpr std::uint16_t kIrqStatus = 0x006;
constexpr std::uint16_t kTimerCommand = 0x008;
constexpr std::uint16_t kTimerData = 0x009;
constexpr std::uint16_t kIrqDmaControl = 0x00B;  // the latch selected by mix control bit 6
constexpr std::uint16_t kRegisterControl = 0x00F;
constexpr std::uint16_t kVoiceSelect = 0x102;
constexpr std::uint16_t kRegisterSelect = 0x103;
constexpr std::uint16_t kDataLow = 0x104;
constexpr std::uint16_t kDataHigh = 0x105;
constexpr std::uint16_t kCardMemory = 0x107;

constexpr std::uint8_t kStatusTimer1 = 0x04;

// Voice registers.
constexpr std::uint8_t kVoiceControl = 0x00;
constexpr std::uint8_t kFrequencyControl = 0x01;
constexpr std::uint8_t kLoopStartHigh = 0x02;
constexpr std::uint8_t kEndHigh = 0x04;
constexpr std::uint8_t kRampRate = 0x06;
constexpr std::uint8_t kRampStart = 0x07;
constexpr std::uint8_t kRampEnd = 0x08;
constexpr std::uint8_t kCurrentVolume = 0x09;
constexpr std::uint8_t kCurrentAddressHigh = 0x0A;
constexpr std::uint8_t kPan = 0x0C;
constexpr std::uint8_t kRampControl = 0x0D;
// Global registers.
constexpr std::uint8_t kActiveVoices = 0x0E;
constexpr std::uint8_t kDmaControl = 0x41;
constexpr std::uint8_t kDmaStartAddress = 0x42;
constexpr std::uint8_t kMemoryAddressLow = 0x43;
constexpr std::uint8_t kMemoryAddressHigh = 0x44;
constexpr std::uint8_t kTimerControl = 0x45;
constexpr std::uint8_t kTimer1Count = 0x46;
constexpr std::uint8_t kSamplingControl = 0x49;
constexpr std::uint8_t kReset = 0x4C;
constexpr std::uint8_t kIrqSource = 0x8F;

constexpr std::uint8_t kVoiceStopped = 0x03;  // stopped + stop, for 00h and 0Dh alike
constexpr std::uint8_t kRampDown = 0x40;
constexpr std::uint8_t kRampUp = 0x00;
constexpr std::uint8_t kTimer1InterruptOn = 0x04;

// Voice control (00h) for a sample starting to play: 08h loops, 10h (with 08h) loops both
// ways, 04h 16-bit data. A sample's loop type is 0 none, 1 forward, 2 ping-pong; an XM file
// may hold 3, which plays as ping-pong (its ping-pong bit is set). Shifted into place as it
// stands, a 3 would come out as 20h: no loop at all and the voice's IRQ enabled.
constexpr std::uint8_t VoiceStartMode(std::uint8_t loopType, bool sixteenBit) {
  const std::uint8_t loop = (loopType & 2) ? 0x18 : (loopType & 1) ? 0x08 : 0x00;
  return static_cast<std::uint8_t>(loop | (sixteenBit ? 0x04 : 0x00));
}

// DMA control (41h) bits.
constexpr std::uint8_t kDmaEnable = 0x01;
constexpr std::uint8_t kDma16BitChannel = 0x04;
constexpr std::uint8_t kDmaTcIrq = 0x20;
constexpr std::uint8_t kDma16BitData = 0x40;
constexpr std::uint8_t kDmaInvertMsb = 0x80;
}  // namespace gf1

class CardAccess {
 public:
  CardAccess(machine::Machine& m, std::uint16_t basePort) : m_(m), base_(basePort) {}

  bool Present() const { return CardConfigured(base_); }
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

  // Card memory, one byte at a time through port P+107h at the 20-bit address in 43h/44h.
  void SetMemoryAddress(std::uint32_t address) {
    Write16(gf1::kMemoryAddressLow, static_cast<std::uint16_t>(address));
    Write8(gf1::kMemoryAddressHigh, static_cast<std::uint8_t>((address >> 16) & 0x0F));
  }
  std::uint8_t PeekMemory(std::uint32_t address) {
    SetMemoryAddress(address);
    return In(gf1::kCardMemory);
  }
  void PokeMemory(std::uint32_t address, std::uint8_t value) {
    SetMemoryAddress(address);
    Out(gf1::kCardMemory, value);
  }

 private:
  machine::Machine& m_;
  std::uint16_t base_;
};

}  // namespace player
