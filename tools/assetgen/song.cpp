// The composition: about three minutes in A minor at speed 6, tempo 125 (four rows a beat,
// a 64-row pattern of four bars lasts 7.68 s). Main progression Am-F-C-G, breakdown
// Dm-Am-F-E. Each order's pattern is built from the parts of song_parts.h; identical
// patterns are stored once, as a tracker musician would reuse them.
#include <string_view>
#include <vector>

#include "assetgen/music.h"
#include "assetgen/song_parts.h"

namespace assetgen {
namespace {

using namespace song;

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
// back from the slower last order; order 12 sets them again after order 11's slowing down.
void SpeedAndTempo(B& b, int speed, int tempo) {
  b.Effect(0, kFxCh, 'A', speed);
  b.Effect(0, kTomCh, 'T', tempo);
}

// Order 0: the chord swells in by volume slides on every row, so its level, and with it the
// picture's brightness, follows it tick by tick. Each beat climbs on three rows and eases
// on the fourth (D10 D10 D10 D01: +10 a beat, from 4) until the chord is near the top,
// after five beats; from there it breathes with the beat (D10 D10 D01 D01) between 54 and
// 64.
// Each bar's new chord takes up the volume where the slides have brought it. The pad
// swells in under it by fine slides (D1F, a step a row) and a riser leads into order 1.
s3m::Pattern Intro() {
  static constexpr int kClimb[4] = {0x10, 0x10, 0x10, 0x01};
  static constexpr int kBreath[4] = {0x10, 0x10, 0x01, 0x01};
  B b;
  SpeedAndTempo(b, kSpeed, 125);
  int chord = 4, pad = 12;
  const int* shape = kClimb;
  for (int r = 0; r < 64; ++r) {
    if (r % 16 == 0) {
      const Chord c = kMain[r / 16];
      b.Play(r, kStabCh, StabNote(c), ChordSample(c), chord);
      b.Play(r, kPadCh, Note(c.root, 4), kPad, pad);
    }
    if (r % 4 == 0 && chord >= 54) shape = kBreath;
    b.Effect(r, kStabCh, 'D', shape[r % 4]);
    b.Effect(r, kPadCh, 'D', 0x1F);
    chord = VolumeAfterSlide(chord, shape[r % 4]);
    pad = VolumeAfterSlide(pad, 0x1F);
  }
  b.Play(32, kBassCh, BassNote(kMain[2]), kBass, 30).Play(48, kBassCh, BassNote(kMain[3]), kBass, 36);
  b.Cut(63, kBassCh);  // the bass comes back in order 2
  Riser(b, 40, 10, 40);
  return b.Pattern();
}

// The phrase's loud hits on the strips' channels (orders 1 to 4): the arpeggio's first
// pluck and an open hat that rings into the next phrase.
void PhraseAccents(B& b) {
  b.Volume(0, kArpCh, 42);
  b.Play(62, kOpenHatCh, Note(kC, 4), kOpenHat, 44);
}

// Orders 1 and 2: hats and the arpeggio; the bass and a soft half-time kick in order 2.
s3m::Pattern HatsAndArpeggio(bool withBass) {
  B b;
  Hats(b, 20);
  OffbeatOpenHats(b, 16);
  PumpingStabs(b, kMain, 60, 0x02);
  Arpeggio(b, kMain, 24, 2);
  PhraseAccents(b);
  PadRoots(b, kMain, 30);
  for (int r = 12; r < 64; r += 16) b.Play(r, kClapCh, Note(kC, 4), kClap, 14);  // ghost claps
  if (withBass) {
    OffbeatBass(b, kMain, 44);
    HalfTimeKick(b, 40);
  }
  return b.Pattern();
}

// Orders 3 and 4: the build. Claps and a steady kick; toms and a hat roll; in order 4 a
// tom groove, the arpeggio's echo, a riser and a snare roll into the drop.
s3m::Pattern Build(bool second) {
  B b;
  Hats(b, 22);
  OffbeatOpenHats(b, 18);
  PumpingStabs(b, kMain, 62, 0x02);
  Arpeggio(b, kMain, 26, 2);
  PhraseAccents(b);
  RollingBass(b, kMain, 46);
  PadRoots(b, kMain, 30);
  FourOnFloor(b, second ? 52 : 46);
  if (!second) {
    Claps(b, 26);
    TomFill(b, 24, 40);
    TomFill(b, 56, 50);
    HatRoll(b, 60, 30);
  } else {
    Claps(b, 30, 48);
    TomGroove(b, 34);
    PluckEcho(b, 1, 48, 26);
    SnareRoll(b, 48, 26);
    Riser(b, 32, 12, 48);
  }
  return b.Pattern();
}

// Orders 5 and 6: the drop. The kick on every beat, loud; everything else around it. Order
// 6 ends with the bass falling away into the breakdown.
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
    for (int r = 6; r < 64; r += 8) Tom(b, r, (r / 8) % 2 ? Note(kE, 4) : Note(kG, 4), 30);
    PluckEcho(b, 3, 64, 22, 44);
    Tom(b, 60, Note(kA, 3), 56);
  } else {
    HitAccent(b, 0, 50);
    RollingBass(b, kMain, 50, 60);
    BassDive(b, 60, BassNote(kGmaj) + 12, 50);
    Arpeggio(b, kMain, 24, 1, 6);
    Melody(b, kCounterCh, kCounterLine, kBell, 34, kShimmer);
    TomFill(b, 56, 54);
  }
  return b.Pattern();
}

