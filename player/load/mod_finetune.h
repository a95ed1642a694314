// The middle-C rate of every finetune, shared by the MOD and XM loaders.
#pragma once

#include <array>
#include <cstdint>

namespace player {

// FinetuneRates: entry i = 8,363 x 2^((i - 128) / 1536), rounded to the nearest integer, so
// one entry is 1/128 of a semitone and entry 128 is the untuned 8,363 Hz. An XM finetune f
// (-128..127) is entry f + 128; a MOD finetune n (-8..7) counts as XM finetune n x 16.
// Built once, on first use.
const std::array<std::uint16_t, 256>& FinetuneRates();

// The rate of an XM finetune.
std::uint16_t MiddleCRateOfFinetune(std::int8_t xmFinetune);

// The rate of a MOD finetune byte: its low nibble, taken as signed.
std::uint16_t MiddleCRateOfModFinetune(std::uint8_t finetuneByte);

}  // namespace player
