// The MOD cell conversion: Amiga periods to notes and MOD commands to the internal numbering.
#pragma once

#include <array>
#include <cstdint>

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

}  // namespace player
