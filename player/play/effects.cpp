// The command tables and the commands that move the song: position jump, pattern break,
// pattern loop, pattern delay, set speed and set tempo, and the XM envelope position. The
// channel effects come from channel_effects.h; commands 27h..7Fh (7Fh is the empty cell's)
// and the volume bytes 41h..4Fh and F0h..FFh have no action.
#include "player/play/effects.h"

#include "player/play/channel_effects.h"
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
  t[kCmdArpeggio] = ArpeggioRow;                                    // 00h arpeggio
  t[kCmdPortamentoUp] = PortamentoUpRow;                            // 01h memory
  t[kCmdPortamentoDown] = PortamentoDownRow;                        // 02h memory
  t[kCmdTonePortamento] = TonePortamentoRow;                        // 03h speed and target
  t[kCmdVibrato] = VibratoRow;                                      // 04h speed and depth
  t[kCmdTonePortamentoVolumeSlide] = TonePortamentoVolumeSlideRow;  // 05h memory, target
  t[kCmdVibratoVolumeSlide] = VibratoVolumeSlideRow;                // 06h memory
  t[kCmdTremolo] = TremoloRow;                                      // 07h speed and depth
  t[kCmdSetPanning] = SetPanningRow;                                // 08h set panning
  t[kCmdSampleOffset] = SampleOffsetRow;                            // 09h sample offset
  t[kCmdVolumeSlide] = VolumeSlideRow;                              // 0Ah memory, fast slide
  t[kCmdPositionJump] = PositionJump;                               // 0Bh position jump
  t[kCmdSetVolume] = SetVolumeRow;                                  // 0Ch set volume
  t[kCmdPatternBreak] = PatternBreak;                               // 0Dh pattern break
  t[kCmdSetTempo] = SetTempo;                                       // 0Eh set tempo
  t[kCmdSetSpeed] = SetSpeed;                                       // 0Fh set speed
  t[kCmdFinePortamentoUp] = FinePortamentoUpRow;                    // 11h fine portamento up
  t[kCmdFinePortamentoDown] = FinePortamentoDownRow;                // 12h fine portamento down
  t[kCmdGlissandoControl] = GlissandoControlRow;                    // 13h glissando
  t[kCmdVibratoWaveform] = VibratoWaveformRow;                      // 14h vibrato waveform
  t[kCmdSetFinetune] = SetFinetuneRow;                              // 15h set finetune
  t[kCmdPatternLoop] = PatternLoop;                                 // 16h pattern loop
  t[kCmdTremoloWaveform] = TremoloWaveformRow;                      // 17h tremolo waveform
  t[kCmdPanningSlide] = PanningSlideRow;                            // 18h memory
  t[kCmdRetrigger] = RetriggerRow;                                  // 19h retrigger, continued
  t[kCmdFineVolumeSlideUp] = FineVolumeSlideUpRow;                  // 1Ah fine volume slide up
  t[kCmdFineVolumeSlideDown] = FineVolumeSlideDownRow;              // 1Bh fine volume slide down
  t[kCmdNoteDelay] = NoteDelayRow;                                  // 1Dh note delay
  t[kCmdTremor] = TremorRow;                                        // 20h tremor times
  t[kCmdExtraFinePortamentoUp] = ExtraFinePortamentoUpRow;          // 21h extra fine up
  t[kCmdExtraFinePortamentoDown] = ExtraFinePortamentoDownRow;      // 22h extra fine down
  t[kCmdSetGlobalVolume] = SetGlobalVolumeRow;                      // 23h set global volume
  t[kCmdFineVibrato] = VibratoRow;                                  // 24h fine vibrato, as 04h
  t[kCmdGlobalVolumeSlide] = GlobalVolumeSlideRow;                  // 25h memory
  t[kCmdSetEnvelopePosition] = EnvelopePosition;                    // 26h set envelope position
  return t;
}

