// The tick interrupt: StartPlayback installs TickHandler on the card's IRQ (timer 1 at
// 1250 Hz) or on IRQ0 (the PIT at 1000 Hz), every interrupt steps the level meters and the
// tick phase, a carry runs a music tick, and the 4th and 5th interrupt after a tick write
// the voices. StopPlayback gives the interrupt and the timer back.
#include "player/play/playback.h"

#include "player/play/tick_timing.h"

namespace player {
namespace {

constexpr std::uint16_t kMasterPicCommand = 0x20;
constexpr std::uint16_t kMasterPicMask = 0x21;
constexpr std::uint16_t kSlavePicCommand = 0xA0;
constexpr std::uint16_t kSlavePicMask = 0xA1;
constexpr std::uint8_t kNonSpecificEoi = 0x20;
constexpr std::uint16_t kPitCommand = 0x43;
constexpr std::uint16_t kPitChannel0 = 0x40;
constexpr std::uint8_t kPitChannel0Mode3 = 0x36;  // channel 0, low then high byte, mode 3, binary
constexpr std::uint8_t kTimerVector = 0x08;
constexpr std::uint8_t kMixLatchesIrqNext = 0x48;  // latches enabled, next base+0Bh write is IRQ

}  // namespace

Playback::Playback(machine::Machine& m, Song& song, GusConfig& gus) : m_(m), song_(song), gus_(gus) {
  handler_ = m_.Processor().RegisterHandler("TickHandler", [this] { TickHandler(); });
}

void Playback::StoreRateConstant(std::uint16_t usedChannels) {
  state_.RateConstant = RateConstants[usedChannels < RateConstants.size() ? usedChannels : RateConstants.size() - 1];
}

std::uint8_t Playback::CardIrqVector() const {
  const unsigned irq = gus_.GusIrq & 0x0F;
  return static_cast<std::uint8_t>(irq < 8 ? 0x08 + irq : 0x68 + irq);
}

void Playback::SetTempoIncrement() {
  state_.TickIncrement = TickIncrement(TicksPerSecond(state_.Tempo, song_.S3mTempoRule == 1), state_.InterruptRate);
}

void Playback::StartPlayback(std::uint8_t volume, std::int8_t panSeparation, bool useGusTimer) {
  // A second start would save our own handler as the previous one; the first is stopped.
  if (playing_) StopPlayback();

  // The time base. The card timer needs a card IRQ line, and a card: without one its
  // register writes would land on the PC's own ports.
  gus_.UseCardTimer = (useGusTimer && gus_.GusIrq != 0 && CardPresent()) ? 1 : 0;
  state_.InterruptRate = gus_.UseCardTimer ? kCardTimerRate : kPitRate;

  // The volume table.
  state_.VolumeTable = BuildVolumeTable(VolumeScale(volume, song_.UsedChannels));

  // Song globals.
  state_.CurrentGlobalVolume = song_.GlobalVolume;
  const std::uint16_t speed = song_.InitialSpeed == 0 ? 6 : song_.InitialSpeed;
  state_.Speed = state_.SongSpeed = state_.TickCountdown = speed;
  state_.Tempo = song_.InitialTempo;
  state_.SongTempo = song_.InitialTempo;
  SetTempoIncrement();

  // Counters and every song-position field: the song begins at order 0, row 0, whatever
  // was pending when it last stopped (a pattern break, a song-wide loop, a break row kept
  // from a pattern delay).
  state_.TickPhase = 0;
  state_.InterruptsSinceTick = 0;
  state_.InterruptCount = 0;
  state_.ChannelMask = 0xFFFFFFFFu;
  state_.RowCounter = 0;
  state_.NextOrder = 1;
  state_.CurrentOrder = 0;
  state_.ReadRow = 0;
  state_.CurrentRow = 0;
  state_.JumpPending = 0;
  state_.JumpOrder = 0;
  state_.BreakRow = 0;
  state_.LastBreakRow = 0;
  state_.BreakGuard = 0;
  state_.SongLoopJump = 0;
  state_.SongLoopCount = 0;
  state_.SongLoopRow = 0;
  state_.VibratoWave = kWaveSine;
  state_.TremoloWave = kWaveSine;
  state_.LoopCount = 0;
  state_.Paused = 0;
  state_.DelayActive = 0;
  state_.DelayCount = 0;
  state_.DelayRow = 0;
  state_.MasterVolume = 64;

  machine::Cpu& cpu = m_.Processor();
  cpu.DisableInterrupts();

  // Channels: all cleared, the used ones given their start values and pans.
  StartChannels(panSeparation);

  // The mix control as it was, to put back at the stop.
  CardAccess card = Card();
  state_.SavedMixControl = card.In(gf1::kMixControl);

  // The interrupt.
  if (gus_.UseCardTimer) {
    card.Out(gf1::kMixControl, static_cast<std::uint8_t>(kMixLatchesIrqNext | gus_.MixInputBits()));
    card.Out(gf1::kIrqDmaControl, gus_.IrqLatch());
    const unsigned irq = gus_.GusIrq & 0x0F;
    std::uint16_t mask = static_cast<std::uint16_t>(m_.InByte(kMasterPicMask) | m_.InByte(kSlavePicMask) << 8);
    mask = static_cast<std::uint16_t>(mask & ~(1u << irq));
    m_.OutByte(kMasterPicMask, static_cast<std::uint8_t>(mask & 0xFF));
    m_.OutByte(kSlavePicMask, static_cast<std::uint8_t>(mask >> 8));
    installedVector_ = CardIrqVector();
    state_.SavedVector = cpu.GetVector(installedVector_);
    cpu.SetVector(installedVector_, handler_);
    card.Write8(gf1::kTimer1Count, kCardTimerCount);
    card.Write8(gf1::kTimerControl, gf1::kTimer1InterruptOn);
    card.Out(gf1::kTimerCommand, 0x04);
    card.Out(gf1::kTimerData, 0x01);
  } else {
    card.Out(gf1::kMixControl, gus_.MixInputBits());
    state_.BiosCountdown = kBiosCountdownReload;
    installedVector_ = kTimerVector;
    state_.SavedVector = cpu.GetVector(kTimerVector);
    cpu.SetVector(kTimerVector, handler_);
    m_.OutByte(kPitCommand, kPitChannel0Mode3);
    m_.OutByte(kPitChannel0, kPitDivisor & 0xFF);
    m_.OutByte(kPitChannel0, kPitDivisor >> 8);
  }
  playing_ = true;

  // The first tick comes when the phase first carries.
  cpu.EnableInterrupts();
}

void Playback::StartChannels(std::int8_t panSeparation) {
  channels_.fill(ChannelState{});
  CardAccess card = Card();
  const unsigned used = song_.UsedChannels > kMaxChannels ? kMaxChannels : song_.UsedChannels;
  for (unsigned k = 0; k < used; ++k) {
    ChannelState& c = channels_[k];
    c.Command = kCmdNone;
    c.Info = 0;
    c.PrevCommand = kCmdNone;
    c.LastInfo = 0;
    c.PeriodFactor = kNeutralPeriodFactor;
    c.Instrument = kNoInstrument;
    c.PrevInstrument = kNoInstrument;
    c.Period = kStartPeriod;
    std::uint8_t reg = 0;
    c.PanTarget = c.PanPosition = StartPan(song_.ChannelPan[k], panSeparation, reg);
    card.SelectVoice(k);
    card.Write8(gf1::kPan, reg);
  }
}

void Playback::StopPlayback() {
  if (!playing_) return;
  machine::Cpu& cpu = m_.Processor();
  cpu.DisableInterrupts();
  CardAccess card = Card();
  card.Out(gf1::kMixControl, static_cast<std::uint8_t>(state_.SavedMixControl | gus_.MixInputBits()));
  if (gus_.UseCardTimer) {
    const unsigned irq = gus_.GusIrq & 0x0F;
    std::uint16_t mask = static_cast<std::uint16_t>(m_.InByte(kMasterPicMask) | m_.InByte(kSlavePicMask) << 8);
    mask = static_cast<std::uint16_t>(mask | (1u << irq));
    m_.OutByte(kMasterPicMask, static_cast<std::uint8_t>(mask & 0xFF));
    m_.OutByte(kSlavePicMask, static_cast<std::uint8_t>(mask >> 8));
    cpu.SetVector(installedVector_, state_.SavedVector);
    card.Write8(gf1::kTimerControl, 0x00);
  } else {
    m_.OutByte(kPitCommand, kPitChannel0Mode3);
    m_.OutByte(kPitChannel0, 0x00);
    m_.OutByte(kPitChannel0, 0x00);
    cpu.SetVector(kTimerVector, state_.SavedVector);
  }
  playing_ = false;
  cpu.EnableInterrupts();

  const unsigned used = song_.UsedChannels > kMaxChannels ? kMaxChannels : song_.UsedChannels;
  for (unsigned k = used; k-- > 0;) card.StopVoice(k);
  state_.InterruptCount = 0;
}

void Playback::TickHandler() {
  // Runs with the interrupt flag clear, from its first line to its last.
  bool timerTick = true;
  if (gus_.UseCardTimer) {
    CardAccess card = Card();
    if ((card.In(gf1::kIrqStatus) & gf1::kStatusTimer1) == 0) {
      timerTick = false;  // another card source: only acknowledged
    } else {
      card.Write8(gf1::kTimerControl, 0x00);
      card.Write8(gf1::kTimerControl, gf1::kTimer1InterruptOn);
    }
  }

  if (timerTick && state_.Paused == 0) {
    ++state_.InterruptCount;
    StepLevelMeters();
    ++state_.InterruptsSinceTick;
    const std::uint32_t before = state_.TickPhase;
    state_.TickPhase += state_.TickIncrement;
    if (state_.TickPhase < before) {  // carried out of bit 31: a music tick
      state_.InterruptsSinceTick = 0;
      MusicTick();
    } else if (state_.InterruptsSinceTick == 4) {
      PrepareVoices();
    } else if (state_.InterruptsSinceTick == 5) {
      ProgramVoices();
    }
  }
  EndOfInterrupt();
}

void Playback::StepLevelMeters() {
  const unsigned used = song_.UsedChannels > kMaxChannels ? kMaxChannels : song_.UsedChannels;
  for (unsigned k = 0; k < used; ++k) {
    ChannelState& c = channels_[k];
    ++c.LevelClock;
    if ((c.LevelClock & 15) == 0) {
      if (c.Level > 0) --c.Level;
      if (c.LevelClock >= 96) {
        c.LevelClock = 0;
        c.Triggered = 0;
      }
    }
  }
}

void Playback::EndOfInterrupt() {
  if (gus_.UseCardTimer) {
    Card().Read8(gf1::kIrqSource);  // acknowledges the card's voice interrupt sources
    m_.OutByte(kSlavePicCommand, kNonSpecificEoi);
    m_.OutByte(kMasterPicCommand, kNonSpecificEoi);
    return;  // the return from the interrupt sets the flag again
  }
  if (--state_.BiosCountdown == 0) {
    state_.BiosCountdown = kBiosCountdownReload;
    // The previous IRQ0 handler runs on this interrupt's frame and sends its own EOI: the
    // BIOS clock keeps 1000 / 55 = 18.18 updates per second.
    m_.Processor().CallAsInterrupt(state_.SavedVector);
    return;
  }
  m_.OutByte(kSlavePicCommand, kNonSpecificEoi);
  m_.OutByte(kMasterPicCommand, kNonSpecificEoi);
}

}  // namespace player
