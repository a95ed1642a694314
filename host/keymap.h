// SDL's keys as the PC keyboard sends them. SDL's scancodes are the USB HID keyboard usages,
// so the shared table of the PC's keys finds them by number.
#pragma once

#include <SDL_scancode.h>

#include <optional>

#include "host/set1_keys.h"

namespace host {

// Nullopt for keys the PC keyboard does not have.
inline std::optional<Set1Key> ToSet1(SDL_Scancode key) { return Set1FromUsage(static_cast<int>(key)); }

}  // namespace host