// Order 7: the breakdown, Dm-Am-F-E in half time; held chords over a pad that drifts with
// a slow vibrato, a softer bass, and a lone lead that slurs from note to note, with its
// echo.
s3m::Pattern Breakdown() {
  B b;
  HalfTimeKick(b, 62);
  for (int r = 8; r < 64; r += 16)
    b.Play(r, kClapCh, Note(kC, 4), kClap, 36).Play(r + 3, kClapCh, Note(kC, 4), kClap, 12);
  HeldChords(b, kBreakdown, 56, 0xF1);
  for (int r = 0; r < 64; ++r) {
    if (r % 16 == 0) b.Play(r, kPadCh, Note(kBreakdown[r / 16].root, 4), kPad, 40);
    else b.Effect(r, kPadCh, 'H', 0x21);  // 1.6 Hz, a fifth of a semitone
  }
  GlidingBass(b, kBreakdown, 38);
  Melody(b, kLeadCh, kBreakdownLine, kLead, 40, kSlurred);
  Echo(b, kLeadCh, 1, 3, 20);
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
  Echo(b, kLeadCh, 1, 3, 20);
  if (!second) Crash(b, 0, 52);
  else {
    Arpeggio(b, kMain, 20, 4, 6);
    Melody(b, kCounterCh, kCounterLine, kBell, 30, kShimmer);
    TomFill(b, 56, 44);
  }
  return b.Pattern();
}

// Orders 10 and 11: driving, with loud crashes and hits on channel 8 (each turns the
// warp round); order 11 winds down over three bars, slowing as it goes (the tempo steps
// down in its last bar and a half), and breaks to the next order.
s3m::Pattern Driving() {
  B b;
  FourOnFloor(b, 64);
  Claps(b, 40);
  Hats(b, 24);
  OffbeatOpenHats(b, 24);
  PumpingStabs(b, kMain, 62, 0x02);
  RollingBass(b, kMain, 52);
  PadRoots(b, kMain, 26);
  Melody(b, kLeadCh, kMelodyB, kLead, 40, kSlurred);
  Echo(b, kLeadCh, 1, 3, 20);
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
  Melody(b, kLeadCh,
         "C-6 . . . . . . . . . . . A-5 . . .  D-6 . . . . . . . . . . . B-5 . . .  "
         "A-5 . . . . . . . . . . . . . . .",
         kLead, 36);
  Echo(b, kLeadCh, 1, 3, 18);
  b.Effect(24, kFxCh, 'T', 118).Effect(32, kFxCh, 'T', 110).Effect(40, kFxCh, 'T', 100);
  // The last bar's pad, lead and echo fade two steps a row (DF2, in place of the lead's
  // vibrato) and stop before the break: order 12 starts from silence.
  for (int r = 33; r < 47; ++r)
    for (int ch : {kPadCh, kLeadCh, kEchoCh})
      if (b.At(r, ch).command == 0 || b.At(r, ch).command == s3m::Command('U')) b.Effect(r, ch, 'D', 0xF2);
  for (int ch : {kPadCh, kLeadCh, kEchoCh, kBassCh}) b.Cut(47, ch);
  b.Effect(47, kFxCh, 'C', 0x00);  // break: three bars, then the next order
  return b.Pattern();
}

