// The PC keyboard's keys as the keyboard controller sends them: set-1 make codes, break codes
// with bit 7 set, and the E0h prefix before the keys of the extended block (arrows, the
// navigation keys). Host keys are found by their USB HID keyboard usage (what SDL's
// scancodes are) or by the browser's KeyboardEvent.code name; both name positions on the
// keyboard, not the characters printed on them.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace host {

struct Set1Key {
  std::uint8_t code = 0;
  bool extended = false;
};

// Nullopt for keys the PC keyboard does not have (F11 among them: the hosts keep it for
// their fullscreen toggle).
std::optional<Set1Key> Set1FromUsage(int usbUsage);
std::optional<Set1Key> Set1FromDomCode(std::string_view code);

// The bytes of a press or release, in sending order; returns how many (1 or 2).
int Set1Bytes(const Set1Key& key, bool press, std::uint8_t out[2]);

}  // namespace host
