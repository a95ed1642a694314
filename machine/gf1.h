// The GF1 wavetable card: its ports at the base from ULTRASND, the global and voice
// registers, 1 MiB of card memory, timers 1 and 2, the IRQ and DMA latches, DMA from the
// address space, and the sound engine that plays 32 voices the way the registers say.
//
// The card renders lazily: before an access that changes what is heard (a voice register,
// the voice count, reset, line output, card memory) or reads what rendering moves on (a
// voice's registers, and the IRQ sources while a voice could raise one) it renders its output
// up to the current virtual time, so every write lands on the frame it would have hit on the
// real chip. Timer, DMA and other accesses that neither change nor read the sound leave the
// frames due to be rendered in one longer block later, with the same result. A voice's own
// registers concern only that voice: an access to them brings that voice alone up to now
// (the others follow at the next access that needs them all), so a player programming its
// voices one after another does not make every voice render a frame or two each time. A
// frame is one output sample of the chip (all active voices once), produced at
// 617,400 / active voices per second.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "machine/clock.h"
#include "machine/dma.h"
#include "machine/memory.h"
#include "machine/pic.h"
#include "machine/ports.h"
#include "machine/sound.h"

namespace machine {

// Where the card's sound engine sums a block's voices: one 32-bit accumulator per side. The
// sums leave the card as they are; the host clips them once, after its gain.
struct MixTarget {
  std::int32_t* left;
  std::int32_t* right;
  MixTarget At(std::size_t frame) const { return {left + frame, right + frame}; }
};

class Gf1 : public PortDevice, private DmaDevice {
 public:
  static constexpr int kVoiceCount = 32;
  static constexpr int kMinActiveVoices = 14;
  static constexpr std::uint32_t kMemoryBytes = 1u << 20;
  // The chip serves one voice every 1.619695497 us.
  static constexpr unsigned kVoiceRateHz = 617'400;

  // Port offsets from the base.
  static constexpr std::uint16_t kMixControl = 0x000;
  static constexpr std::uint16_t kIrqStatus = 0x006;
  static constexpr std::uint16_t kTimerCommand = 0x008;
  static constexpr std::uint16_t kTimerData = 0x009;
  static constexpr std::uint16_t kIrqDmaLatch = 0x00B;
  static constexpr std::uint16_t kRegisterControl = 0x00F;
  static constexpr std::uint16_t kVoiceSelect = 0x102;
  static constexpr std::uint16_t kRegisterSelect = 0x103;
  static constexpr std::uint16_t kDataLow = 0x104;
  static constexpr std::uint16_t kDataHigh = 0x105;
  static constexpr std::uint16_t kMemoryData = 0x107;

  // IRQ status (base+6) bits.
  static constexpr std::uint8_t kStatusTimer1 = 0x04;
  static constexpr std::uint8_t kStatusTimer2 = 0x08;
  static constexpr std::uint8_t kStatusWave = 0x20;
  static constexpr std::uint8_t kStatusRamp = 0x40;
  static constexpr std::uint8_t kStatusDmaTc = 0x80;

  // Maps base+0, 6, 8, 9, 0Bh, 0Fh and 102h..107h. A base of 0 maps nothing: the card's
  // offsets would land on the DMA controller's ports. The address space is read and written
  // by the 8237 on the card's behalf; the card keeps its own memory.
  Gf1(Clock& clock, PortBus& bus, Pic8259Pair& pic, Dma8237Pair& dma, Memory& memory, std::uint16_t basePort);
  ~Gf1() override;
  Gf1(const Gf1&) = delete;
  Gf1& operator=(const Gf1&) = delete;

  // Power-on state: silent (reset held, line output off, latches off), voices stopped,
  // 14 active voices, timers stopped, card memory cleared. The sound timeline runs on.
  void Reset();

  std::uint8_t InByte(std::uint16_t port) override;
  void OutByte(std::uint16_t port, std::uint8_t value) override;
  std::uint16_t InWord(std::uint16_t port) override;
  void OutWord(std::uint16_t port, std::uint16_t value) override;