// Orders 12 to 14: tight stabs on every fourth row, where the flashes of the text scene
// fall; a driving kit under them, back at full tempo.
s3m::Pattern Rhythm(int which) {
  static constexpr Progression kProgressions[3] = {
      {kAmin, kAmin, kFmaj, kGmaj}, {kAmin, kAmin, kCmaj, kGmaj}, {kDmin, kDmin, kFmaj, kEmaj}};
  const Progression& p = kProgressions[which];
  B b;
  if (which == 0) SpeedAndTempo(b, kSpeed, 125);
  FourOnFloor(b, 62);
  Claps(b, 40);
  Hats(b, 24);
  TightStabs(b, p, 60);
  RollingBass(b, p, 50);
  Arpeggio(b, p, 20, 2, 5);
  if (which >= 1) {
    OffbeatOpenHats(b, 20);
    Melody(b, kLeadCh, which == 1 ? kMelodyA : kMelodyB, kLead, 34, kPlain);
    Echo(b, kLeadCh, 1, 3, 16);
  }
  if (which == 2) {
    Crash(b, 0, 50);
    SnareRoll(b, 48, 28);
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
  Echo(b, kLeadCh, 1, 3, 20);
  OffbeatOpenHats(b, 20);
  TomFill(b, 48, 46);
  TomFill(b, 56, 52);
  return b.Pattern();
}

// Orders 16 to 19: calm and melodic at speed 4 (a row is 80 ms), so each pattern lasts
// 5.12 s and the four 20.5 s. Eight rows a beat: two bars of 32 rows per pattern. The
// chords come in softly, from inside their sample past the stab's bright start (sample
// offset O20, 8,192 samples in); bells with a tremolo, and their echo.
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
  if (which == 0) b.Effect(0, kFxCh, 'A', kCalmSpeed);
  for (int half = 0; half < 2; ++half) {
    const Chord c = kBars[which][half];
    const int r = half * 32;
    b.Play(r, kStabCh, StabNote(c), ChordSample(c), 40).Effect(r, kStabCh, 'O', 0x20);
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
  Melody(b, kLeadCh, kBells[which], kBell, 46, kShimmer);
  Echo(b, kLeadCh, 2, 2, 22);
  if (which == 3) {
    SnareRoll(b, 48, 16, kCalmSpeed);
    Riser(b, 32, 8, 44, kCalmSpeed);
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
  if (which == 0) b.Effect(0, kFxCh, 'A', kSpeed);
  FourOnFloor(b, 64);
  Claps(b, 40);
  Hats(b, 24);
  OffbeatOpenHats(b, 24);
  PumpingStabs(b, p, 56, 0x02, 64);
  for (int bar = 0; bar < 4; ++bar) {
    if (bar % 2 == 0) Crash(b, bar * 16, 46);
    else HitAccent(b, bar * 16, 46);
  }
  if (which % 2 == 0) {
    OffbeatBass(b, p, 52);
  } else {
    RollingBass(b, p, 50);
  }
  PadRoots(b, p, 26);
  const std::string_view line = ending ? kMelodyEnd : (which % 2 == 0 ? kMelodyA : kMelodyB);
  // The densest section: the lead sits a little lower, so the card's sum keeps headroom.
  Melody(b, kLeadCh, line, kLead, 38, which % 2 == 0 ? kSinging : kSlurred);
  Echo(b, kLeadCh, 1, 3, 18);
  if (which >= 1) Arpeggio(b, p, 20, 2, 6);
  if (which == 1 || which == 3) Melody(b, kCounterCh, kCounterLine, kBell, 26, kShimmer);
  if (which == 3) TomGroove(b, 30);
  if (ending) SnareRoll(b, 56, 34);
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
    b.Effect(r, kEchoCh, 'D', 0xF1);  // the finale's last echo rings on under the chord
    if (r % 2 == 0) b.Effect(r, kBassCh, 'D', 0xF1);
  }
  b.Cut(63, kBassCh);
  return b.Pattern();
}

bool SamePattern(const s3m::Pattern& a, const s3m::Pattern& b) { return s3m::PackPattern(a) == s3m::PackPattern(b); }

}  // namespace

s3m::Module ComposeSong() {
  std::vector<s3m::Pattern> timeline = {
      // clang-format off
      Intro(),         HatsAndArpeggio(false), HatsAndArpeggio(true), Build(false), Build(true),
      Drop(false),     Drop(true),             Breakdown(),           Groove(false), Groove(true),
      Driving(),       WindDown(),             Rhythm(0),             Rhythm(1),     Rhythm(2),
      Title(),         Calm(0),                Calm(1),               Calm(2),       Calm(3),
      Finale(0),       Finale(1),              Finale(2),             Finale(3),     Finale(4),
      LastChord(),
      // clang-format on
  };
  s3m::Module m;
  m.title = "zorbeline";
  m.initialSpeed = kSpeed;
  m.initialTempo = 125;
  m.globalVolume = 58;           // headroom: fourteen voices at full volume stay below the card's clip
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
      5,   // hat, a little left
      10,  // open hat, a little right (its hits then swing from side to side)
      7,   // stab, centre
      8,   // clap, centre
      4,   // arpeggio, left
      7,   // bass, centre
      8,   // lead, centre
      11,  // counter-melody, right
      9,   // accents, near centre
      6,   // pad, near centre
      9,   // effects
      5,   // toms, left of centre (each tom then placed by its pitch)
      12,  // echo, right
      7,   // kick, centre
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
