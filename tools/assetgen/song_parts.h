// The parts the song's orders are built from: drum figures, chord stabs, basses, melodies
// with their echo, risers and accents. Each writes the cells of its own channel, with the
// effect commands a tracker musician would use for it.
#pragma once

#include <array>
#include <string_view>

#include "assetgen/notation.h"
#include "assetgen/samples.h"

namespace assetgen::song {

// Channel duties. The show reads 0, 1, 3, 4 (strip jitter, orders 1-4), 2 (brightness,
// object size, colour-42 pulse), 8 (warp direction, orders 10-11), 11, 12 (pair strips,
// orders 4-5) and 13 (the beat, orders 5-9).
enum Channel : int {
  kHatCh = 0,      // closed hi-hat
  kOpenHatCh = 1,  // open hat, panned from side to side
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
  kEchoCh = 12,  // the lead's echo, delayed and quieter
  kKickCh = 13,  // the beat
  kChannelsUsed = 14,
};

// Ticks a row: speed 6 at tempo 125 makes a row 120 ms, four rows a beat; the calm section
// runs at speed 4 (80 ms, eight rows a beat).
constexpr int kSpeed = 6;
constexpr int kCalmSpeed = 4;

constexpr Chord kAmin{kA, true}, kFmaj{kF, false}, kCmaj{kC, false}, kGmaj{kG, false};
constexpr Chord kDmin{kD, true}, kEmaj{kE, false};
using Progression = std::array<Chord, 4>;  // one chord a bar
constexpr Progression kMain{kAmin, kFmaj, kCmaj, kGmaj};
constexpr Progression kBreakdown{kDmin, kAmin, kFmaj, kEmaj};

// Chord stabs sit between F-3 and E-4; the bass between E-2 and D#3.
int StabNote(Chord c);
int BassNote(Chord c);
int ChordSample(Chord c);
int ArpInfo(Chord c);  // J: +3 or +4, then +7 semitones

using B = PatternBuilder;

// The volume after one row of the volume slide D`info` at `speed`: the slide moves on every
// tick but the first (this song's tracker version leaves fast slides off), by x up when x is
// set, else by y down, within 0..64. Fine slides (DxF, DFy) move once, on the first tick.
int VolumeAfterSlide(int volume, int info, int speed = kSpeed);

// --- rhythm ----------------------------------------------------------------------------
void FourOnFloor(B& b, int volume, int fromBar = 0, int toBar = 4);
void HalfTimeKick(B& b, int volume);
void Hats(B& b, int loudest, int rows = 64);
void OffbeatOpenHats(B& b, int volume, int rows = 64);
void HatRoll(B& b, int from, int volume);
void Claps(B& b, int volume, int rows = 64);
void SnareRoll(B& b, int from, int volume, int speed = kSpeed);
void Tom(B& b, int row, int note, int volume);
void TomFill(B& b, int from, int volume);
void TomGroove(B& b, int volume);
void Crash(B& b, int row, int volume);
void HitAccent(B& b, int row, int volume);

// --- harmony ---------------------------------------------------------------------------
void PumpingStabs(B& b, const Progression& p, int peak, int slide, int accentPeak = -1);
void EighthStabs(B& b, const Progression& p, int peak);
void TightStabs(B& b, const Progression& p, int volume);
void HeldChords(B& b, const Progression& p, int volume, int slideInfo);
void PadRoots(B& b, const Progression& p, int volume, int bars = 4);
void Arpeggio(B& b, const Progression& p, int volume, int every, int octave = 5);
void OffbeatBass(B& b, const Progression& p, int volume);
void RollingBass(B& b, const Progression& p, int volume, int rows = 64);
void GlidingBass(B& b, const Progression& p, int volume, int bars = 4);
void BassDive(B& b, int row, int note, int volume);

// --- melody ----------------------------------------------------------------------------
// What a melody does with its held notes: the lead sings with a fine vibrato, bells shimmer
// with a tremolo; `glide` slurs each note into the next by tone portamento.
struct Phrasing {
  char command = 0;  // on the rows a note is held; 0 none
  int info = 0;
  bool glide = false;
};
constexpr Phrasing kSinging{'U', 0x63, false};
constexpr Phrasing kSlurred{'U', 0x63, true};
constexpr Phrasing kShimmer{'R', 0x42, false};
constexpr Phrasing kPlain{};

void Melody(B& b, int channel, std::string_view tokens, int instrument, int volume, Phrasing phrasing = kSinging);
void Echo(B& b, int from, int rowsLate, int ticksLate, int volume);
void PluckEcho(B& b, int first, int end, int volume, int barAccent = -1);
void Riser(B& b, int from, int startVolume, int endVolume, int speed = kSpeed);

}  // namespace assetgen::song