  // --- Sound output ---
  // Where finished frames go; null discards them (the voices still play).
  void SetSoundSink(SoundSink* sink);
  // Renders every frame due by now and hands all finished frames to the sink.
  void RenderToNow();
  // A silent run: the voices move on exactly as when heard (addresses, loops, turns, ramps,
  // IRQs), but nothing is mixed and no frames go to the sink. Frames due before the switch
  // are rendered as they were asked for.
  void SetSilent(bool silent);
  bool Silent() const { return silent_; }
  unsigned OutputRate() const { return rateHz_; }
  int ActiveVoices() const { return activeVoices_; }
  // Frames rendered so far, every voice in them: those due by the last access that rendered
  // them all, which may be behind now (RenderToNow catches up).
  std::uint64_t FramesRendered() const { return framesBeforeEpoch_ + framesSinceEpoch_; }
  // The frames one voice has been rendered to (counted like FramesRendered): at least
  // FramesRendered, and up to the last access to its registers.
  std::uint64_t VoiceFramesRendered(int voice) const {
    return framesBeforeEpoch_ + std::max(framesSinceEpoch_, voiceFrames_[voice & 31]);
  }
  // The frames (counted like FramesRendered) due by virtual time `time`, at the current rate.
  std::uint64_t FramesDueBy(Nanoseconds time) const { return framesBeforeEpoch_ + FramesDue(time); }
  // The earliest virtual time by which `totalFrames` frames (counted like FramesRendered) are
  // due, at the current rate.
  Nanoseconds TimeOfFrameCount(std::uint64_t totalFrames) const;

  // --- Test and diagnostic accessors ---
  // A voice's registers as the chip holds them (addresses in the 20.9 form: integer address
  // = value >> 9). Renders to now first so running values are current.
  struct VoiceRegisters {
    std::uint8_t control = 0;      // 00h
    std::uint16_t frequency = 0;   // 01h
    std::uint32_t start = 0;       // 02h/03h
    std::uint32_t end = 0;         // 04h/05h
    std::uint8_t rampRate = 0;     // 06h
    std::uint8_t rampStart = 0;    // 07h
    std::uint8_t rampEnd = 0;      // 08h
    std::uint16_t volume = 0;      // 09h, the 12-bit volume in bits 15-4
    std::uint32_t current = 0;     // 0Ah/0Bh
    std::uint8_t pan = 0;          // 0Ch
    std::uint8_t rampControl = 0;  // 0Dh
  };
  VoiceRegisters Voice(int voice);
  std::uint8_t PeekMemory(std::uint32_t address) const { return dram_[address & (kMemoryBytes - 1)]; }
  std::span<std::uint8_t> CardMemory() { return {dram_.get(), kMemoryBytes}; }
  std::uint8_t IrqStatus() const { return irqStatus_; }
  // The IRQ line and DMA channel the latches select (0 = none).
  int IrqLine() const;
  int DmaChannel() const;
  std::uint64_t IrqsRaised() const { return irqsRaised_; }
  std::uint8_t ResetRegister() const { return reset_; }
  std::uint8_t MixControl() const { return mixControl_; }
  std::uint16_t BasePort() const { return base_; }
  // Gain of a 12-bit volume on a full-scale sample, 0..1 (the law of the mixer).
  static double VolumeGain(std::uint16_t volume12);

  // The mixing loops the sound engine runs: the plain scalar loops are the reference, and
  // the vector paths give the same samples. A card starts on the best path the host's
  // processor runs; asking for one it does not run gives the best below it.
  enum class MixPath { kScalar, kSse2, kAvx2 };
  static MixPath BestMixPath();
  void SetMixPath(MixPath path);
  MixPath GetMixPath() const { return mixPath_; }

 private:
  struct VoiceState {
    std::uint8_t control = 0x03;
    std::uint16_t frequency = 0;
    std::uint32_t start = 0;
    std::uint32_t end = 0;
    std::uint32_t current = 0;
    std::uint8_t rampRate = 0;
    std::uint8_t rampStart = 0;
    std::uint8_t rampEnd = 0;
    std::uint16_t volume = 0;  // 12 bits
    std::uint8_t pan = 7;
    std::uint8_t rampControl = 0x03;
    std::uint16_t rampClock = 0;  // frames since the last ramp step
    bool waveIrq = false;
    bool rampIrq = false;
  };
  struct Timer {
    std::uint8_t count = 0;
    bool running = false;
    bool expired = false;  // AdLib-style flag shown at base+8
    bool masked = false;
  };

  // Ports.
  std::uint8_t ReadStatusPolled();
  void WriteMixControl(std::uint8_t value);
  void WriteLatch(std::uint8_t value);
  void WriteTimerData(std::uint8_t value);
  std::uint8_t ReadAdlibStatus();

