// The show's two palettes and what it does with them: write one to the DAC, fade the working
// palette a step towards black, scale it from the source palette by a music level. Also the
// block reader through which the show reads palette files and other raw data files.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "machine/machine.h"

namespace video {

// 256 entries of red, green, blue, each a 6-bit DAC value 0..63, entry 0 first.
using Palette = std::array<std::uint8_t, 768>;

// DAC ports: the write index, then three data bytes per entry; the DAC moves on to the next
// entry after each third byte.
constexpr std::uint16_t kDacWriteIndexPort = 0x3C8;
constexpr std::uint16_t kDacDataPort = 0x3C9;

// The palette module's state, one instance for the whole run. Contents are undefined (zero
// here) until the first palette file is read into them.
struct Palettes {
  Palette WorkPalette{};    // what FadeStepDown, ScalePalette and ShowWorkPalette write
  Palette SourcePalette{};  // the fixed reference ScalePalette scales from
};

// The one way palette bytes reach the DAC: the index `firstEntry`, then every byte of
// `rgb` to the data port in one run (768 bytes for a whole palette, 3 for one entry).
// No retrace wait. Values above 63 go out as they are; the DAC keeps their low 6 bits.
void WriteDac(machine::Machine& m, std::uint8_t firstEntry, std::span<const std::uint8_t> rgb);

// All 256 entries of the named palette to the DAC, entry 0 first; no retrace wait.
void ShowWorkPalette(machine::Machine& m, const Palettes& palettes);
void ShowSourcePalette(machine::Machine& m, const Palettes& palettes);

// Lowers each byte of WorkPalette that is above 0 by one, then ShowWorkPalette.
void FadeStepDown(machine::Machine& m, Palettes& palettes);

// WorkPalette[k] := (SourcePalette[k] x level) >> 6 for every byte, then waits for the
// retrace and shows WorkPalette, so a per-frame brightness change lands between frames.
void ScalePalette(machine::Machine& m, Palettes& palettes, std::uint8_t level);

// Reads the low 16 bits of `size` bytes of `fileName` from byte `position` into `buffer`.
// Any failure (missing file, seek, fewer bytes than asked) ends the program with its
// run-time error; there is no partial result.
void LoadBlock(machine::Machine& m, std::string_view fileName, machine::FarPointer buffer, std::int32_t size,
               std::int32_t position);
// The same into a buffer of the program's own data (a palette). `buffer` must hold the count.
void LoadBlock(machine::Machine& m, std::string_view fileName, std::span<std::uint8_t> buffer, std::int32_t size,
               std::int32_t position);

}  // namespace video
