// Host keys as the PC keyboard sends them: set-1 make codes, break codes with bit 7 set, and
// the E0h prefix before the keys of the extended block (arrows, the navigation keys).
#pragma once

#include <SDL_scancode.h>

#include <cstdint>
#include <optional>

namespace host {

struct Set1Key {
  std::uint8_t code = 0;
  bool extended = false;
};

// Nullopt for keys the PC keyboard does not have.
std::optional<Set1Key> ToSet1(SDL_Scancode key);

// The bytes of a press or release, in sending order; returns how many (1 or 2).
int Set1Bytes(const Set1Key& key, bool press, std::uint8_t out[2]);

}  // namespace host
