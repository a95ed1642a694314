// The GF1 card's ports and registers: register select and data, the latches, reset, the
// timers and IRQ sources, card memory access and the card's side of DMA. The sound engine
// is in gf1_voice.cpp.
#include "machine/gf1.h"

#include <algorithm>
#include <bit>

namespace machine {

namespace {

// Latch codes (bits 0-2 of the IRQ and DMA latches) to IRQ lines and DMA channels.
constexpr std::array<int, 8> kIrqOfLatchCode = {0, 2, 5, 3, 7, 11, 12, 15};
constexpr std::array<int, 8> kDmaOfLatchCode = {0, 1, 3, 5, 6, 7, 0, 0};

// Mix control (base+0) bits.
constexpr std::uint8_t kMixLineOutOff = 0x02;
constexpr std::uint8_t kMixLatchesOn = 0x08;
constexpr std::uint8_t kMixSelectIrqLatch = 0x40;

// Reset register (4Ch) bits.
constexpr std::uint8_t kResetRun = 0x01;
constexpr std::uint8_t kResetDac = 0x02;
constexpr std::uint8_t kResetIrqs = 0x04;

// DMA control (41h) bits.
constexpr std::uint8_t kDmaEnable = 0x01;
constexpr std::uint8_t kDmaWideChannel = 0x04;
constexpr std::uint8_t kDmaTcIrq = 0x20;
constexpr std::uint8_t kDmaSixteenBitData = 0x40;
constexpr std::uint8_t kDmaInvertMsb = 0x80;

// Timer control (45h): the IRQ enable of each timer.
constexpr std::array<std::uint8_t, 2> kTimerIrqEnable = {0x04, 0x08};
constexpr std::array<std::uint8_t, 2> kTimerStatusBit = {Gf1::kStatusTimer1, Gf1::kStatusTimer2};
// One count of timer 1 and of timer 2.
constexpr std::array<Nanoseconds, 2> kTimerTick = {80 * kMicrosecond, 320 * kMicrosecond};

constexpr std::uint8_t kVoiceStopped = 0x01;
constexpr std::uint8_t kVoiceStop = 0x02;
constexpr std::uint8_t kIrqPending = 0x80;

}  // namespace

Gf1::Gf1(Clock& clock, PortBus& bus, Pic8259Pair& pic, Dma8237Pair& dma, Memory& /*memory*/, std::uint16_t basePort)
    : clock_(clock),
      bus_(bus),
      pic_(pic),
      dma_(dma),
      base_(basePort),
      dram_(std::make_unique<std::uint8_t[]>(kMemoryBytes + kMemoryPadding)),
      timer1Event_(clock, "gf1 timer 1", [this] { TimerExpired(0); }),
      timer2Event_(clock, "gf1 timer 2", [this] { TimerExpired(1); }),
      irqWatchEvent_(clock, "gf1 voice irq watch", [this] {
        CatchUpForVoiceIrqs();
        ScheduleIrqWatch();
      }) {
  epoch_ = clock_.Now();
  Reset();
  if (base_ == 0) return;
  for (std::uint16_t offset : {kMixControl, kIrqStatus, kTimerCommand, kTimerData, kIrqDmaLatch, kRegisterControl}) {
    const auto port = static_cast<std::uint16_t>(base_ + offset);
    bus_.Map(port, port, this);
  }
  bus_.Map(static_cast<std::uint16_t>(base_ + kVoiceSelect), static_cast<std::uint16_t>(base_ + kMemoryData), this);
}

Gf1::~Gf1() {
  if (const int channel = DmaChannel()) dma_.Connect(channel, nullptr);
  if (base_ == 0) return;
  for (std::uint16_t offset : {kMixControl, kIrqStatus, kTimerCommand, kTimerData, kIrqDmaLatch, kRegisterControl}) {
    const auto port = static_cast<std::uint16_t>(base_ + offset);
    if (bus_.DeviceAt(port) == this) bus_.Unmap(port, port);
  }
  for (std::uint32_t port = base_ + kVoiceSelect; port <= std::uint32_t{base_} + kMemoryData; ++port) {
    if (bus_.DeviceAt(static_cast<std::uint16_t>(port)) == this) {
      bus_.Unmap(static_cast<std::uint16_t>(port), static_cast<std::uint16_t>(port));
    }
  }
}

void Gf1::Reset() {
  CatchUp();
  if (const int channel = DmaChannel()) {
    dma_.SetRequest(channel, false);
    dma_.Connect(channel, nullptr);
  }
  std::fill_n(dram_.get(), kMemoryBytes, std::uint8_t{0});
  voiceSelect_ = 0;
  registerSelect_ = 0;
  dataLow_ = 0;
  mixControl_ = 0x03;  // line input and line output off, latches off
  registerControl_ = 0;
  irqLatch_ = 0;
  dmaLatch_ = 0;
  adlibIndex_ = 0;
  dramAddress_ = 0;
  ResetChip();
  reset_ = 0;
}

// What writing 0 to the reset register does: every voice stopped and silent, 14 voices,
// timers, DMA and the IRQ sources cleared.
void Gf1::ResetChip() {
  for (VoiceState& v : voices_) v = VoiceState{};
  voicesWithIrqs_ = 0;
  timers_ = {};
  timer1Event_.Cancel();
  timer2Event_.Cancel();
  irqWatchEvent_.Cancel();
  voiceIrqsArmed_ = false;
  if (const int channel = DmaChannel(); channel && (dmaControl_ & kDmaEnable)) dma_.SetRequest(channel, false);
  timerControl_ = 0;
  samplingControl_ = 0;
  dmaControl_ = 0;
  dmaAddress_ = 0;
  dmaTcPending_ = false;
  irqStatus_ = 0;
  SetActiveVoices(kMinActiveVoices);
}

int Gf1::IrqLine() const { return kIrqOfLatchCode[irqLatch_ & 7]; }
int Gf1::DmaChannel() const { return kDmaOfLatchCode[dmaLatch_ & 7]; }

// --- Ports ---

std::uint8_t Gf1::InByte(std::uint16_t port) {
  switch (static_cast<std::uint16_t>(port - base_)) {
    case kMixControl:
      // The mix control latch reads back as last written, so a program can save and restore it.
      return mixControl_;
    case kIrqStatus:
      return ReadStatusPolled();
    case kTimerCommand:
      return ReadAdlibStatus();
    case kVoiceSelect:
      return voiceSelect_;
    case kRegisterSelect:
      return registerSelect_;
    case kDataLow:
      return static_cast<std::uint8_t>(ReadRegister(registerSelect_));
    case kDataHigh: {
      const std::uint16_t value = ReadRegister(registerSelect_);
      return static_cast<std::uint8_t>(IsWordRegister(registerSelect_) ? value >> 8 : value);
    }
    case kMemoryData:
      CatchUpForVoiceIrqs();  // rendering never writes card memory
      return dram_[DramAddress()];
    default:
      return 0xFF;
  }
}

std::uint16_t Gf1::InWord(std::uint16_t port) {
  if (static_cast<std::uint16_t>(port - base_) == kDataLow) return ReadRegister(registerSelect_);
  return PortDevice::InWord(port);
}

void Gf1::OutByte(std::uint16_t port, std::uint8_t value) {
  switch (static_cast<std::uint16_t>(port - base_)) {
    case kMixControl:
      WriteMixControl(value);
      return;
    case kTimerCommand:
      adlibIndex_ = value;
      return;
    case kTimerData:
      WriteTimerData(value);
      return;
    case kIrqDmaLatch:
      WriteLatch(value);
      return;
    case kRegisterControl:
      registerControl_ = value;
      return;
    case kVoiceSelect:
      voiceSelect_ = value;
      return;
    case kRegisterSelect:
      registerSelect_ = value;
      return;
    case kDataLow:
      dataLow_ = value;
      return;
    case kDataHigh:
      // An 8-bit register takes the byte; a 16-bit one takes it as its high byte, with the
      // low byte written to base+104h before.
      WriteRegister(registerSelect_,
                    IsWordRegister(registerSelect_) ? static_cast<std::uint16_t>(dataLow_ | (value << 8)) : value);
      return;
    case kMemoryData:
      CatchUp();
      dram_[DramAddress()] = value;
      return;
    default:
      return;
  }
}

void Gf1::OutWord(std::uint16_t port, std::uint16_t value) {
  if (static_cast<std::uint16_t>(port - base_) == kDataLow) {
    dataLow_ = static_cast<std::uint8_t>(value);
    WriteRegister(registerSelect_, value);
    return;
  }
  PortDevice::OutWord(port, value);
}

std::uint8_t Gf1::ReadStatusPolled() {
  // A program waiting on the status in a tight loop: let the clock run to the next timer
  // expiry, where the status can next change, instead of stepping one read at a time.
  if (bus_.ConsecutiveReads() > 1 && irqStatus_ == 0) {
    Nanoseconds next = Clock::kNever;
    for (const Event* e : {&timer1Event_, &timer2Event_}) {
      if (e->Pending()) next = std::min(next, e->When());
    }
    if (next != Clock::kNever) clock_.AdvanceTo(next);
  }
  CatchUpForVoiceIrqs();
  return irqStatus_;
}

void Gf1::WriteMixControl(std::uint8_t value) {
  CatchUp();  // line output on/off lands on its frame
  mixControl_ = value;
}

void Gf1::WriteLatch(std::uint8_t value) {
  if (registerControl_ != 0) {
    // Base+0Bh addresses the board's other registers then; register 5 clears the pending
    // interrupt sources, the rest are not modelled.
    if (registerControl_ == 5) {
      irqStatus_ = 0;
      dmaTcPending_ = false;
      for (VoiceState& v : voices_) {
        v.waveIrq = v.rampIrq = false;
        v.control &= static_cast<std::uint8_t>(~kIrqPending);
        v.rampControl &= static_cast<std::uint8_t>(~kIrqPending);
      }
      voicesWithIrqs_ = 0;
    }
    return;
  }
  if (mixControl_ & kMixSelectIrqLatch) {
    irqLatch_ = value;
    return;
  }
  const int before = DmaChannel();
  dmaLatch_ = value;
  const int after = DmaChannel();
  if (before == after) return;
  if (before) {
    dma_.SetRequest(before, false);
    dma_.Connect(before, nullptr);
  }
  if (after) dma_.Connect(after, this);
}

// --- Registers ---

bool Gf1::IsWordRegister(std::uint8_t reg) {
  // clang-format off
  switch (reg & 0x7F) {
    case 0x01: case 0x02: case 0x03: case 0x04: case 0x05:
    case 0x09: case 0x0A: case 0x0B:
      return reg < 0x40 || reg >= 0x80;
    case 0x42: case 0x43:
      return reg < 0x80;
    default:
      return false;
  }
  // clang-format on
}

bool Gf1::ChangesTheSound(std::uint8_t reg) { return reg <= 0x0E || reg == 0x4C; }

bool Gf1::CanArmVoiceIrqs(std::uint8_t reg) { return reg == 0x00 || reg == 0x0D || reg == 0x0E || reg == 0x4C; }

void Gf1::WriteRegister(std::uint8_t reg, std::uint16_t value) {
  // The frames before a write that changes the sound are rendered with the old state (a
  // voice's own register: that voice's frames); the timer, DMA and memory-address registers
  // change nothing the voices play.
  if (reg <= 0x0D) {
    CatchUpSelectedVoice();
  } else if (ChangesTheSound(reg)) {
    CatchUp();
  } else {
    CatchUpForVoiceIrqs();
  }
  if (reg <= 0x0D) {
    WriteVoiceRegister(voices_[voiceSelect_ & 31], reg, value);
  } else if (reg == 0x0E) {
    SetActiveVoices(std::max((value & 31) + 1, kMinActiveVoices));
  } else if (reg >= 0x40 && reg < 0x80) {
    WriteGlobalRegister(reg, value);
  }
  // While no voice is armed, a voice's own control registers can arm only that voice.
  const int selected = voiceSelect_ & 31;
  const bool selectedOnly = reg == 0x00 || reg == 0x0D;
  if (voiceIrqsArmed_ ||
      (CanArmVoiceIrqs(reg) && (!selectedOnly || (selected < activeVoices_ && CouldRaiseIrqs(voices_[selected]))))) {
    ScheduleIrqWatch();
  }
}

std::uint16_t Gf1::ReadRegister(std::uint8_t reg) {
  // Voice registers read back at 80h..8Dh; the write numbers read the same.
  const std::uint8_t voiceReg = reg >= 0x80 ? static_cast<std::uint8_t>(reg - 0x80) : reg;
  if (voiceReg <= 0x0D) {
    CatchUpSelectedVoice();  // the running address, volume and stop bits as of now
    return ReadVoiceRegister(voices_[voiceSelect_ & 31], voiceReg);
  }
  CatchUpForVoiceIrqs();
  switch (reg) {
    case 0x0E:
    case 0x8E:
      return static_cast<std::uint16_t>(0xC0 | (activeVoices_ - 1));
    case 0x8F:
    case 0x0F:
      return ReadIrqSource();
    case 0x41:
      return ReadDmaControl();
    case 0x42:
      return dmaAddress_;
    case 0x43:
      return static_cast<std::uint16_t>(dramAddress_);
    case 0x44:
      return static_cast<std::uint16_t>((dramAddress_ >> 16) & 0x0F);
    case 0x45:
      return timerControl_;
    case 0x46:
      return timers_[0].count;
    case 0x47:
      return timers_[1].count;
    case 0x49:
      return samplingControl_;
    case 0x4C:
      return reset_;
    default:
      return 0xFF;
  }
}

void Gf1::WriteVoiceRegister(VoiceState& v, std::uint8_t reg, std::uint16_t value) {
  constexpr std::uint32_t kHighMask = 0x1FFFu << 16;
  switch (reg) {
    case 0x00: {
      // Bit 7 (IRQ pending) belongs to the chip; a stop request stops the voice at once.
      std::uint8_t control = static_cast<std::uint8_t>((value & 0x7F) | (v.control & kIrqPending));
      if (control & kVoiceStop) control |= kVoiceStopped;
      v.control = control;
      return;
    }
    // clang-format off
    case 0x01: v.frequency = value; return;
    case 0x02: v.start = (v.start & 0xFFFF) | ((std::uint32_t{value} << 16) & kHighMask); return;
    case 0x03: v.start = (v.start & kHighMask) | value; return;
    case 0x04: v.end = (v.end & 0xFFFF) | ((std::uint32_t{value} << 16) & kHighMask); return;
    case 0x05: v.end = (v.end & kHighMask) | value; return;
    case 0x06: v.rampRate = static_cast<std::uint8_t>(value); return;
    case 0x07: v.rampStart = static_cast<std::uint8_t>(value); return;
    case 0x08: v.rampEnd = static_cast<std::uint8_t>(value); return;
    case 0x09: v.volume = static_cast<std::uint16_t>(value >> 4); return;
    case 0x0A: v.current = (v.current & 0xFFFF) | ((std::uint32_t{value} << 16) & kHighMask); return;
    case 0x0B: v.current = (v.current & kHighMask) | value; return;
    case 0x0C: v.pan = static_cast<std::uint8_t>(value & 0x0F); return;
    // clang-format on
    case 0x0D: {
      std::uint8_t control = static_cast<std::uint8_t>((value & 0x7F) | (v.rampControl & kIrqPending));
      if (control & kVoiceStop) control |= kVoiceStopped;
      v.rampControl = control;
      v.rampClock = 0;  // a ramp starts counting its rate from the write
      return;
    }
    default:
      return;
  }
}

std::uint16_t Gf1::ReadVoiceRegister(const VoiceState& v, std::uint8_t reg) const {
  // clang-format off
  switch (reg) {
    case 0x00: return v.control;
    case 0x01: return v.frequency;
    case 0x02: return static_cast<std::uint16_t>(v.start >> 16);
    case 0x03: return static_cast<std::uint16_t>(v.start);
    case 0x04: return static_cast<std::uint16_t>(v.end >> 16);
    case 0x05: return static_cast<std::uint16_t>(v.end);
    case 0x06: return v.rampRate;
    case 0x07: return v.rampStart;
    case 0x08: return v.rampEnd;
    case 0x09: return static_cast<std::uint16_t>(v.volume << 4);
    case 0x0A: return static_cast<std::uint16_t>(v.current >> 16);
    case 0x0B: return static_cast<std::uint16_t>(v.current);
    case 0x0C: return v.pan;
    case 0x0D: return v.rampControl;
    default: return 0xFF;
  }
  // clang-format on
}

void Gf1::WriteGlobalRegister(std::uint8_t reg, std::uint16_t value) {
  const auto byte = static_cast<std::uint8_t>(value);
  switch (reg) {
    case 0x41:
      WriteDmaControl(byte);
      return;
    case 0x42:
      dmaAddress_ = value;
      return;
    case 0x43:
      dramAddress_ = (dramAddress_ & 0xF0000) | value;
      return;
    case 0x44:
      dramAddress_ = (dramAddress_ & 0x0FFFF) | ((std::uint32_t{byte} & 0x0F) << 16);
      return;
    case 0x45:
      // Clearing a timer's enable also clears its pending IRQ: that is the acknowledge.
      for (int t = 0; t < 2; ++t) {
        if (!(byte & kTimerIrqEnable[t])) irqStatus_ &= static_cast<std::uint8_t>(~kTimerStatusBit[t]);
      }
      timerControl_ = byte;
      return;
    case 0x46:
      timers_[0].count = byte;
      return;
    case 0x47:
      timers_[1].count = byte;
      return;
    case 0x49:
      samplingControl_ = byte;
      return;
    case 0x4C:
      WriteReset(byte);
      return;
    default:
      return;
  }
}

void Gf1::WriteReset(std::uint8_t value) {
  if (!(value & kResetRun)) ResetChip();
  reset_ = value & 0x07;
}

void Gf1::SetActiveVoices(int voices) {
  voices = std::clamp(voices, kMinActiveVoices, kVoiceCount);
  const unsigned rate = kVoiceRateHz / static_cast<unsigned>(voices);
  activeVoices_ = voices;
  if (rate != rateHz_) {
    // The new rate starts where the last frame at the old one ended.
    FlushFrames();
    epoch_ = FrameTime(framesSinceEpoch_);
    framesBeforeEpoch_ += framesSinceEpoch_;
    framesSinceEpoch_ = 0;
    watchedFrames_ = 0;  // every frame was rendered before the change
    rateHz_ = rate;
    nextFrameDue_ = 0;
  }
  // Every voice was rendered to now before the change; one that joins starts from here.
  voiceFrames_.fill(framesSinceEpoch_);
}

std::uint8_t Gf1::ReadIrqSource() {
  if (voicesWithIrqs_ == 0) return 0xFF;
  // The lowest voice with a pending IRQ answers.
  const int i = std::countr_zero(voicesWithIrqs_);
  VoiceState& v = voices_[i];
  // Bits 7 and 6 read 0 for a pending wave and ramp IRQ.
  const auto value = static_cast<std::uint8_t>(0x20 | i | (v.waveIrq ? 0 : 0x80) | (v.rampIrq ? 0 : 0x40));
  v.waveIrq = v.rampIrq = false;
  v.control &= static_cast<std::uint8_t>(~kIrqPending);
  v.rampControl &= static_cast<std::uint8_t>(~kIrqPending);
  voicesWithIrqs_ &= ~(1u << i);
  UpdateVoiceIrqStatus();
  return value;
}

// --- IRQs ---

void Gf1::RaiseIrq() {
  // The card drives its line only through enabled latches.
  const int line = IrqLine();
  if (!(mixControl_ & kMixLatchesOn) || line == 0) return;
  pic_.RaiseIrq(line);
  ++irqsRaised_;
}

void Gf1::UpdateVoiceIrqStatus() {
  bool wave = false;
  bool ramp = false;
  for (const VoiceState& v : voices_) {
    wave |= v.waveIrq;
    ramp |= v.rampIrq;
  }
  irqStatus_ = static_cast<std::uint8_t>((irqStatus_ & ~(kStatusWave | kStatusRamp)) | (wave ? kStatusWave : 0) |
                                         (ramp ? kStatusRamp : 0));
}

void Gf1::VoiceIrq(VoiceState& v, bool wave) {
  voicesWithIrqs_ |= 1u << (&v - voices_.data());
  if (wave) {
    v.waveIrq = true;
    v.control |= kIrqPending;
  } else {
    v.rampIrq = true;
    v.rampControl |= kIrqPending;
  }
  UpdateVoiceIrqStatus();
  if (reset_ & kResetIrqs) RaiseIrq();
}

// --- Timers ---

Nanoseconds Gf1::TimerPeriod(int index) const { return (256 - Nanoseconds{timers_[index].count}) * kTimerTick[index]; }

void Gf1::WriteTimerData(std::uint8_t value) {
  if (adlibIndex_ != 0x04) return;  // the AdLib count registers: the GF1 uses 46h/47h
  if (value & 0x80) {
    // Clears the expired flags; the other bits are not acted on in the same write.
    for (Timer& t : timers_) t.expired = false;
    return;
  }
  timers_[0].masked = value & 0x40;
  timers_[1].masked = value & 0x20;
  for (int t = 0; t < 2; ++t) {
    Event& event = t == 0 ? timer1Event_ : timer2Event_;
    const bool start = value & (1u << t);
    if (start && !timers_[t].running) {
      timers_[t].running = true;
      event.ScheduleAt(clock_.Now() + TimerPeriod(t));
    } else if (!start) {
      timers_[t].running = false;
      event.Cancel();
    }
  }
}

std::uint8_t Gf1::ReadAdlibStatus() {
  const bool t1 = timers_[0].expired;
  const bool t2 = timers_[1].expired;
  return static_cast<std::uint8_t>((t1 || t2 ? 0x80 : 0) | (t1 ? 0x40 : 0) | (t2 ? 0x20 : 0));
}

void Gf1::TimerExpired(int index) {
  Timer& timer = timers_[index];
  Event& event = index == 0 ? timer1Event_ : timer2Event_;
  // Overflow reloads the count: the next expiry follows the last by one period, no drift.
  event.ScheduleAt(event.When() + TimerPeriod(index));
  if (timer.masked) return;
  timer.expired = true;
  if (timerControl_ & kTimerIrqEnable[index]) {
    irqStatus_ |= kTimerStatusBit[index];
    RaiseIrq();
  }
}

// --- DMA, the card's side ---

void Gf1::WriteDmaControl(std::uint8_t value) {
  const bool wasRunning = dmaControl_ & kDmaEnable;
  dmaControl_ = value;
  const int channel = DmaChannel();
  if (channel == 0) return;
  if (value & kDmaEnable) {
    if (!wasRunning) {
      // Register 42h holds card address bits 19-4; through a 16-bit channel the address is
      // in words within the bank, as the 16-bit voice addresses are.
      const std::uint32_t r = dmaAddress_;
      dmaCardAddress_ = (value & kDmaWideChannel) ? ((r & 0xC000) | ((r & 0x1FFF) << 1)) << 4 : r << 4;
    }
    dma_.SetRequest(channel, true);
  } else {
    dma_.SetRequest(channel, false);
  }
}

std::uint8_t Gf1::ReadDmaControl() {
  // Bit 6 reads as the terminal-count IRQ pending; reading acknowledges it.
  const auto value =
      static_cast<std::uint8_t>((dmaControl_ & ~kDmaSixteenBitData) | (dmaTcPending_ ? kDmaSixteenBitData : 0));
  dmaTcPending_ = false;
  irqStatus_ &= static_cast<std::uint8_t>(~kStatusDmaTc);
  return value;
}

void Gf1::DmaReceive(std::span<const std::uint8_t> data) {
  CatchUp();
  const bool invert = dmaControl_ & kDmaInvertMsb;
  const bool wideData = dmaControl_ & kDmaSixteenBitData;
  for (std::size_t i = 0; i < data.size(); ++i) {
    std::uint8_t byte = data[i];
    // Unsigned samples become signed: the sign bit is bit 7 of every byte, or of every high
    // (odd) byte of 16-bit little-endian data.
    if (invert && (!wideData || (i & 1))) byte ^= 0x80;
    dram_[(dmaCardAddress_ + i) & (kMemoryBytes - 1)] = byte;
  }
  dmaCardAddress_ = (dmaCardAddress_ + static_cast<std::uint32_t>(data.size())) & (kMemoryBytes - 1);
}

void Gf1::DmaSend(std::span<std::uint8_t> data) {
  CatchUp();
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = dram_[(dmaCardAddress_ + i) & (kMemoryBytes - 1)];
  dmaCardAddress_ = (dmaCardAddress_ + static_cast<std::uint32_t>(data.size())) & (kMemoryBytes - 1);
}

void Gf1::DmaTerminalCount() {
  dmaControl_ &= static_cast<std::uint8_t>(~kDmaEnable);
  if (const int channel = DmaChannel()) dma_.SetRequest(channel, false);
  if (!(dmaControl_ & kDmaTcIrq)) return;
  dmaTcPending_ = true;
  irqStatus_ |= kStatusDmaTc;
  RaiseIrq();
}

// --- Accessors ---

Gf1::VoiceRegisters Gf1::Voice(int voice) {
  CatchUp();
  const VoiceState& v = voices_[voice & 31];
  VoiceRegisters r;
  r.control = v.control;
  r.frequency = v.frequency;
  r.start = v.start;
  r.end = v.end;
  r.rampRate = v.rampRate;
  r.rampStart = v.rampStart;
  r.rampEnd = v.rampEnd;
  r.volume = static_cast<std::uint16_t>(v.volume << 4);
  r.current = v.current;
  r.pan = v.pan;
  r.rampControl = v.rampControl;
  return r;
}

bool Gf1::OutputAudible() const {
  return (reset_ & (kResetRun | kResetDac)) == (kResetRun | kResetDac) && !(mixControl_ & kMixLineOutOff);
}

}  // namespace machine
