// The command vocabulary's actions: two tables of 128 actions indexed by the internal command
// number, one for tick 0 of a row and one for its effect ticks, and the same pair for the
// volume column's commands, indexed by the volume byte's high nibble. Slots without an
// action point to the shared NoEffect.
#pragma once

#include <array>
#include <cstdint>

namespace player {

class Playback;
struct ChannelState;

using EffectAction = void (*)(Playback& p, ChannelState& c, std::uint8_t parameter);

void NoEffect(Playback& p, ChannelState& c, std::uint8_t parameter);

extern const std::array<EffectAction, 128> RowEffectTable;
extern const std::array<EffectAction, 128> TickEffectTable;
// Volume-column commands 41h..EFh by high nibble (4..E); the action gets the whole byte.
extern const std::array<EffectAction, 16> VolumeColumnRowTable;
extern const std::array<EffectAction, 16> VolumeColumnTickTable;

// The volume byte is a command (strictly between 40h and F0h).
constexpr bool IsVolumeColumnCommand(std::uint8_t volume) { return volume > 0x40 && volume < 0xF0; }

}  // namespace player
