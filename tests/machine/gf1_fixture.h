// A machine with the GF1 at 220h (DMA 1, IRQ 11), register helpers that read as one line
// per write, and a sink that keeps every frame the card sends.
#pragma once

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "machine/gf1.h"
#include "machine/machine.h"

namespace machine::testing {

constexpr std::uint16_t kBase = 0x220;

class CaptureSink : public SoundSink {
 public:
  void WriteFrames(const std::int32_t* interleaved, std::size_t frames, unsigned rateHz, Nanoseconds endTime) override {
    samples.insert(samples.end(), interleaved, interleaved + 2 * frames);
    rates.push_back(rateHz);
    lastEnd = endTime;
  }
  std::size_t Frames() const { return samples.size() / 2; }
  std::int32_t Left(std::size_t frame) const { return samples[2 * frame]; }
  std::int32_t Right(std::size_t frame) const { return samples[2 * frame + 1]; }
  std::int32_t LastLeft() const { return samples[samples.size() - 2]; }
  std::int32_t LastRight() const { return samples.back(); }

  std::vector<std::int32_t> samples;
  std::vector<unsigned> rates;
  Nanoseconds lastEnd = 0;
};

class Gf1Bench {
 public:
  explicit Gf1Bench(const char* ultrasnd = "220,1,1,11,11") {
    MachineOptions options;
    options.ultrasnd = ultrasnd;
    m = std::make_unique<Machine>(options);
    m->SetSoundSink(&sink);
  }

  Gf1& Card() { return *m->Card(); }

  void Reg8(std::uint8_t reg, std::uint8_t value) {
    m->OutByte(kBase + 0x103, reg);
    m->OutByte(kBase + 0x105, value);
  }
  void Reg16(std::uint8_t reg, std::uint16_t value) {
    m->OutByte(kBase + 0x103, reg);
    m->OutWord(kBase + 0x104, value);
  }
  std::uint8_t Read8(std::uint8_t reg) {
    m->OutByte(kBase + 0x103, reg);
    return m->InByte(kBase + 0x105);
  }
  void Voice(int v) { m->OutByte(kBase + 0x102, static_cast<std::uint8_t>(v)); }
  // A 20.9 address (integer address << 9 | fraction) into a register pair.
  void Address(std::uint8_t highReg, std::uint32_t address29) {
    Reg16(highReg, static_cast<std::uint16_t>((address29 >> 16) & 0x1FFF));
    Reg16(static_cast<std::uint8_t>(highReg + 1), static_cast<std::uint16_t>(address29));
  }

  // Reset, the voice count, latches (DMA 1 and IRQ 11 unless told), output and interrupts on.
  void Start(int voices = 14, std::uint8_t dmaLatch = 0x01, std::uint8_t irqLatch = 0x05) {
    Reg8(0x4C, 0x00);
    Reg8(0x4C, 0x01);
    Reg8(0x0E, static_cast<std::uint8_t>((voices - 1) | 0xC0));
    m->OutByte(kBase + 0x00, 0x03);  // next latch write: DMA
    m->OutByte(kBase + 0x0B, dmaLatch);
    m->OutByte(kBase + 0x00, 0x43);  // next latch write: IRQ
    m->OutByte(kBase + 0x0B, irqLatch);
    m->OutByte(kBase + 0x00, 0x09);  // line out on, latches on
    Reg8(0x4C, 0x07);
  }

  // Starts voice v on card memory [start, end) (integer addresses) at `current`, with the
  // given control bits, frequency control, volume word and pan.
  void Play(int v, std::uint32_t start29, std::uint32_t end29, std::uint32_t current29, std::uint8_t control,
            std::uint16_t frequency, std::uint16_t volume = 0xF000, std::uint8_t pan = 7) {
    Voice(v);
    Reg8(0x00, 0x03);
    Reg8(0x0D, 0x03);
    Address(0x02, start29);
    Address(0x04, end29);
    Address(0x0A, current29);
    Reg16(0x01, frequency);
    Reg16(0x09, volume);
    Reg8(0x0C, pan);
    Reg8(0x00, control);
  }

  // Lets virtual time run until `frames` more frames are due than were at the last register
  // access, and renders them.
  void RunFrames(std::uint64_t frames) {
    m->Time().AdvanceTo(Card().TimeOfFrameCount(Card().FramesDueBy(m->Now()) + frames));
    m->RenderSoundToNow();
  }
  // Hands everything rendered so far to the sink and forgets it.
  void Clear() {
    m->RenderSoundToNow();
    sink.samples.clear();
  }
  void RunFor(Nanoseconds duration) {
    m->Time().AdvanceTo(m->Now() + duration);
    m->RenderSoundToNow();
  }

  std::unique_ptr<Machine> m;
  CaptureSink sink;
};

}  // namespace machine::testing