std::array<EffectAction, 128> MakeTickEffects() {
  std::array<EffectAction, 128> t;
  t.fill(NoEffect);
  t[kCmdPortamentoUp] = PortamentoUpTick;                            // 01h slide up
  t[kCmdPortamentoDown] = PortamentoDownTick;                        // 02h slide down
  t[kCmdTonePortamento] = TonePortamentoTick;                        // 03h towards the target
  t[kCmdVibrato] = VibratoTick;                                      // 04h vibrato
  t[kCmdTonePortamentoVolumeSlide] = TonePortamentoVolumeSlideTick;  // 05h slide, then 03h
  t[kCmdVibratoVolumeSlide] = VibratoVolumeSlideTick;                // 06h slide, then 04h
  t[kCmdTremolo] = TremoloTick;                                      // 07h tremolo
  t[kCmdVolumeSlide] = VolumeSlideTick;                              // 0Ah volume slide
  t[kCmdPatternBreak] = PatternBreakDuringDelay;                     // 0Dh during a delay
  t[kCmdPanningSlide] = PanningSlideTick;                            // 18h panning slide
  t[kCmdRetrigger] = RetriggerTick;                                  // 19h retrigger count
  t[kCmdNoteCut] = NoteCutTick;                                      // 1Ch note cut
  t[kCmdNoteDelay] = NoteDelayTick;                                  // 1Dh delayed note start
  t[kCmdPatternDelay] = PatternDelay;                                // 1Eh pattern delay
  t[kCmdTremor] = TremorTick;                                        // 20h tremor
  t[kCmdFineVibrato] = FineVibratoTick;                              // 24h fine vibrato
  t[kCmdGlobalVolumeSlide] = GlobalVolumeSlideTick;                  // 25h global volume slide
  return t;
}

// Indexed by the volume byte's high nibble.
std::array<EffectAction, 16> MakeVolumeColumnRowEffects() {
  std::array<EffectAction, 16> t;
  t.fill(NoEffect);
  t[0x5] = ColumnSlideDownRow;       // 50h..5Fh volume slide down (memory when 0)
  t[0x6] = ColumnSlideUpRow;         // 60h..6Fh volume slide up (memory when 0)
  t[0x7] = ColumnFineSlideDownRow;   // 70h..7Fh fine volume slide down
  t[0x8] = ColumnFineSlideUpRow;     // 80h..8Fh fine volume slide up
  t[0x9] = ColumnVibratoSpeedRow;    // 90h..9Fh vibrato speed
  t[0xA] = ColumnVibratoRow;         // A0h..AFh vibrato depth
  t[0xB] = ColumnSetPanningRow;      // B0h..BFh set panning
  t[0xE] = ColumnTonePortamentoRow;  // E0h..EFh tone portamento
  return t;
}

std::array<EffectAction, 16> MakeVolumeColumnTickEffects() {
  std::array<EffectAction, 16> t;
  t.fill(NoEffect);
  t[0x5] = ColumnSlideDownTick;       // 50h..5Fh volume slide down
  t[0x6] = ColumnSlideUpTick;         // 60h..6Fh volume slide up
  t[0xA] = ColumnVibratoTick;         // A0h..AFh vibrato
  t[0xC] = ColumnPanSlideLeftTick;    // C0h..CFh panning slide left
  t[0xD] = ColumnPanSlideRightTick;   // D0h..DFh panning slide right
  t[0xE] = ColumnTonePortamentoTick;  // E0h..EFh tone portamento
  return t;
}

}  // namespace

const std::array<EffectAction, 128> RowEffectTable = MakeRowEffects();
const std::array<EffectAction, 128> TickEffectTable = MakeTickEffects();
const std::array<EffectAction, 16> VolumeColumnRowTable = MakeVolumeColumnRowEffects();
const std::array<EffectAction, 16> VolumeColumnTickTable = MakeVolumeColumnTickEffects();

}  // namespace player
