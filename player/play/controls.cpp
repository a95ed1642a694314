// The query and control operations: plain calls from the foreground while TickHandler runs.
// Queries read one field each; the operations that change several related fields or select
// a voice hold the interrupt off while they do.
#include <algorithm>

#include "player/play/playback.h"

namespace player {
namespace {

// CLI for the lifetime of the object; STI at its end only if the flag was set before.
class InterruptsHeld {
 public:
  // The flag is read before the body switches interrupts off; read afterwards it would look clear,
  // and the destructor would never restore it. When two objects nest, the inner one finds the flag
  // clear and leaves interrupts off for the outer one.
  explicit InterruptsHeld(machine::Cpu& cpu) : cpu_(cpu), wasEnabled_(cpu.InterruptsEnabled()) {
    cpu_.DisableInterrupts();
  }
  ~InterruptsHeld() {
    if (wasEnabled_) cpu_.EnableInterrupts();
  }
  // A copy would run the destructor a second time and could switch interrupts on while the first
  // object still needs them off.
  InterruptsHeld(const InterruptsHeld&) = delete;
  InterruptsHeld& operator=(const InterruptsHeld&) = delete;

 private:
  machine::Cpu& cpu_;
  bool wasEnabled_;
};

constexpr std::uint8_t kMixRunning = 0x08;
constexpr std::uint8_t kMixPaused = 0x0A;  // line output off

}  // namespace

// In this group of queries a channel number out of range gives 0, which a caller can't tell from a
// stored 0.
std::uint8_t Playback::GetChannelNote(std::uint16_t ch) const {
  return ch < kMaxChannels ? channels_[ch].NoteSemitone : 0;
}
std::uint8_t Playback::GetChannelOctave(std::uint16_t ch) const {
  return ch < kMaxChannels ? channels_[ch].NoteOctave : 0;
}
std::uint16_t Playback::GetChannelVolume(std::uint16_t ch) const {
  return ch < kMaxChannels ? channels_[ch].ChannelVolume : 0;
}
std::uint8_t Playback::GetChannelCommand(std::uint16_t ch) const {
  return ch < kMaxChannels ? channels_[ch].Command : 0;
}
std::uint8_t Playback::GetChannelInfo(std::uint16_t ch) const { return ch < kMaxChannels ? channels_[ch].Info : 0; }
std::uint16_t Playback::GetChannelInstrument(std::uint16_t ch) const {
  return ch < kMaxChannels ? channels_[ch].Instrument : 0;
}
std::uint16_t Playback::GetChannelSample(std::uint16_t ch) const {
  return ch < kMaxChannels ? channels_[ch].SampleIndex : 0;
}
std::uint8_t Playback::GetChannelTriggered(std::uint16_t ch) const {
  return ch < kMaxChannels ? channels_[ch].Triggered : 0;
}
std::uint16_t Playback::GetChannelPan(std::uint16_t ch) const {
  return ch < kMaxChannels ? channels_[ch].PanPosition : 0;
}

// A set mask bit means the channel sounds, so the test is for a clear bit. A channel out of range
// counts as not muted.
std::uint8_t Playback::IsChannelMuted(std::uint16_t ch) const {
  return ch < kMaxChannels && ((state_.ChannelMask >> ch) & 1u) == 0 ? 1 : 0;
}

// The last slot, after the channels' own counters, holds the song-wide loop of command 16h with
// bit 7 set.
LoopCounters Playback::GetLoopCounters() const {
  LoopCounters counters{};
  for (unsigned k = 0; k < kMaxChannels; ++k) counters[k] = channels_[k].LoopCounter;
  counters[kMaxChannels] = state_.SongLoopCount;
  return counters;
}

// NextOrder runs one ahead of the position being played: SetPosition(4) stores 5, and 5 - 1 gives
// 4 again.
std::uint8_t Playback::GetOrderPattern() const { return PatternAt(static_cast<std::uint16_t>(state_.NextOrder - 1)); }

std::uint16_t Playback::GetPatternRows(std::uint16_t position) const {
  if (position >= song_.OrderCount || position >= kMaxOrders) return 0;
  // The table holds the last row's index, so 63 means 64 rows.
  return static_cast<std::uint16_t>(song_.PatternLastRow[song_.OrderList[position]] + 1);
}

std::uint16_t Playback::GetPlaySeconds() const {
  return state_.InterruptRate == 0 ? 0 : static_cast<std::uint16_t>(state_.InterruptCount / state_.InterruptRate);
}

std::uint32_t Playback::GetCardMemoryUsed() const {
  std::uint32_t sum = 0;
  for (std::uint32_t usage : song_.CardBankUsage) sum += usage;
  return sum;
}

std::uint8_t Playback::TogglePause() {
  state_.Paused = static_cast<std::uint8_t>(1 - state_.Paused);
  // The register is written whole, so the input bits are merged in again; otherwise pausing would
  // change them too.
  Card().Out(gf1::kMixControl,
             static_cast<std::uint8_t>((state_.Paused ? kMixPaused : kMixRunning) | gus_.MixInputBits()));
  return state_.Paused;
}

// SongSpeed stays as it was, unlike with command 0Fh, so RestoreSongTempo can return to it.
void Playback::SetSpeed(std::uint16_t s) { state_.Speed = state_.TickCountdown = static_cast<std::uint8_t>(s); }

void Playback::SetTempo(std::uint16_t t) {
  state_.Tempo = static_cast<std::uint8_t>(t);
  SetTempoIncrement();
}

void Playback::RestoreSongTempo() {
  state_.Tempo = static_cast<std::uint8_t>(state_.SongTempo);
  SetTempoIncrement();
  state_.Speed = state_.TickCountdown = state_.SongSpeed;
}

void Playback::SetPosition(std::uint16_t n) {
  // 0xFFFF restarts the current position from row 0; other values at or past the song's end are
  // ignored.
  if (n != 0xFFFF && n >= song_.OrderCount) return;
  InterruptsHeld held(m_.Processor());
  if (n != 0xFFFF) {
    state_.NextOrder = static_cast<std::uint16_t>(n + 1);
    state_.CurrentOrder = n;
  }
  state_.ReadRow = 0;
  DecodeRow();

  CardAccess card = Card();
  for (unsigned v = 0; v < std::min<unsigned>(gus_.ActiveVoices, kMaxChannels); ++v) card.StopVoice(v);

  // Old effect state must not leak into the new position: a leftover LoopCounter would make the
  // next pattern loop count down the old one, and a leftover PrevCommand could make a first
  // retrigger row count as a continued one.
  for (ChannelState& c : channels_) {
    c.Instrument = c.PrevInstrument = kNoInstrument;
    c.ChannelVolume = 0;
    c.Level = 0;
    c.Command = kCmdNone;
    c.Info = 0;
    c.PrevCommand = kCmdNone;
    c.LastInfo = 0;
    c.RowTick = 0;
    c.PeriodFactor = kNeutralPeriodFactor;
    c.PortaOn = 0;
    c.Period = kStartPeriod;
    c.LoopCounter = 0;
    c.LoopJump = 0;
  }
  // PatternDelay only starts while DelayActive is 0, so a delay left active would block the next
  // one.
  state_.DelayActive = 0;
  state_.DelayCount = 0;
  state_.DelayRow = 0;
}

void Playback::SetPanSeparation(std::int8_t separation) {
  if (song_.Stereo != 1) return;
  const unsigned used = std::min<unsigned>(song_.UsedChannels, kMaxChannels);
  for (unsigned k = 0; k < used; ++k) {
    // Held per channel, so interrupts can get in between channels but never between a channel's
    // fields and its register.
    InterruptsHeld held(m_.Processor());
    std::uint8_t reg = 0;
    channels_[k].PanTarget = channels_[k].PanPosition = StartPan(song_.ChannelPan[k], separation, reg);
    WritePan(k, reg);
  }
}

void Playback::SetChannelPan(std::uint16_t ch, std::uint8_t pan) {
  if (song_.Stereo != 1 || ch >= kMaxChannels) return;
  InterruptsHeld held(m_.Processor());
  channels_[ch].PanTarget = channels_[ch].PanPosition = pan;
  // The register takes the upper four bits: pan 128 becomes 8.
  WritePan(ch, static_cast<std::uint8_t>(pan >> 4));
}

void Playback::SetChannelMute(std::uint16_t ch, std::uint8_t muted) {
  if (ch >= kMaxChannels) return;
  // Only 1 mutes; every other value unmutes.
  if (muted == 1) {
    state_.ChannelMask &= ~(1u << ch);
  } else {
    state_.ChannelMask |= 1u << ch;
  }
}

void Playback::SetAmigaLimits(std::uint8_t on) {
  song_.PeriodCeiling = on == 1 ? kAmigaPeriodCeiling : kDefaultPeriodCeiling;
  song_.PeriodFloor = on == 1 ? kAmigaPeriodFloor : kDefaultPeriodFloor;
}

void Playback::StopVoice(std::uint16_t voice) {
  InterruptsHeld held(m_.Processor());
  Card().StopVoice(voice);
}

void Playback::PlaySample(std::uint16_t voice, std::uint16_t instrument, std::uint16_t sample, std::uint16_t semitone,
                          std::uint16_t octave) {
  const std::uint32_t at = SampleRecordAddress(song_, m_.Mem(), instrument, sample);
  if (at == 0) return;
  const SampleRecord s = ReadSampleRecord(m_.Mem(), at);

  // RelativeNote packs semitones in its low nibble and signed octaves in its high one. With F5h,
  // semitone 9 in octave 4 gives 14, which carries to semitone 2 in octave 5, and the -1 brings it
  // back to octave 4.
  int semi = int{semitone} + (s.RelativeNote & 0x0F);
  int oct = int{octave};
  if (semi >= 12) {
    semi -= 12;
    ++oct;
  }
  oct = std::clamp(oct + (static_cast<std::int8_t>(s.RelativeNote) >> 4), 0, 9);
  const std::uint32_t period =
      std::clamp<std::uint32_t>(NotePeriod(s.PeriodScale, static_cast<unsigned>(semi), 0, static_cast<unsigned>(oct)),
                                song_.PeriodFloor, song_.PeriodCeiling);

  std::uint32_t start = s.CardAddress;
  std::uint32_t end = s.CardAddress + s.SampleEnd;
  std::uint32_t loop = s.CardAddress + s.LoopStart;
  if (s.SampleBits == 1) {
    // For 16-bit data the 256K bank bits stay and only the offset within the bank is halved:
    // 50000h becomes 48000h. This needs the full card addresses, so it follows the additions
    // above.
    for (std::uint32_t* a : {&start, &end, &loop}) *a = (*a & 0xC0000u) + ((*a & 0x3FFFFu) / 2);
  }
  const std::uint8_t mode = gf1::VoiceStartMode(s.LoopType, s.SampleBits == 1);

  // Everything that can be computed beforehand is done by now, which keeps the time without
  // interrupts short. From here a tick selecting another voice would misdirect the writes.
  InterruptsHeld held(m_.Processor());
  CardAccess card = Card();
  card.SelectVoice(voice);
  // The voice is stopped first because a running voice advances its current address by itself.
  card.Write8(gf1::kVoiceControl, gf1::kVoiceStopped);
  card.SettlingDelay();
  card.WriteAddress(gf1::kCurrentAddressHigh, start);
  card.SettlingDelay();
  card.WriteAddress(gf1::kEndHigh, end);
  card.WriteAddress(gf1::kLoopStartHigh, loop);
  card.Write8(gf1::kVoiceControl, gf1::kVoiceStopped);
  // The ramp is stopped too, so it can't move the volume written next.
  card.Write8(gf1::kRampControl, gf1::kVoiceStopped);
  // Volume 0..64 is scaled to table index 0..256, so 32 reads entry 128; larger values use entry
  // 256.
  card.Write16(gf1::kCurrentVolume, state_.VolumeTable[std::min<unsigned>(s.DefaultVolume * 4u, 256)]);
  card.Write16(gf1::kFrequencyControl, FrequencyOf(period));
  // Starting comes last, once addresses, volume and frequency are in place.
  card.Write8(gf1::kVoiceControl, mode);
  card.SettlingDelay();
}

}  // namespace player
