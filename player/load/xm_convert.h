// The XM cell conversion (notes, instruments, the volume column and the effects), the
// relative-note encoding, and the delta decoding of XM sample data.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "player/song.h"

namespace player {

// XM note 1..96 (C-0..B-7) to octave and semitone; 97 (key off) to FEh; 0 to no note.
// Values above 97 name no note either.
std::uint8_t ConvertXmNote(std::uint8_t note);

// XM effect type t and parameter x applied to a cell whose note, instrument and volume are
// already set (effect C moves into a free volume column, K replaces the note).
void ConvertXmEffect(PatternCell& cell, std::uint8_t type, std::uint8_t x, bool fxxAsSpeed);

// Decodes one XM cell from `data` starting at `position` into `cell`; returns the position
// after it. Fields past the end of the data are absent; a cell never reads past it.
std::size_t DecodeXmCell(std::span<const std::uint8_t> data, std::size_t position, PatternCell& cell, bool fxxAsSpeed);

// RelativeNote := q x 16 + r: r = note mod 12 in 0..11, q = (note - r) / 12, signed.
std::uint8_t XmRelativeNote(std::int8_t note);

// Delta decoding in place; the accumulator carries from one piece of a sample to the next.
// 8-bit: each byte := byte + previous result. 16-bit: each little-endian word := word +
// previous result (a trailing odd byte is no word and stays as it is).
void DeltaDecode8(std::span<std::uint8_t> piece, std::uint16_t& accumulator);
void DeltaDecode16(std::span<std::uint8_t> piece, std::uint16_t& accumulator);

// A 16-bit piece stored as 8-bit: the high byte of every word, packed into the first half.
// Returns the bytes kept.
std::size_t KeepHighBytes(std::span<std::uint8_t> piece);

}  // namespace player
