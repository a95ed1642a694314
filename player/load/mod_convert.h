// The MOD cell conversion: Amiga periods to notes and MOD commands to the internal numbering.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "player/song.h"

namespace player {

// NoteOfPeriod: the note of every period 0..906. Octaves 3 to 5 use the 36 periods of the
// standard MOD table at finetune 0, octave 6 the octave-5 periods halved and rounded down;
// each period p takes the note with the largest period not above p, and the periods below
// the lowest (56) take C-7. Periods of 907 and up are halved first (see NoteOfModPeriod).
inline constexpr std::size_t kNoteOfPeriodSize = 907;
extern const std::array<std::uint8_t, kNoteOfPeriodSize> NoteOfPeriod;

// The note of a MOD cell's 12-bit period: FFh for 0; periods past the table come out one
// octave lower per halving.
std::uint8_t NoteOfModPeriod(std::uint16_t period);

// The set-panning parameter of MOD command 8 (and S3M X): A4h counts as 40h, then 0..80h
// spans 0..255. Larger values give 0 (hard left).
std::uint8_t ModPanParameter(std::uint8_t x);

// One MOD cell (bytes b0..b3 as stored) as a pattern cell. `fxxAsSpeed` makes every F a
// set-speed command.
PatternCell ConvertModCell(const std::uint8_t* cell, bool fxxAsSpeed);

// The two command sets of 15-sample modules. The first Soundtracker knew two commands:
// 1 arpeggio and 2 pitch bend. Its successors used the numbers later trackers kept, with
// their own D, E and F (ConvertSoundtrackerCell says how each is read).
enum class SoundtrackerCommands : std::uint8_t { kFirst, kLater };

// Which set the patterns (`patterns`: whole 4-channel patterns as stored) were written with.
// The first one when every command is 1 (with a parameter), 2 (bending one way) or none, and
// `samplesWithinFirstLimits` (no sample or loop start past the first version's 9,999 bytes);
// the later one otherwise.
SoundtrackerCommands SoundtrackerCommandsOf(std::span<const std::uint8_t> patterns, bool samplesWithinFirstLimits);

// Whether the D commands of a later-set pattern (`pattern`: its 64 x 4 cells) are pattern
// breaks: D meant a volume slide in some versions and a break in others. A pattern holds at
// most one or two breaks but slides in runs, so one or two Ds are breaks.
bool SoundtrackerDBreaks(std::span<const std::uint8_t> pattern);

// One cell of a 15-sample module. Notes and samples as in ConvertModCell; the commands:
//   first set:  1xy arpeggio; 20y portamento up y, 2x0 portamento down x; all else none.
//   later set:  D a pattern break to row 0 (the breaks of those versions named no row) when
//               `dBreaks`, else volume slide xy; E00/E01 the filter, other E none (an
//               automatic slide, not the extended commands); F sets the speed from its low
//               nibble only (none for 0); all else as ConvertModCell.
PatternCell ConvertSoundtrackerCell(const std::uint8_t* cell, SoundtrackerCommands commands, bool dBreaks);

}  // namespace player