  // Registers.
  static bool IsWordRegister(std::uint8_t reg);
  // A write to this register can change what the voices play (voice registers, the voice
  // count, reset): the frames before it are rendered first.
  static bool ChangesTheSound(std::uint8_t reg);
  // A write to this register can let a voice raise an IRQ (the voice and ramp controls, the
  // voice count, reset).
  static bool CanArmVoiceIrqs(std::uint8_t reg);
  void WriteRegister(std::uint8_t reg, std::uint16_t value);
  std::uint16_t ReadRegister(std::uint8_t reg);
  void WriteVoiceRegister(VoiceState& v, std::uint8_t reg, std::uint16_t value);
  std::uint16_t ReadVoiceRegister(const VoiceState& v, std::uint8_t reg) const;
  void WriteGlobalRegister(std::uint8_t reg, std::uint16_t value);
  std::uint8_t ReadIrqSource();
  void WriteReset(std::uint8_t value);
  void ResetChip();
  void SetActiveVoices(int voices);
  std::uint32_t DramAddress() const { return dramAddress_ & (kMemoryBytes - 1); }

  // IRQs.
  void RaiseIrq();
  void UpdateVoiceIrqStatus();
  void VoiceIrq(VoiceState& v, bool wave);

  // Timers.
  void StartTimer(int index);
  void TimerExpired(int index);
  Nanoseconds TimerPeriod(int index) const;

  // DMA (card side).
  void WriteDmaControl(std::uint8_t value);
  std::uint8_t ReadDmaControl();
  void DmaReceive(std::span<const std::uint8_t> data) override;
  void DmaSend(std::span<std::uint8_t> data) override;
  void DmaTerminalCount() override;

  // Sound engine (gf1_voice.cpp).
  std::uint64_t FramesDue(Nanoseconds now) const;
  Nanoseconds FrameTime(std::uint64_t framesSinceEpoch) const;
  // The frames (since the epoch) due by now.
  std::uint64_t FramesDueNow();
  // Renders every voice to now and every frame due by now into the pending output (the sink
  // gets them later).
  void CatchUp();
  // Renders the selected voice alone to now (all of them while a voice IRQ could be raised,
  // so IRQs keep their order).
  void CatchUpSelectedVoice();
  // Opens the accumulator up to `frames` since the epoch (zero for the frames newly in it).
  void OpenAccumulator(std::uint64_t frames);
  // Mixes voice i from where it stands to `frames` since the epoch, into the accumulator.
  void MixVoiceTo(int i, std::uint64_t frames);
  // Hands the accumulator's frames, every voice in them, to the pending output.
  void EmitAccumulator();
  // Renders to now only while rendering could raise a voice IRQ, so that an access reading
  // or changing the IRQ state sees it as of its own time; otherwise rendering changes
  // nothing such an access can see.
  void CatchUpForVoiceIrqs() {
    if (voiceIrqsArmed_ && !IrqWatchCanWait()) CatchUp();
  }
  // While voice IRQs are armed, whether the catch-up due now can be left for later without
  // anything seeing the difference: no voice can raise an IRQ in the frames due, they would
  // not have been handed to the sink yet, and they fit the accumulator. The frames it leaves
  // are rendered before any others, in blocks of their own (RenderWatchedFrames).
  bool IrqWatchCanWait();
  void RenderWatchedFrames();
  // The frame count (since the epoch) from which rendering could raise a voice IRQ: the
  // nearest boundary of a wave with its IRQ enabled, the next frame for a ramp with its IRQ
  // enabled. `watching`, when given, says whether any active voice could raise one.
  std::uint64_t NextPossibleIrqFrame(bool* watching = nullptr) const;
  void MixVoice(VoiceState& v, MixTarget out, std::size_t frames);
  // A running wave for up to `frames` frames; returns how many it played (fewer when it
  // stopped at the end of a sample without loop; the frame that reached the end counts).
  template <bool kSixteenBit>
  std::size_t MixWave(VoiceState& v, MixTarget out, std::size_t frames);
  // A stopped wave whose volume still ramps: the sample where it stopped, held.
  template <bool kSixteenBit>
  void MixHeld(const VoiceState& v, MixTarget out, std::size_t frames);
  // A voice whose volume ramp steps every frame: its gains change each frame, so it is mixed
  // a frame at a time in one loop, to what spans of one frame give. Returns the frames it
  // mixed (it stops where the ramp does); `wave` and `ramp` say what still runs.
  template <bool kSixteenBit>
  std::size_t MixRampingFrames(VoiceState& v, MixTarget out, std::size_t frames, bool& wave, bool& ramp);
  // At a boundary: the IRQ, then the loop, the turn or the stop. Returns false when the
  // voice stopped there.
  bool TakeBoundary(VoiceState& v, std::int64_t& address, std::int64_t& velocity);
  void StepRamp(VoiceState& v);
  void FlushFrames();
  bool OutputAudible() const;
  static bool CouldRaiseIrqs(const VoiceState& v);
  void ScheduleIrqWatch();

