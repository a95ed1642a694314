// The S3M loader: header, channel map, orders, instruments, patterns with the command
// conversion, and the samples uploaded to card memory.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "player/song.h"

namespace player {

class LoadContext;

// Called by the load sequence once "SCRM" has been found at 44; stops at its first failure
// with LoadStatus set.
void LoadS3m(LoadContext& load);

// Per player channel, the last non-zero effect parameter seen while converting.
using S3mParameterMemory = std::array<std::uint8_t, kMaxChannels>;

// The end-of-row conversion of one cell whose command is still the S3M letter (A = 0 ...
// Z = 25, 7Fh none) into the internal numbering; `memory` is the channel's parameter memory,
// updated first when the parameter is not 0.
void ConvertS3mCell(PatternCell& cell, std::uint8_t& memory);

// Decodes the 64 rows of one packed S3M pattern (`packed`: the L bytes after its length
// word) through `channelMap` into RowBuffer, converting and packing each row. Data that ends
// before the 64th end-of-row leaves the remaining rows empty. False when a row did not fit.
bool DecodeS3mPattern(LoadContext& load, std::span<const std::uint8_t> packed,
                      const std::array<std::uint16_t, kMaxChannels>& channelMap, S3mParameterMemory& memory);

}  // namespace player
