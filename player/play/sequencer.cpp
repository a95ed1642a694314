// Row and order sequencing: every music tick is either a row tick, which walks the order
// list, decodes the row from the packed pattern storage and starts each channel's cell, or
// an effect tick within the row. The row is found by scanning its pattern from the start.
#include <algorithm>

#include "player/play/effects.h"
#include "player/play/playback.h"
#include "player/play/xm_instrument.h"

namespace player {

void Playback::MusicTick() {
  if (state_.Speed != 0) {
    --state_.TickCountdown;
    if (state_.TickCountdown == 0) {
      RowTick();
      return;
    }
  }
  EffectTick();
}

void Playback::EffectTick() {
  const unsigned used = std::min<unsigned>(song_.UsedChannels, kMaxChannels);
  for (unsigned k = 0; k < used; ++k) {
    ChannelState& c = channels_[k];
    ++c.RowTick;
    c.TickStartVolume = c.ChannelVolume;
    c.ArpIndex = static_cast<std::uint16_t>(c.ArpIndex >= 2 ? 0 : c.ArpIndex + 1);
    c.PeriodDelta = 0;
    if (IsVolumeColumnCommand(c.VolumeColumn)) VolumeColumnTickTable[c.VolumeColumn >> 4](*this, c, c.VolumeColumn);
    TickEffectTable[c.Command & 0x7F](*this, c, c.Info);
    FinishChannelTick(k);
  }
}

// The pattern number at an order position. Positions past the order table (the position
// before 0 after a jump to position 0) read as pattern FFh's entry, which a song may leave
// without data; the table is never read outside its 256 entries.
std::uint8_t Playback::PatternAt(std::uint16_t position) const {
  return position < kMaxOrders ? song_.OrderList[position] : 0xFF;
}

void Playback::RowTick() {
  PlaybackState& s = state_;
  s.TickCountdown = s.Speed;
  s.CurrentOrder = static_cast<std::uint16_t>(s.NextOrder - 1);
  s.ReadRow = s.RowCounter;

  const unsigned used = std::min<unsigned>(song_.UsedChannels, kMaxChannels);
  bool decodeNow = false;  // go straight to the decode (a repeat or a loop)
  bool checkEnd = true;
  bool looped = false;
  if (s.DelayActive) {
    --s.DelayCount;
    if (s.DelayCount == 0) {
      s.DelayActive = 0;
      ++s.DelayRow;
    }
    s.ReadRow = s.DelayRow;
    decodeNow = s.DelayActive != 0;
  } else {
    // Pattern loops: the last channel that asks wins, then the song-wide loop.
    for (unsigned k = 0; k < used; ++k) {
      ChannelState& c = channels_[k];
      if (c.LoopJump == 1) {
        s.ReadRow = c.LoopRow;
        c.LoopJump = 0;
        looped = true;
      }
    }
    if (s.SongLoopJump == 1) {
      s.ReadRow = s.SongLoopRow;
      s.SongLoopJump = 0;
      looped = true;
    }
    decodeNow = looped;
  }

  if (!decodeNow) {
    bool orderChange = false;
    if (s.JumpPending == 1) {
      s.JumpPending = 0;
      s.NextOrder = s.JumpOrder;
      orderChange = true;
      checkEnd = false;
    }
    if (checkEnd) {
      // After a jump to position 0 there is no position before it to compare with: the
      // pattern counts as ended, so the jump takes effect when its row ends.
      const bool ended = s.NextOrder == 0 ||
                         s.RowCounter > song_.PatternLastRow[PatternAt(static_cast<std::uint16_t>(s.NextOrder - 1))];
      if (ended) {
        if (s.NextOrder + 1u > song_.OrderCount) {
          // A restart position past the order list (a file's header may hold one) is no
          // position of the song: it starts again from the top.
          s.NextOrder = song_.RestartOrder < song_.OrderCount ? song_.RestartOrder : 0;
          ++s.LoopCount;
        }
        orderChange = true;
      }
    }
    if (orderChange) {
      s.CurrentOrder = s.NextOrder;
      s.LastBreakRow = s.BreakRow;
      s.BreakRow = 0;
      ++s.NextOrder;
      s.ReadRow = s.LastBreakRow;
      // A break to a row the new pattern does not have (an XM pattern shorter than the row
      // asked for) starts that pattern at its first row.
      if (s.ReadRow > song_.PatternLastRow[PatternAt(s.CurrentOrder)]) s.ReadRow = 0;
    }
  }

  if (s.BreakGuard != 0) --s.BreakGuard;
  const bool delayRepeat = decodeNow && !looped;
  DecodeRow();
  for (unsigned k = 0; k < used; ++k) {
    CellStart(k);
    channels_[k].RowTick = 0;
  }
  ++s.RowCounter;
  if (rowObserver_) rowObserver_(RowPlayed{s.CurrentOrder, s.CurrentRow, delayRepeat, looped});
}

void Playback::DecodeRow() {
  PlaybackState& s = state_;
  const std::uint8_t pattern = PatternAt(s.CurrentOrder);
  const machine::FarPointer start = song_.PatternTable[pattern];
  s.RowCounter = s.CurrentRow = s.ReadRow;

  const unsigned used = std::min<unsigned>(song_.UsedChannels, kMaxChannels);
  RowCells& row = song_.RowBuffer;
  for (unsigned k = 0; k < used; ++k) row[k] = PatternCell{};

  // A start row past the pattern's last row (a loop start remembered from a longer pattern)
  // has no stored data: it plays as an empty row rather than as bytes of whatever follows
  // the pattern.
  if (start.IsNull() || s.ReadRow > song_.PatternLastRow[pattern]) return;

  const machine::Memory& mem = m_.Mem();
  std::uint32_t at = start.ToLinear();
  for (unsigned skipped = 0; skipped < s.ReadRow;) {
    const std::uint8_t flag = mem.Read8(at++);
    if (flag == 0) {
      ++skipped;
      continue;
    }
    if (flag & kPackNoteInstrument) at += 2;
    if (flag & kPackEffect) at += (mem.Read8(at) & kPackHasParameter) ? 2 : 1;
    if (flag & kPackVolume) at += 1;
  }
  for (;;) {
    const std::uint8_t flag = mem.Read8(at++);
    if (flag == 0) break;
    const unsigned k = flag & kPackChannelMask;
    PatternCell scratch;
    PatternCell& cell = k < used ? row[k] : scratch;  // channels past the used ones are stepped over
    if (flag & kPackNoteInstrument) {
      cell.Note = mem.Read8(at++);
      cell.Instrument = mem.Read8(at++);
    }
    if (flag & kPackEffect) {
      const std::uint8_t command = mem.Read8(at++);
      cell.Command = command & 0x7F;
      cell.Parameter = (command & kPackHasParameter) ? mem.Read8(at++) : 0;
    }
    if (flag & kPackVolume) cell.Volume = mem.Read8(at++);
  }
}

void Playback::SilenceChannel(ChannelState& c) {
  c.ChannelVolume = c.BaseVolume = 0;
  c.StartAddress = c.EndAddress = c.LoopAddress = 0;
  c.VoiceLoopType = 0;
  c.PeriodFactor = kNeutralPeriodFactor;
}

void Playback::CellStart(unsigned k) {
  ChannelState& c = channels_[k];
  const PatternCell cell = song_.RowBuffer[k];

  c.TickStartVolume = c.ChannelVolume;
  if (!state_.DelayActive) {
    // Parameter memory: the previous row's parameter, when it had one.
    c.PrevCommand = c.Command;
    if (c.Info != 0) c.LastInfo = c.Info;

    c.RowNote = cell.Note;
    c.RowInstrument = cell.Instrument;
    c.Command = cell.Command;
    c.Info = cell.Parameter;
    c.VolumeColumn = cell.Volume;
    // Tremolo swings the heard volume around BaseVolume; a row without it is heard at the
    // untouched volume again. (Note cut also leaves BaseVolume, but a cut stays cut.)
    if (c.PrevCommand == kCmdTremolo && c.Command != kCmdTremolo) c.ChannelVolume = c.BaseVolume;

    c.VibratoWasOn = c.VibratoOn;
    c.VibratoOn = 0;
    c.ArpWasOn = c.ArpOn;
    c.ArpOn = 0;
    c.ArpIndex = 0;
    c.NewNote = 0;
    c.Triggered = 0;
    if (c.Command != kCmdRetrigger) c.RetrigCount = 0;

    if (c.Command == kCmdVibrato || c.Command == kCmdVibratoVolumeSlide || c.Command == kCmdFineVibrato) {
      c.VibratoOn = 1;
    } else if (c.VolumeColumn >= 0xA0 && c.VolumeColumn <= 0xAF) {
      c.VibratoOn = 2;
    }
    c.PortaOn = (c.Command == kCmdTonePortamento || c.Command == kCmdTonePortamentoVolumeSlide ||
                 (c.VolumeColumn >= 0xE0 && c.VolumeColumn <= 0xEF))
                    ? 1
                    : 0;

    // The note; a note delay starts it later, a tone portamento only aims at it.
    if (c.PortaOn == 0 && c.Command != kCmdNoteDelay) {
      if (c.RowNote < kNoteOff) {
        c.NoteOctave = c.RowNote >> 4;
        c.NoteSemitone = c.RowNote & 0x0F;
        c.NewNote = 1;
        ReleaseKeyOffForNewNote(c);
      } else if (c.RowNote == kNoteOff) {
        c.KeyOff = 1;
        if (c.AutoVibSweepPos != 0xFF) c.AutoVibSweepPos = 0;
      }
    }

    InstrumentAndSample(k, c);
    if (c.NewNote == 1) StartNote(c);

    if (c.VolumeColumn <= 0x40 && c.Command != kCmdNoteDelay) c.ChannelVolume = c.BaseVolume = c.VolumeColumn;
  }

  c.PeriodDelta = 0;
  if (IsVolumeColumnCommand(c.VolumeColumn)) VolumeColumnRowTable[c.VolumeColumn >> 4](*this, c, c.VolumeColumn);
  RowEffectTable[c.Command & 0x7F](*this, c, c.Info);
  FinishChannelTick(k);
}

// A note after a note-off: XM instruments stay released (their envelope and fade run on)
// until an instrument number comes; in MOD and S3M, where a note-off silences at once, a new
// note plays again, or it would stay silent even with a volume of its own.
void Playback::ReleaseKeyOffForNewNote(ChannelState& c) const {
  if (song_.XmInstrumentRules == 0) c.KeyOff = 0;
}

// The cell start's instrument: the instrument number, its check and the sample.
void Playback::InstrumentAndSample(unsigned k, ChannelState& c) {
  (void)k;
  if (c.RowInstrument == kNoInstrument) {
    if (c.NewNote != 1) return;
  } else {
    c.PrevInstrument = c.Instrument;
    c.Instrument = c.RowInstrument;
    c.FadeVolume = 0x8000;
    c.AutoVibSweepPos = 0;
    c.AutoVibPos = 0;
    c.VolEnvTick = 0;
    c.VolEnvPoint = 0;
    c.PanEnvTick = 0;
    c.PanEnvPoint = 0;
    if (c.RowNote != kNoteOff) c.KeyOff = 0;
  }

  const bool keepSample = song_.XmInstrumentRules == 1 && c.PortaOn == 1;
  c.SavedSampleVolume = c.SampleVolume;
  if (c.Instrument >= song_.InstrumentCount) {
    c.Instrument = c.PrevInstrument;
    if (keepSample) {
      c.SampleVolume = c.ChannelVolume = c.BaseVolume = c.SavedSampleVolume;
      return;
    }
    SilenceChannel(c);
    c.XmInstrument = 0;
    return;
  }

  const machine::Memory& mem = m_.Mem();
  const std::uint32_t recordAt = InstrumentRecordAddress(song_, c.Instrument);
  const InstrumentRecord record = recordAt != 0 ? ReadInstrumentRecord(mem, recordAt) : InstrumentRecord{};
  c.XmInstrument = record.InstrumentKind;
  const bool hasEnvelopeBlock = record.InstrumentKind == 1 && record.SampleCount != 0;
  XmEnvelopeBlock envelopes{};
  if (hasEnvelopeBlock) {
    envelopes = ReadXmEnvelopeBlock(mem, recordAt + kInstrumentHeaderBytes);
    c.SampleIndex = envelopes.SampleOfNote(c.NoteOctave * 12u + c.NoteSemitone);
  } else {
    c.SampleIndex = 0;
  }
  if (keepSample) {
    c.SampleVolume = c.ChannelVolume = c.BaseVolume = c.SavedSampleVolume;
    return;
  }
  if (recordAt == 0 || c.SampleIndex >= record.SampleCount) {
    SilenceChannel(c);
    return;
  }
  if (hasEnvelopeBlock) SetUpXmInstrument(c, envelopes);

  const SampleRecord s = ReadSampleRecord(mem, SampleRecordAddress(song_, mem, c.Instrument, c.SampleIndex));
  if (c.RowInstrument != kNoInstrument) c.ChannelVolume = c.BaseVolume = c.SampleVolume = s.DefaultVolume;
  c.StartAddress = s.CardAddress;
  c.EndAddress = s.CardAddress + s.SampleEnd;
  c.LoopAddress = s.CardAddress + s.LoopStart;
  c.OffsetLimit = s.SampleEnd;
  c.PeriodFactor = s.PeriodScale;
  c.VoiceLoopType = s.LoopType;
  c.RelSemitone = s.RelativeNote & 0x0F;
  c.RelOctave = static_cast<std::int8_t>(static_cast<std::int8_t>(s.RelativeNote) >> 4);
  c.SixteenBit = s.SampleBits;
  c.SamplePan = s.DefaultPan;
  if (c.XmInstrument == 1) c.PanTarget = s.DefaultPan;
  if (c.SixteenBit == 1) {
    // The GF1 addresses 16-bit data by sample within its 256 KB bank.
    for (std::uint32_t* a : {&c.StartAddress, &c.EndAddress, &c.LoopAddress}) {
      *a = (*a & 0xC0000u) + ((*a & 0x3FFFFu) / 2);
    }
  }
}

// The cell start's note: the note begins.
void Playback::StartNote(ChannelState& c) {
  c.ChannelVolume = c.BaseVolume;
  c.VibratoPos = 0;
  c.TremoloPos = 0;
  c.Triggered = 1;
  c.LevelClock = 0;
  c.FinePitch = 0;
  int semitone = c.NoteSemitone + c.RelSemitone;
  int octave = c.NoteOctave;
  if (semitone >= 12) {
    semitone -= 12;
    ++octave;
  }
  if (semitone < 0) {
    semitone += 12;
    --octave;
  }
  c.Semitone = static_cast<std::uint8_t>(semitone);
  octave = std::clamp(octave + c.RelOctave, 0, 9);
  c.Octave = static_cast<std::uint8_t>(octave);
  c.Period = NotePeriod(c.PeriodFactor, c.Semitone, 0, c.Octave);
  if (c.Period < song_.PeriodFloor || c.Period > song_.PeriodCeiling) {
    c.Period = c.Period < song_.PeriodFloor ? song_.PeriodFloor : song_.PeriodCeiling;
    PeriodToNote(c);
  }
  c.PortaTarget = song_.LinearFrequencies ? (c.Octave * 12u + c.Semitone) * 64u : c.Period;
  c.Frequency = FrequencyOf(c.Period);
  c.VoiceAction = kVoiceStart;
}

}  // namespace player
