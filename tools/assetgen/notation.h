// Writing patterns the way a musician thinks of them: notes by name, chords, bars of 16
// rows, and one call per cell.
#pragma once

#include <string_view>

#include "assetgen/s3m.h"

namespace assetgen {

// Semitones within the octave.
enum Pitch : int { kC = 0, kCs, kD, kDs, kE, kF, kFs, kG, kGs, kA, kAs, kB };

// A note as octave x 12 + semitone; C-4 (middle C) is 48.
constexpr int Note(int pitch, int octave) { return octave * 12 + pitch; }
constexpr std::uint8_t NoteByte(int note) { return static_cast<std::uint8_t>(((note / 12) << 4) | (note % 12)); }
constexpr int NoteOfByte(std::uint8_t b) { return (b >> 4) * 12 + (b & 15); }
// "A-4", "C#5", "^^" (note cut) or "..." / "." (nothing): returns -1 for nothing, -2 for a cut.
int ParseNote(std::string_view token);

struct Chord {
  int root;  // pitch class
  bool minor;
};

constexpr int kRowsPerBar = 16;

// Fills one pattern. Rows outside 0..63 are an error (thrown), so a mistyped row is
// caught when the song is built.
class PatternBuilder {
 public:
  // A note with an instrument; volume -1 leaves the volume column empty (the sample's
  // default volume applies).
  PatternBuilder& Play(int row, int channel, int note, int instrument, int volume = -1);
  PatternBuilder& Volume(int row, int channel, int volume);
  PatternBuilder& Effect(int row, int channel, char command, int info);
  PatternBuilder& Cut(int row, int channel);
  // A line of tokens, one per row from `row` on, for `instrument` at `volume`: notes by
  // name, "." for an empty row, "^" for a cut.
  PatternBuilder& Line(int row, int channel, std::string_view tokens, int instrument, int volume);
  const s3m::Cell& At(int row, int channel) const;
  const s3m::Pattern& Pattern() const { return pattern_; }

 private:
  s3m::Cell& Cell(int row, int channel);
  s3m::Pattern pattern_;
};

}  // namespace assetgen