  Clock& clock_;
  PortBus& bus_;
  Pic8259Pair& pic_;
  Dma8237Pair& dma_;
  std::uint16_t base_;

  // Card memory and, past its end, a few zero bytes that the vector mixing paths may read
  // (and never hear) beside a run at the top of memory.
  static constexpr std::uint32_t kMemoryPadding = 32;
  std::unique_ptr<std::uint8_t[]> dram_;
  MixPath mixPath_ = BestMixPath();
  std::array<VoiceState, kVoiceCount> voices_{};
  std::uint8_t voiceSelect_ = 0;
  std::uint8_t registerSelect_ = 0;
  std::uint8_t dataLow_ = 0;  // low byte written to base+104h, for a byte-wise word write
  std::uint8_t mixControl_ = 0x03;
  std::uint8_t registerControl_ = 0;
  std::uint8_t irqLatch_ = 0;
  std::uint8_t dmaLatch_ = 0;
  std::uint8_t adlibIndex_ = 0;
  std::uint8_t reset_ = 0;
  std::uint8_t irqStatus_ = 0;
  std::uint8_t timerControl_ = 0;     // 45h
  std::uint8_t samplingControl_ = 0;  // 49h
  std::uint8_t dmaControl_ = 0;       // 41h as written
  std::uint16_t dmaAddress_ = 0;      // 42h
  std::uint32_t dramAddress_ = 0;     // 43h/44h
  std::uint32_t dmaCardAddress_ = 0;  // where the running transfer writes next
  bool dmaTcPending_ = false;
  int activeVoices_ = kMinActiveVoices;
  std::array<Timer, 2> timers_{};
  Event timer1Event_;
  Event timer2Event_;
  Event irqWatchEvent_;
  std::uint64_t irqsRaised_ = 0;
  // Bit i: voice i has a wave or ramp IRQ pending (what 8Fh reports, lowest voice first).
  std::uint32_t voicesWithIrqs_ = 0;
  // Some active voice's wave or ramp runs with its IRQ enabled (checked at every write that
  // can change that, and while it holds at every write).
  bool voiceIrqsArmed_ = false;
  // While armed: no voice IRQ can come before this frame count (since the epoch).
  std::uint64_t nextIrqFrame_ = 0;
  // The frames (since the epoch) every voice would stand at had each catch-up for the IRQ
  // watch rendered; at or behind framesSinceEpoch_ once those frames are rendered.
  std::uint64_t watchedFrames_ = 0;

  // Sound timeline: frames since the last rate change (the epoch), at rateHz_.
  unsigned rateHz_ = kVoiceRateHz / kMinActiveVoices;
  Nanoseconds epoch_ = 0;
  std::uint64_t framesSinceEpoch_ = 0;
  std::uint64_t framesBeforeEpoch_ = 0;
  // Frames due by now as last reckoned, and the time at which one more is due: before it the
  // count stands. 0 when not known (after a rate change).
  std::uint64_t framesDue_ = 0;
  Nanoseconds nextFrameDue_ = 0;
  // How far (frames since the epoch) each voice has been mixed; never behind
  // framesSinceEpoch_ for an active voice.
  std::array<std::uint64_t, kVoiceCount> voiceFrames_{};
  SoundSink* sink_ = nullptr;
  // The accumulator: the frames from framesSinceEpoch_ on that some voice has been mixed
  // into (accumulatorFrames_ of them), left and right.
  std::vector<std::int32_t> mixLeft_;
  std::vector<std::int32_t> mixRight_;
  std::size_t accumulatorFrames_ = 0;
  std::vector<std::int32_t> output_;  // finished frames not yet handed to the sink
  bool rendering_ = false;
  bool silent_ = false;
};

}  // namespace machine
