// The song's parts: drum figures, stabs, basses, melodies, risers and accents.
#include "assetgen/song_parts.h"

#include <algorithm>

namespace assetgen::song {

int StabNote(Chord c) { return c.root >= kF ? Note(c.root, 3) : Note(c.root, 4); }
int BassNote(Chord c) { return c.root >= kE ? Note(c.root, 2) : Note(c.root, 3); }
int ChordSample(Chord c) { return c.minor ? kMinorChord : kMajorChord; }
int ArpInfo(Chord c) { return c.minor ? 0x37 : 0x47; }

int VolumeAfterSlide(int volume, int info, int speed) {
  const int x = info >> 4, y = info & 15;
  int change;
  if (y == 15 && x != 0) change = x;        // DxF: fine up
  else if (x == 15 && y != 0) change = -y;  // DFy: fine down
  else change = (x != 0 ? x : -y) * (speed - 1);
  return std::clamp(volume + change, 0, 64);
}

// --- rhythm ------------------------------------------------------------------------------

// A bass drum on every beat of the bars [fromBar, toBar).
void FourOnFloor(B& b, int volume, int fromBar, int toBar) {
  for (int bar = fromBar; bar < toBar; ++bar)
    for (int beat = 0; beat < 4; ++beat) b.Play(bar * 16 + beat * 4, kKickCh, Note(kC, 4), kKick, volume);
}

// Beats 1 and 3 only.
void HalfTimeKick(B& b, int volume) {
  for (int bar = 0; bar < 4; ++bar) {
    b.Play(bar * 16, kKickCh, Note(kC, 4), kKick, volume);
    b.Play(bar * 16 + 8, kKickCh, Note(kC, 4), kKick, volume);
  }
}

// Sixteenth hats with a groove of accents; `loudest` is the volume of the strongest.
void Hats(B& b, int loudest, int rows) {
  static constexpr int kAccents[16] = {16, 7, 12, 7, 16, 7, 12, 9, 16, 7, 12, 7, 16, 8, 13, 10};  // of 16
  for (int r = 0; r < rows; ++r) b.Play(r, kHatCh, Note(kC, 4), kClosedHat, kAccents[r % 16] * loudest / 16);
}

// Open hats on the off-beat eighths, each on the other side of the stereo picture (S8x on
// the hit's own row, so every hit starts where it is heard).
void OffbeatOpenHats(B& b, int volume, int rows) {
  for (int r = 2; r < rows; r += 4)
    b.Play(r, kOpenHatCh, Note(kC, 4), kOpenHat, volume).Effect(r, kOpenHatCh, 'S', (r / 4) % 2 ? 0x8B : 0x84);
}

// Closed hats doubled by retrigger (Q03: a second hit three ticks in) from `from` to the
// pattern's end, a step louder each row: a fill into the next phrase.
void HatRoll(B& b, int from, int volume) {
  for (int r = from; r < 64; ++r)
    b.Play(r, kHatCh, Note(kC, 4), kClosedHat, volume + 4 * (r - from)).Effect(r, kHatCh, 'Q', 0x03);
}

void Claps(B& b, int volume, int rows) {
  for (int r = 4; r < rows; r += 8) b.Play(r, kClapCh, Note(kC, 4), kClap, volume);
}

// A snare roll from `from` to the pattern's end, played as a drummer's roll is written in a
// tracker: one note, then retrigger (Q) on every row, the count running on from row to row.
// The hits quicken from one a row to two and then to the most the speed divides into (three
// at speed 6, four at speed 4), and each is a step louder than the last (Q9y: +1 a hit).
void SnareRoll(B& b, int from, int volume, int speed) {
  const int rows = 64 - from, fastest = speed == kCalmSpeed ? 4 : 3;
  b.Play(from, kClapCh, Note(kC, 4), kSnare, volume);
  for (int i = 0; i < rows; ++i) {
    const int hitsPerRow = i < rows / 2 ? 1 : (i < rows * 3 / 4 ? 2 : fastest);
    b.Effect(from + i, kClapCh, 'Q', 0x90 | (speed / hitsPerRow));
  }
}

// A tom, panned by its pitch as a kit is placed: the high toms left, the floor tom right.
void Tom(B& b, int row, int note, int volume) {
  const int pan = std::clamp(4 + (Note(kG, 4) - note) * 8 / 10, 2, 13);  // G-4 at 4 .. A-3 at 12
  b.Play(row, kTomCh, note, kTom, volume).Effect(row, kTomCh, 'S', 0x80 | pan);
}

// Toms down the kit over the rows [from, from + 8).
void TomFill(B& b, int from, int volume) {
  static constexpr int kPitches[8] = {Note(kG, 4), Note(kG, 4), Note(kE, 4), Note(kE, 4),
                                      Note(kC, 4), Note(kC, 4), Note(kA, 3), Note(kA, 3)};
  for (int i = 0; i < 8; ++i) Tom(b, from + i, kPitches[i], volume - (i % 2) * 10);
}

// A steady tom figure (two pitches on the off-beats) with a louder fill to end the pattern.
void TomGroove(B& b, int volume) {
  for (int r = 2; r < 56; r += 4) Tom(b, r, (r / 4) % 2 ? Note(kE, 4) : Note(kG, 4), volume);
  TomFill(b, 56, 52);
}

void Crash(B& b, int row, int volume) { b.Play(row, kAccentCh, Note(kC, 4), kCrash, volume); }
void HitAccent(B& b, int row, int volume) { b.Play(row, kAccentCh, Note(kA, 4), kHit, volume); }

// --- harmony -----------------------------------------------------------------------------

// The pumping stab: a chord on every beat at `peak`, sliding down through the beat (D0y
// takes y off the volume on each tick after the first), so the level is never still.
void PumpingStabs(B& b, const Progression& p, int peak, int slide, int accentPeak) {
  for (int bar = 0; bar < 4; ++bar)
    for (int beat = 0; beat < 4; ++beat) {
      const int r = bar * 16 + beat * 4;
      const int volume = (beat == 0 && accentPeak >= 0) ? accentPeak : peak;
      b.Play(r, kStabCh, StabNote(p[bar]), ChordSample(p[bar]), volume);
      for (int k = 1; k < 4; ++k) b.Effect(r + k, kStabCh, 'D', slide);
    }
}

// Pumping on the eighths: the beat at `peak`, the off-beat a little lower, each sliding down.
// The object scene's size follows it, so it never drops far (about 41..64 from the note
// volumes and the meter's fall alone, whatever the slides do).
void EighthStabs(B& b, const Progression& p, int peak) {
  for (int r = 0; r < 64; r += 2) {
    const Chord c = p[r / 16];
    b.Play(r, kStabCh, StabNote(c), ChordSample(c), r % 4 == 0 ? peak : peak - 4);
    b.Effect(r + 1, kStabCh, 'D', 0x01);
  }
}

// Short stabs on every fourth row, cut after three ticks (SC3), each with a quieter
// octave-up ghost two rows later, cut after two.
void TightStabs(B& b, const Progression& p, int volume) {
  for (int r = 0; r < 64; r += 4) {
    const Chord c = p[r / 16];
    b.Play(r, kStabCh, StabNote(c), ChordSample(c), volume - ((r / 4) % 2) * 6).Effect(r, kStabCh, 'S', 0xC3);
    b.Play(r + 2, kStabCh, StabNote(c) + 12, ChordSample(c), 34).Effect(r + 2, kStabCh, 'S', 0xC2);
  }
}

// One long chord per bar, with a slow swell or fade: `slideInfo` is the D command's
// parameter on every row after the chord (F1: a step down a row).
void HeldChords(B& b, const Progression& p, int volume, int slideInfo) {
  for (int bar = 0; bar < 4; ++bar) {
    b.Play(bar * 16, kStabCh, StabNote(p[bar]), ChordSample(p[bar]), volume);
    for (int k = 1; k < 16; ++k) b.Effect(bar * 16 + k, kStabCh, 'D', slideInfo);
  }
}

void PadRoots(B& b, const Progression& p, int volume, int bars) {
  for (int bar = 0; bar < bars; ++bar) b.Play(bar * 16, kPadCh, Note(p[bar].root, 4), kPad, volume);
}

// Plucks every `every` rows, arpeggiated over the chord with J, the octave alternating.
void Arpeggio(B& b, const Progression& p, int volume, int every, int octave) {
  for (int r = 0; r < 64; r += every) {
    const Chord c = p[r / 16];
    const int oct = octave - ((r / 8) % 2);
    b.Play(r, kArpCh, Note(c.root, oct), kPluck, volume - ((r / 2) % 2) * 4);
    for (int k = 0; k < every && r + k < 64; ++k) b.Effect(r + k, kArpCh, 'J', ArpInfo(c));
  }
}

// Bass on the off-beat eighths, with an octave jump on the last one of each bar.
void OffbeatBass(B& b, const Progression& p, int volume) {
  for (int r = 2; r < 64; r += 4) {
    const Chord c = p[r / 16];
    const int note = BassNote(c) + ((r % 16) == 14 ? 12 : 0);
    b.Play(r, kBassCh, note, kBass, volume);
    if (r + 1 < 64) b.Cut(r + 1, kBassCh);
  }
}

// Rolling sixteenths: root, root, octave, root, with the second of each beat softer.
void RollingBass(B& b, const Progression& p, int volume, int rows) {
  static constexpr int kShape[4] = {0, 0, 12, 0};
  for (int r = 0; r < rows; ++r) {
    if (r % 4 == 0) continue;  // the kick owns the beat
    const Chord c = p[r / 16];
    b.Play(r, kBassCh, BassNote(c) + kShape[r % 4], kBass, volume - (r % 2) * 10);
  }
}

// Long roots that slide into the next bar's root with tone portamento (G).
void GlidingBass(B& b, const Progression& p, int volume, int bars) {
  for (int bar = 0; bar < bars; ++bar) {
    b.Play(bar * 16, kBassCh, BassNote(p[bar]), kBass, volume);
    if (bar + 1 < bars) {
      b.Play(bar * 16 + 14, kBassCh, BassNote(p[bar + 1]), kBass).Effect(bar * 16 + 14, kBassCh, 'G', 0x18);
      b.Effect(bar * 16 + 15, kBassCh, 'G', 0x18);
    }
  }
}

// A bass note that falls away by portamento down (E03: a fourth over four rows at speed 6)
// from `row` to the pattern's end.
void BassDive(B& b, int row, int note, int volume) {
  b.Play(row, kBassCh, note, kBass, volume);
  for (int r = row; r < 64; ++r) b.Effect(r, kBassCh, 'E', 0x03);
}

// --- melody ------------------------------------------------------------------------------

// Tone portamento speed of a slur: a whole step of the lead's fifth octave in about three
// ticks, a fourth in about a row.
constexpr int kGlideSpeed = 0x04;

// A melody line, one token a row. Held notes get the phrasing's command from their second
// held row on; a slurred line glides into each note (G on its row and the next, so the
// note takes over from the one before without starting again).
void Melody(B& b, int channel, std::string_view tokens, int instrument, int volume, Phrasing phrasing) {
  b.Line(0, channel, tokens, instrument, volume);
  int held = 0;
  bool sounding = false;
  for (int r = 0; r < 64; ++r) {
    const s3m::Cell& c = b.At(r, channel);
    if (c.note == s3m::kNoteCut) {
      sounding = false;
      continue;
    }
    if (c.note != s3m::kNoNote) {
      if (phrasing.glide && sounding) b.Effect(r, channel, 'G', kGlideSpeed);
      sounding = true;
      held = 0;
      continue;
    }
    ++held;
    if (c.command != 0) continue;
    const bool gliding = phrasing.glide && held == 1 && r > 0 && b.At(r - 1, channel).command == s3m::Command('G');
    if (gliding) b.Effect(r, channel, 'G', kGlideSpeed);
    else if (held >= 2 && phrasing.command != 0) b.Effect(r, channel, phrasing.command, phrasing.info);
  }
}

// The echo: every note of `from` again on the echo channel, `rowsLate` rows and then
// `ticksLate` ticks later by note delay (SDx; it must be below the speed), quieter. One row
// and three ticks at speed 6 is a dotted sixteenth, 180 ms.
void Echo(B& b, int from, int rowsLate, int ticksLate, int volume) {
  for (int r = 0; r + rowsLate < 64; ++r) {
    const s3m::Cell& c = b.At(r, from);
    if (c.note == s3m::kNoNote || c.note == s3m::kNoteCut) continue;
    const int at = r + rowsLate;
    b.Play(at, kEchoCh, NoteOfByte(c.note), c.instrument, volume).Effect(at, kEchoCh, 'S', 0xD0 | ticksLate);
  }
}

// The arpeggio's echo while the pair strips are on screen (orders 4 and 5, where channel
// 12 places them): a pluck on the chord's root, three ticks after the row that follows each
// beat (SD3), swinging between the sides (S8x on the row before, while the last pluck has
// died away). With `barAccent`, each bar's first pluck rings out at that volume, a
// syncopated answer to the downbeat.
void PluckEcho(B& b, int first, int end, int volume, int barAccent) {
  for (int r = first; r < end; r += 4) {
    const bool right = (r / 4) % 2;
    const int v = (barAccent >= 0 && r % 16 < 4) ? barAccent : volume - right * 6;
    b.Play(r, kEchoCh, Note(kMain[r / 16].root, 5), kPluck, v).Effect(r, kEchoCh, 'S', 0xD3);
    if (r > 0 && b.At(r - 1, kEchoCh).Empty()) b.Effect(r - 1, kEchoCh, 'S', right ? 0x8C : 0x83);
  }
}

// A riser: looped noise gliding up by portamento (F) as its volume climbs, from `from` to
// the pattern's end, and cut on the last row so the next downbeat lands after a breath.
// The pitch rises as the period shrinks: the slide is set to take C-3's period (856 x
// 8363 / rate in the command's units) down by at most three quarters, two octaves, over
// the riser's effect ticks, so it never runs into the top of the players' range.
void Riser(B& b, int from, int startVolume, int endVolume, int speed) {
  const double c3Period = 856.0 * 8363.0 / kNoiseMiddleCRate;
  const int slidingTicks = (63 - from) * (speed - 1);
  const int slide = std::max(1, static_cast<int>(0.75 * c3Period / slidingTicks));
  b.Play(from, kFxCh, Note(kC, 3), kNoise, startVolume);
  for (int r = from + 1; r < 63; ++r) {
    b.Effect(r, kFxCh, 'F', slide);
    if ((r - from) % 2 == 0) b.Volume(r, kFxCh, startVolume + (endVolume - startVolume) * (r - from) / (63 - from));
  }
  b.Cut(63, kFxCh);
}

}  // namespace assetgen::song
