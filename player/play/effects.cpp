// The command tables and the commands that move the song: position jump, pattern break,
// pattern loop, pattern delay, set speed and set tempo, and the XM envelope position. Every
// other slot holds NoEffect until its channel effect is written into it.
#include "player/play/effects.h"

#include "player/play/playback.h"
#include "player/play/xm_instrument.h"

namespace player {

void NoEffect(Playback&, ChannelState&, std::uint8_t) {}

namespace {

// 0Bh position jump, tick 0: the row ends the pattern (64 rows counted), and the next row
// tick moves to position n.
void PositionJump(Playback& p, ChannelState&, std::uint8_t parameter) {
  PlaybackState& s = p.State();
  std::uint16_t n = parameter;
  if (n > p.CurrentSong().OrderCount) n = p.CurrentSong().OrderCount;
  if (n < s.NextOrder) ++s.LoopCount;
  s.RowCounter = 63;
  s.NextOrder = n;
  s.JumpPending = 0;
}

// 0Dh pattern break, tick 0: the next row tick goes to the following position (position 0
// after the last one, counting a wrap) at row r.
void PatternBreak(Playback& p, ChannelState&, std::uint8_t parameter) {
  PlaybackState& s = p.State();
  s.JumpPending = 1;
  std::uint16_t t = static_cast<std::uint16_t>(s.NextOrder + 1);
  if (t > p.CurrentSong().OrderCount) {
    t = 1;
    ++s.LoopCount;
  }
  s.JumpOrder = static_cast<std::uint16_t>(t - 1);
  std::uint8_t row = parameter > 63 ? 63 : parameter;
  if (s.BreakGuard == 1) row = s.LastBreakRow;
  s.BreakRow = row;
  s.BreakGuard = 0;
}

// 0Dh on effect ticks: a break that runs again during a pattern delay keeps its row.
void PatternBreakDuringDelay(Playback& p, ChannelState&, std::uint8_t) {
  if (p.State().DelayActive == 1) p.State().BreakGuard = 2;
}

// 16h pattern loop: x = 0 marks the start, x > 0 loops x times. Bit 7 selects the single
// song-wide loop of the S3M rule.
template <typename Row, typename Counter, typename Jump>
void LoopStep(std::uint8_t x, std::uint16_t currentRow, Row& loopRow, Counter& loopCounter, Jump& loopJump) {
  if (x == 0) {
    loopRow = currentRow;
    return;
  }
  loopJump = 0;
  if (loopCounter != 0) {
    --loopCounter;
    if (loopCounter != 0) loopJump = 1;
  } else {
    loopCounter = x;
    loopJump = 1;
  }
}

void PatternLoop(Playback& p, ChannelState& c, std::uint8_t parameter) {
  PlaybackState& s = p.State();
  if (parameter & 0x80) {
    LoopStep(parameter & 0x7F, s.CurrentRow, s.SongLoopRow, s.SongLoopCount, s.SongLoopJump);
  } else {
    LoopStep(parameter, s.CurrentRow, c.LoopRow, c.LoopCounter, c.LoopJump);
  }
}

// 1Eh pattern delay, on the effect ticks (it starts on the first): the row plays x more times.
void PatternDelay(Playback& p, ChannelState&, std::uint8_t parameter) {
  PlaybackState& s = p.State();
  if (s.DelayActive == 0 && parameter > 0) {
    s.DelayCount = static_cast<std::uint8_t>(parameter + 1);
    s.DelayActive = 1;
    s.DelayRow = s.CurrentRow;
  }
}

// 0Fh set speed: 0 ends the song (rows stop, the last row's effects go on) unless that rule
// is switched off, when it is ignored.
void SetSpeed(Playback& p, ChannelState&, std::uint8_t parameter) {
  PlaybackState& s = p.State();
  if (parameter == 0) {
    if (s.SpeedZeroEnds == 0) return;
    s.LoopCount = kLoopCountSongEnded;
  }
  s.Speed = s.SongSpeed = s.TickCountdown = parameter;
}

// 0Eh set tempo: only above 32 beats per minute.
void SetTempo(Playback& p, ChannelState&, std::uint8_t parameter) {
  if (parameter <= 0x20) return;
  PlaybackState& s = p.State();
  s.Tempo = parameter;
  s.SongTempo = parameter;
  p.SetTempoIncrement();
}

// 26h set envelope position, tick 0 (XM).
void EnvelopePosition(Playback&, ChannelState& c, std::uint8_t parameter) { SetEnvelopePosition(c, parameter); }

std::array<EffectAction, 128> MakeRowEffects() {
  std::array<EffectAction, 128> t;
  t.fill(NoEffect);
  t[kCmdPositionJump] = PositionJump;
  t[kCmdPatternBreak] = PatternBreak;
  t[kCmdSetTempo] = SetTempo;
  t[kCmdSetSpeed] = SetSpeed;
  t[kCmdPatternLoop] = PatternLoop;
  t[kCmdSetEnvelopePosition] = EnvelopePosition;
  return t;
}

std::array<EffectAction, 128> MakeTickEffects() {
  std::array<EffectAction, 128> t;
  t.fill(NoEffect);
  t[kCmdPatternBreak] = PatternBreakDuringDelay;
  t[kCmdPatternDelay] = PatternDelay;
  return t;
}

std::array<EffectAction, 16> MakeVolumeColumnEffects() {
  std::array<EffectAction, 16> t;
  t.fill(NoEffect);
  return t;
}

}  // namespace

const std::array<EffectAction, 128> RowEffectTable = MakeRowEffects();
const std::array<EffectAction, 128> TickEffectTable = MakeTickEffects();
const std::array<EffectAction, 16> VolumeColumnRowTable = MakeVolumeColumnEffects();
const std::array<EffectAction, 16> VolumeColumnTickTable = MakeVolumeColumnEffects();

}  // namespace player
