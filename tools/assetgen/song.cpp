// The composition: about three minutes in A minor at speed 6, tempo 125 (four rows a beat,
// a 64-row pattern of four bars lasts 7.68 s). Main progression Am-F-C-G, breakdown
// Dm-Am-F-E. Each order's pattern is built by the parts below; identical patterns are
// stored once, as a tracker musician would reuse them.
#include <array>
#include <string_view>
#include <vector>

#include "assetgen/music.h"
#include "assetgen/notation.h"
#include "assetgen/samples.h"

namespace assetgen {
namespace {

// Channel duties. The show reads 0, 1, 3, 4 (strip jitter, orders 1-4), 2 (brightness,
// object size, colour-42 pulse), 8 (warp direction, orders 10-11), 11, 12 (pair strips,
// orders 4-5) and 13 (the beat, orders 5-9).
enum Channel : int {
  kHatCh = 0,      // closed hi-hat
  kOpenHatCh = 1,  // open hat and shaker
  kStabCh = 2,     // pumping chord stab: loud, always moving
  kClapCh = 3,     // clap and snare rolls
  kArpCh = 4,      // plucked arpeggio
  kBassCh = 5,
  kLeadCh = 6,
  kCounterCh = 7,  // counter-melody
  kAccentCh = 8,   // crashes and hits
  kPadCh = 9,      // long pad
  kFxCh = 10,      // risers, and the speed/tempo/break commands
  kTomCh = 11,
  kEchoCh = 12,    // the lead's echo, delayed and quieter
  kKickCh = 13,    // the beat
  kChannelsUsed = 14,
};

constexpr Chord kAmin{kA, true}, kFmaj{kF, false}, kCmaj{kC, false}, kGmaj{kG, false};
constexpr Chord kDmin{kD, true}, kEmaj{kE, false};
using Progression = std::array<Chord, 4>;
constexpr Progression kMain{kAmin, kFmaj, kCmaj, kGmaj};
constexpr Progression kBreakdown{kDmin, kAmin, kFmaj, kEmaj};

// Chord stabs sit between F-3 and E-4; the bass between E-2 and D#3.
int StabNote(Chord c) { return c.root >= kF ? Note(c.root, 3) : Note(c.root, 4); }
int BassNote(Chord c) { return c.root >= kE ? Note(c.root, 2) : Note(c.root, 3); }
int ChordSample(Chord c) { return c.minor ? kMinorChord : kMajorChord; }
int ArpInfo(Chord c) { return c.minor ? 0x37 : 0x47; }  // J: +3 or +4, then +7 semitones

using B = PatternBuilder;

// --- rhythm --------------------------------------------------------------------------

// A bass drum on every beat of the bars [from, to).
void FourOnFloor(B& b, int volume, int from = 0, int to = 4) {
  for (int bar = from; bar < to; ++bar)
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
void Hats(B& b, int loudest, int rows = 64) {
  static constexpr int kAccents[16] = {16, 7, 12, 7, 16, 7, 12, 9, 16, 7, 12, 7, 16, 8, 13, 10};  // of 16
  for (int r = 0; r < rows; ++r) b.Play(r, kHatCh, Note(kC, 4), kClosedHat, kAccents[r % 16] * loudest / 16);
}

void OffbeatOpenHats(B& b, int volume, int rows = 64) {
  for (int r = 2; r < rows; r += 4) b.Play(r, kOpenHatCh, Note(kC, 4), kOpenHat, volume);
}

void Claps(B& b, int volume, int rows = 64) {
  for (int r = 4; r < rows; r += 8) b.Play(r, kClapCh, Note(kC, 4), kClap, volume);
}

// A snare roll over rows [from, 64): the retrigger quickens and the volume climbs.
void SnareRoll(B& b, int from, int startVolume, int endVolume) {
  const int rows = 64 - from;
  for (int i = 0; i < rows; ++i) {
    const int r = from + i;
    const int volume = startVolume + (endVolume - startVolume) * i / (rows - 1);
    b.Play(r, kClapCh, Note(kC, 4), kSnare, volume);
    const int interval = i < rows / 2 ? 3 : (i < rows * 3 / 4 ? 2 : 1);
    b.Effect(r, kClapCh, 'Q', interval);
  }
}

// Toms down the kit over the rows [from, from + 8).
void TomFill(B& b, int from, int volume) {
  static constexpr int kPitches[8] = {Note(kG, 4), Note(kG, 4), Note(kE, 4), Note(kE, 4),
                                      Note(kC, 4), Note(kC, 4), Note(kA, 3), Note(kA, 3)};
  for (int i = 0; i < 8; ++i) b.Play(from + i, kTomCh, kPitches[i], kTom, volume - (i % 2) * 10);
}

// A steady tom figure (two pitches on the off-beats) with a louder fill to end the pattern.
void TomGroove(B& b, int volume) {
  for (int r = 2; r < 56; r += 4) b.Play(r, kTomCh, (r / 4) % 2 ? Note(kE, 4) : Note(kG, 4), kTom, volume);
  TomFill(b, 56, 52);
}

// --- harmony -------------------------------------------------------------------------

// The pumping stab: a chord on every beat at `peak`, sliding down through the beat (D0y
// takes y off the volume on each tick after the first), so the level is never still.
void PumpingStabs(B& b, const Progression& p, int peak, int slide, int accentPeak = -1) {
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

void PadRoots(B& b, const Progression& p, int volume, int bars = 4) {
  for (int bar = 0; bar < bars; ++bar) b.Play(bar * 16, kPadCh, Note(p[bar].root, 4), kPad, volume);
}

// Plucks every `every` rows, arpeggiated over the chord with J, the octave alternating.
void Arpeggio(B& b, const Progression& p, int volume, int every, int octave = 5) {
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
void RollingBass(B& b, const Progression& p, int volume, int rows = 64) {
  static constexpr int kShape[4] = {0, 0, 12, 0};
  for (int r = 0; r < rows; ++r) {
    if (r % 4 == 0) continue;  // the kick owns the beat
    const Chord c = p[r / 16];
    b.Play(r, kBassCh, BassNote(c) + kShape[r % 4], kBass, volume - (r % 2) * 10);
  }
}

// Long roots that slide into the next bar's root with tone portamento (G).
void GlidingBass(B& b, const Progression& p, int volume, int bars = 4) {
  for (int bar = 0; bar < bars; ++bar) {
    b.Play(bar * 16, kBassCh, BassNote(p[bar]), kBass, volume);
    if (bar + 1 < bars) {
      b.Play(bar * 16 + 14, kBassCh, BassNote(p[bar + 1]), kBass).Effect(bar * 16 + 14, kBassCh, 'G', 0x18);
      b.Effect(bar * 16 + 15, kBassCh, 'G', 0x18);
    }
  }
}

// --- melody --------------------------------------------------------------------------

// A melody line on the lead channel, with vibrato on the rows that hold a note.
void Melody(B& b, int channel, std::string_view tokens, int instrument, int volume, int vibrato = 0x24) {
  b.Line(0, channel, tokens, instrument, volume);
  int held = 0;
  for (int r = 0; r < 64; ++r) {
    const s3m::Cell& c = b.At(r, channel);
    if (c.note != s3m::kNoNote) {
      held = 0;
      continue;
    }
    if (++held >= 2 && vibrato != 0 && c.command == 0) b.Effect(r, channel, 'H', vibrato);
  }
}

// The echo: every note of `from` again, `delay` ticks late (SDx), quieter, panned to
// alternate sides on the rows between.
void Echo(B& b, int from, int delay, int volume) {
  bool left = true;
  for (int r = 0; r < 64; ++r) {
    const s3m::Cell& c = b.At(r, from);
    if (c.note == s3m::kNoNote || c.note == s3m::kNoteCut) continue;
    b.Play(r, kEchoCh, NoteOfByte(c.note), c.instrument, volume).Effect(r, kEchoCh, 'S', 0xD0 | delay);
    if (r + 1 < 64 && b.At(r + 1, kEchoCh).Empty()) b.Effect(r + 1, kEchoCh, 'S', left ? 0x83 : 0x8C);
    left = !left;
  }
}

// The arpeggio's echo while the pair strips are on screen (orders 4 and 5, where channel
// 12 places them): a pluck on the chord's root a row after every beat, swinging between
// the sides. Played on its row rather than by note delay, so the strips follow it whatever
// the delay does.
void PluckEcho(B& b, int first, int end, int volume) {
  for (int r = first; r < end; r += 4) {
    b.Play(r, kEchoCh, Note(kMain[r / 16].root, 5), kPluck, volume - ((r / 4) % 2) * 6);
    b.Effect(r, kEchoCh, 'S', ((r / 4) % 2) ? 0x8C : 0x83);
  }
}

// A riser: looped noise gliding up (coarse portamento F) as its volume climbs.
void Riser(B& b, int from, int startVolume, int endVolume) {
  b.Play(from, kFxCh, Note(kC, 3), kNoise, startVolume);
  for (int r = from + 1; r < 64; ++r) {
    b.Effect(r, kFxCh, 'F', 0x06);
    if ((r - from) % 2 == 0) b.Volume(r, kFxCh, startVolume + (endVolume - startVolume) * (r - from) / (64 - from));
  }
}

void Crash(B& b, int row, int volume) { b.Play(row, kAccentCh, Note(kC, 4), kCrash, volume); }
void HitAccent(B& b, int row, int volume) { b.Play(row, kAccentCh, Note(kA, 4), kHit, volume); }

// Lead melodies, one token a row (64 rows, four bars over the progression).
constexpr std::string_view kMelodyA =
    "E-5 . . . A-5 . . . G-5 . E-5 . D-5 . C-5 .  "
    "C-5 . . . A-4 . . . C-5 . D-5 . E-5 . . .  "
    "G-5 . . . E-5 . . . D-5 . C-5 . D-5 . E-5 .  "
    "D-5 . . . B-4 . . . G-4 . A-4 . B-4 . D-5 .";
constexpr std::string_view kMelodyB =
    "E-5 . A-5 . E-5 . C-5 . E-5 . A-5 . B-5 . C-6 .  "
    "C-6 . . . A-5 . F-5 . A-5 . . . G-5 . F-5 .  "
    "E-5 . . . G-5 . E-5 . C-5 . . . D-5 . E-5 .  "
    "D-5 . . . . . B-4 . D-5 . G-5 . . . . .";
constexpr std::string_view kMelodyEnd =
    "C-6 . . . A-5 . . . F-5 . A-5 . C-6 . . .  "
    "D-6 . . . B-5 . . . G-5 . B-5 . D-6 . . .  "
    "B-5 . . . G#5 . . . E-5 . G#5 . B-5 . . .  "
    "A-5 . . . . . . . . . . . . . . .";
constexpr std::string_view kBreakdownLine =
    "F-5 . . . . . . . A-5 . . . . . G-5 .  "
    "E-5 . . . . . . . . . . . C-5 . . .  "
    "C-5 . . . . . . . F-5 . . . A-5 . . .  "
    "G#5 . . . . . . . B-5 . . . . . . .";
constexpr std::string_view kCounterLine =
    "C-5 . . . . . . . . . . . . . . .  A-4 . . . . . . . . . . . . . . .  "
    "G-4 . . . . . . . . . . . E-4 . . .  B-4 . . . . . . . D-5 . . . . . . .";
constexpr std::string_view kTitleLine =
    "C-6 . . . . . . . . . . . A-5 . . .  D-6 . . . . . . . . . . . B-5 . . .  "
    "E-6 . . . . . . . . . . . . . . .  . . . . . . . . . . . . . . . .";

// --- the orders ------------------------------------------------------------------------

// Order 0 sets the speed and the tempo itself, so the song plays the same when it loops
// back from the slower last order.
void SpeedAndTempo(B& b, int speed, int tempo) {
  b.Effect(0, kFxCh, 'A', speed);
  b.Effect(0, kTomCh, 'T', tempo);
}

// Order 0: the chords swell in over four bars, so the picture fades in with them: a chord
// on every beat, louder each time, with a fine slide up a step on the rows between (D1F),
// so the level climbs from 12 to 64; the pad and a riser underneath.
s3m::Pattern Intro() {
  B b;
  SpeedAndTempo(b, 6, 125);
  for (int r = 0; r < 64; ++r) {
    const Chord c = kMain[r / 16];
    if (r % 4 == 0) b.Play(r, kStabCh, StabNote(c), ChordSample(c), 12 + r * 13 / 15);
    else b.Effect(r, kStabCh, 'D', 0x1F);
  }
  for (int bar = 0; bar < 4; ++bar) b.Play(bar * 16, kPadCh, Note(kMain[bar].root, 4), kPad, 20 + bar * 8);
  b.Play(32, kBassCh, BassNote(kMain[2]), kBass, 30).Play(48, kBassCh, BassNote(kMain[3]), kBass, 36);
  Riser(b, 40, 10, 40);
  return b.Pattern();
}

// Orders 1 and 2: hats and the arpeggio; the bass and a soft half-time kick in order 2.
s3m::Pattern HatsAndArpeggio(bool withBass) {
  B b;
  Hats(b, 20);
  OffbeatOpenHats(b, 16);
  PumpingStabs(b, kMain, 60, 0x02);
  Arpeggio(b, kMain, 24, 2);
  PadRoots(b, kMain, 30);
  for (int r = 12; r < 64; r += 16) b.Play(r, kClapCh, Note(kC, 4), kClap, 14);  // ghost claps
  if (withBass) {
    OffbeatBass(b, kMain, 44);
    HalfTimeKick(b, 40);
  }
  return b.Pattern();
}

// Orders 3 and 4: the build. Claps and a steady kick; toms; in order 4 a tom groove, the
// arpeggio's echo, a riser and a snare roll into the drop.
s3m::Pattern Build(bool second) {
  B b;
  Hats(b, 22);
  OffbeatOpenHats(b, 18);
  PumpingStabs(b, kMain, 62, 0x02);
  Arpeggio(b, kMain, 26, 2);
  RollingBass(b, kMain, 46);
  PadRoots(b, kMain, 30);
  FourOnFloor(b, second ? 52 : 46);
  if (!second) {
    Claps(b, 26);
    TomFill(b, 24, 40);
    TomFill(b, 56, 50);
  } else {
    Claps(b, 30, 48);
    TomGroove(b, 34);
    PluckEcho(b, 1, 48, 26);
    SnareRoll(b, 48, 24, 58);
    Riser(b, 32, 12, 48);
  }
  return b.Pattern();
}

// Orders 5 and 6: the drop. The kick on every beat, loud; everything else around it.
s3m::Pattern Drop(bool second) {
  B b;
  FourOnFloor(b, 64);
  Claps(b, 40);
  Hats(b, 22);
  OffbeatOpenHats(b, 24);
  PumpingStabs(b, kMain, 64, 0x02);
  PadRoots(b, kMain, 28);
  if (!second) {
    Crash(b, 0, 56);
    OffbeatBass(b, kMain, 52);
    Arpeggio(b, kMain, 26, 2);
    for (int r = 6; r < 64; r += 8) b.Play(r, kTomCh, (r / 8) % 2 ? Note(kE, 4) : Note(kG, 4), kTom, 30);
    PluckEcho(b, 3, 64, 22);
    b.Play(60, kTomCh, Note(kA, 3), kTom, 56);
  } else {
    HitAccent(b, 0, 50);
    RollingBass(b, kMain, 50);
    Arpeggio(b, kMain, 24, 1, 6);
    Melody(b, kCounterCh, kCounterLine, kBell, 34);
    TomFill(b, 56, 54);
  }
  return b.Pattern();
}

// Order 7: the breakdown, Dm-Am-F-E in half time; held chords and a lone melody.
s3m::Pattern Breakdown() {
  B b;
  HalfTimeKick(b, 62);
  for (int r = 8; r < 64; r += 16) b.Play(r, kClapCh, Note(kC, 4), kClap, 36).Play(r + 3, kClapCh, Note(kC, 4), kClap, 12);
  HeldChords(b, kBreakdown, 56, 0xF1);
  for (int bar = 0; bar < 4; ++bar) b.Play(bar * 16, kPadCh, Note(kBreakdown[bar].root, 4), kPad, 40);
  GlidingBass(b, kBreakdown, 48);
  Melody(b, kLeadCh, kBreakdownLine, kBell, 40);
  Echo(b, kLeadCh, 3, 20);
  OffbeatOpenHats(b, 12);
  Riser(b, 48, 10, 44);
  return b.Pattern();
}

// Orders 8 and 9: the groove with the lead (the object scene: the stab's level is the
// object's size, pulsing on the eighths).
s3m::Pattern Groove(bool second) {
  B b;
  FourOnFloor(b, 64);
  Claps(b, 38);
  Hats(b, 20);
  OffbeatOpenHats(b, 22);
  EighthStabs(b, kMain, 64);
  OffbeatBass(b, kMain, 50);
  PadRoots(b, kMain, 26);
  Melody(b, kLeadCh, second ? kMelodyB : kMelodyA, kLead, 42);
  Echo(b, kLeadCh, 3, 20);
  if (!second) Crash(b, 0, 52);
  else {
    Arpeggio(b, kMain, 20, 4, 6);
    Melody(b, kCounterCh, kCounterLine, kBell, 30);
    TomFill(b, 56, 50);
  }
  return b.Pattern();
}

// Orders 10 and 11: driving, with loud crashes and hits on channel 8 (each turns the
// warp round); order 11 winds down over three bars and breaks to the next order.
s3m::Pattern Driving() {
  B b;
  FourOnFloor(b, 64);
  Claps(b, 40);
  Hats(b, 24);
  OffbeatOpenHats(b, 24);
  PumpingStabs(b, kMain, 62, 0x02);
  RollingBass(b, kMain, 52);
  Melody(b, kLeadCh, kMelodyB, kLead, 40);
  Echo(b, kLeadCh, 3, 20);
  Crash(b, 0, 64);
  HitAccent(b, 24, 64);
  Crash(b, 32, 64);
  HitAccent(b, 56, 64);
  Arpeggio(b, kMain, 22, 2, 6);
  return b.Pattern();
}

s3m::Pattern WindDown() {
  B b;
  constexpr Progression kWind{kFmaj, kGmaj, kAmin, kAmin};
  FourOnFloor(b, 60, 0, 2);
  Hats(b, 18, 32);
  Claps(b, 34, 32);
  HeldChords(b, kWind, 60, 0xF1);
  GlidingBass(b, kWind, 48, 3);
  PadRoots(b, kWind, 40, 3);
  Crash(b, 0, 64);
  HitAccent(b, 32, 64);
  Melody(b, kLeadCh, "C-6 . . . . . . . . . . . A-5 . . .  D-6 . . . . . . . . . . . B-5 . . .  "
                     "A-5 . . . . . . . . . . . . . . .", kLead, 36);
  b.Effect(47, kFxCh, 'C', 0x00);  // break: three bars, then the next order
  return b.Pattern();
}

// Orders 12 to 14: tight stabs on every fourth row, where the flashes of the text scene
// fall; a driving kit under them.
s3m::Pattern Rhythm(int which) {
  static constexpr Progression kProgressions[3] = {{kAmin, kAmin, kFmaj, kGmaj}, {kAmin, kAmin, kCmaj, kGmaj}, {kDmin, kDmin, kFmaj, kEmaj}};
  const Progression& p = kProgressions[which];
  B b;
  FourOnFloor(b, 62);
  Claps(b, 40);
  Hats(b, 24);
  TightStabs(b, p, 60);
  RollingBass(b, p, 50);
  Arpeggio(b, p, 20, 2, 5);
  if (which >= 1) {
    OffbeatOpenHats(b, 20);
    Melody(b, kLeadCh, which == 1 ? kMelodyA : kMelodyB, kLead, 34, 0);
    Echo(b, kLeadCh, 2, 16);
  }
  if (which == 2) {
    Crash(b, 0, 50);
    SnareRoll(b, 48, 26, 60);
    Riser(b, 40, 10, 44);
  }
  return b.Pattern();
}

// Order 15: the title. Big held chords, crashes on each bar, a held lead.
s3m::Pattern Title() {
  constexpr Progression kTitle{kFmaj, kGmaj, kAmin, kAmin};
  B b;
  FourOnFloor(b, 58);
  Claps(b, 36);
  HeldChords(b, kTitle, 60, 0xF1);
  for (int bar = 0; bar < 3; ++bar) b.Play(bar * 16, kAccentCh, Note(kC, 4), bar == 2 ? kHit : kCrash, 56);
  PadRoots(b, kTitle, 44);
  GlidingBass(b, kTitle, 52);
  Melody(b, kLeadCh, kTitleLine, kLead, 44);
  Echo(b, kLeadCh, 3, 20);
  OffbeatOpenHats(b, 20);
  TomFill(b, 48, 46);
  TomFill(b, 56, 52);
  return b.Pattern();
}

// Orders 16 to 19: calm and melodic at speed 4 (a row is 80 ms), so each pattern lasts
// 5.12 s and the four 20.5 s. Eight rows a beat: two bars of 32 rows per pattern.
s3m::Pattern Calm(int which) {
  static constexpr Chord kBars[4][2] = {{kFmaj, kCmaj}, {kGmaj, kAmin}, {kDmin, kAmin}, {kFmaj, kEmaj}};
  static constexpr std::string_view kBells[4] = {
      "A-5 . . . . . . . . . . . C-6 . . . A-5 . . . . . . . G-5 . . . . . . .  "
      "E-5 . . . . . . . G-5 . . . . . . . C-6 . . . . . . . B-5 . . . . . . .",
      "B-5 . . . . . . . D-6 . . . . . . . B-5 . . . . . . . G-5 . . . . . . .  "
      "A-5 . . . . . . . . . . . E-5 . . . A-5 . . . . . . . C-6 . . . . . . .",
      "D-6 . . . . . . . C-6 . . . . . . . A-5 . . . . . . . F-5 . . . . . . .  "
      "E-5 . . . . . . . A-5 . . . . . . . C-6 . . . . . . . B-5 . . . . . . .",
      "A-5 . . . . . . . C-6 . . . . . . . F-6 . . . . . . . E-6 . . . . . . .  "
      "G#5 . . . . . . . B-5 . . . . . . . E-6 . . . . . . . . . . . . . . .",
  };
  B b;
  if (which == 0) b.Effect(0, kFxCh, 'A', 4);
  for (int half = 0; half < 2; ++half) {
    const Chord c = kBars[which][half];
    const int r = half * 32;
    b.Play(r, kStabCh, StabNote(c), ChordSample(c), 40);
    for (int k = 1; k < 32; k += 2) b.Effect(r + k, kStabCh, 'D', 0xF1);
    b.Play(r, kPadCh, Note(c.root, 4), kPad, 44);
    b.Play(r, kBassCh, BassNote(c), kBass, 40).Play(r + 24, kBassCh, BassNote(c) + 12, kBass, 28);
    b.Play(r, kKickCh, Note(kC, 4), kKick, 34);
    for (int k = 0; k < 32; k += 4) {
      b.Play(r + k, kArpCh, Note(c.root, 5), kPluck, 16 + (k % 8 == 0 ? 4 : 0));
      b.Effect(r + k, kArpCh, 'J', ArpInfo(c)).Effect(r + k + 1, kArpCh, 'J', ArpInfo(c));
    }
  }
  for (int r = 4; r < 64; r += 8) b.Play(r, kHatCh, Note(kC, 4), kClosedHat, 10);
  Melody(b, kLeadCh, kBells[which], kBell, 46, 0);
  Echo(b, kLeadCh, 2, 22);
  if (which == 3) {
    SnareRoll(b, 48, 16, 50);
    Riser(b, 32, 8, 44);
  }
  return b.Pattern();
}

// Orders 20 to 24: the finale. Stabs at 56 with accents at full volume on each bar's
// first beat, where the keyword colour pulses white; crashes and hits with them.
s3m::Pattern Finale(int which) {
  static constexpr Progression kEnding{kFmaj, kGmaj, kEmaj, kAmin};
  const bool ending = which == 4;
  const Progression& p = ending ? kEnding : kMain;
  B b;
  if (which == 0) b.Effect(0, kFxCh, 'A', 6);
  FourOnFloor(b, 64);
  Claps(b, 40);
  Hats(b, 24);
  OffbeatOpenHats(b, 24);
  PumpingStabs(b, p, 56, 0x02, 64);
  for (int bar = 0; bar < 4; ++bar) {
    if (bar % 2 == 0) Crash(b, bar * 16, 54);
    else HitAccent(b, bar * 16, 54);
  }
  if (which % 2 == 0) {
    OffbeatBass(b, p, 52);
  } else {
    RollingBass(b, p, 50);
  }
  PadRoots(b, p, 26);
  const std::string_view line = ending ? kMelodyEnd : (which % 2 == 0 ? kMelodyA : kMelodyB);
  Melody(b, kLeadCh, line, kLead, 44);
  Echo(b, kLeadCh, 3, 20);
  if (which >= 1) Arpeggio(b, p, 20, 2, 6);
  if (which == 1 || which == 3) Melody(b, kCounterCh, kCounterLine, kBell, 30);
  if (which == 3) TomGroove(b, 30);
  if (ending) SnareRoll(b, 56, 30, 60);
  return b.Pattern();
}

// Order 25: the last chord, slower (tempo 100), ringing while it fades a step a row. The
// show stops the music about 1.8 s in, during its closing fade.
s3m::Pattern LastChord() {
  B b;
  b.Effect(0, kTomCh, 'T', 100);
  b.Play(0, kStabCh, StabNote(kAmin), kMinorChord, 56);
  b.Play(0, kPadCh, Note(kA, 4), kPad, 46);
  b.Play(0, kBassCh, Note(kA, 2), kBass, 50);
  b.Play(0, kLeadCh, Note(kE, 5), kBell, 42).Play(0, kCounterCh, Note(kA, 5), kBell, 36);
  b.Play(0, kKickCh, Note(kC, 4), kKick, 48);
  Crash(b, 0, 46);
  for (int r = 1; r < 64; ++r) {
    b.Effect(r, kStabCh, 'D', 0xF1);
    b.Effect(r, kPadCh, 'D', 0xF1);
    if (r % 2 == 0) b.Effect(r, kBassCh, 'D', 0xF1);
  }
  b.Cut(63, kBassCh);
  return b.Pattern();
}

bool SamePattern(const s3m::Pattern& a, const s3m::Pattern& b) { return s3m::PackPattern(a) == s3m::PackPattern(b); }

}  // namespace

s3m::Module ComposeSong() {
  std::vector<s3m::Pattern> timeline = {
      Intro(),         HatsAndArpeggio(false), HatsAndArpeggio(true), Build(false), Build(true),
      Drop(false),     Drop(true),             Breakdown(),           Groove(false), Groove(true),
      Driving(),       WindDown(),             Rhythm(0),             Rhythm(1),     Rhythm(2),
      Title(),         Calm(0),                Calm(1),               Calm(2),       Calm(3),
      Finale(0),       Finale(1),              Finale(2),             Finale(3),     Finale(4),
      LastChord(),
  };
  s3m::Module m;
  m.title = "zorbeline";
  m.initialSpeed = 6;
  m.initialTempo = 125;
  m.globalVolume = 58;  // headroom: fourteen voices at full volume stay below the card's clip
  m.masterVolume = 0x80 | 0x30;  // stereo, master volume 48
  for (const s3m::Pattern& p : timeline) {
    std::size_t found = m.patterns.size();
    for (std::size_t k = 0; k < m.patterns.size(); ++k)
      if (SamePattern(m.patterns[k], p)) found = k;
    if (found == m.patterns.size()) m.patterns.push_back(p);
    m.orders.push_back(static_cast<std::uint8_t>(found));
  }
  m.samples = MakeSamples();
  // Channels 0-13 in use; odd ones to the right, even ones to the left, as the card's
  // default setting places them, refined by the pan table (0 left .. 15 right).
  static constexpr std::uint8_t kPans[kChannelsUsed] = {
      5,  // hat, a little left
      10, // open hat, a little right
      7,  // stab, centre
      8,  // clap, centre
      4,  // arpeggio, left
      7,  // bass, centre
      8,  // lead, centre
      11, // counter-melody, right
      9,  // accents, near centre
      6,  // pad, near centre
      9,  // effects
      5,  // toms, left of centre
      12, // echo, right
      7,  // kick, centre
  };
  for (int ch = 0; ch < s3m::kChannels; ++ch) {
    if (ch < kChannelsUsed) {
      m.channelSettings[ch] = static_cast<std::uint8_t>(ch % 2 == 0 ? ch / 2 : 8 + ch / 2);
      m.pans[ch] = kPans[ch];
    } else {
      m.channelSettings[ch] = 255;
    }
  }
  return m;
}

Bytes MakeModule() { return s3m::WriteModule(ComposeSong()); }

}  // namespace assetgen
