// Scripted key presses and releases at virtual times, for tests and recordings:
// "T:KEY-down,T:KEY-up,..." with T in seconds of virtual time since power-on and KEY a key
// name ("esc", "enter", "space", a letter or digit, or any name SDL knows, such as "Left").
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "machine/keyboard.h"
#include "machine/types.h"

namespace host {

struct ScriptedCode {
  machine::Nanoseconds when = 0;
  std::uint8_t code = 0;  // a set-1 byte: make code, break code (bit 7) or the E0h prefix
  friend bool operator==(const ScriptedCode&, const ScriptedCode&) = default;
};

// The key names a script may use, as one line: "esc, enter, A-Z, 0-9, F1-F10, F12, ...".
// Case does not matter in a script.
std::string KnownKeyNames();

// The bytes the keyboard sends for the script, in time order; nullopt (and `error` set) for
// a script that does not parse or names a key the PC keyboard does not have.
std::optional<std::vector<ScriptedCode>> ParseKeyScript(std::string_view script, std::string* error);

// Queues the codes on the keyboard controller at their times.
void ScheduleKeyScript(machine::KeyboardController& keyboard, const std::vector<ScriptedCode>& codes);

}  // namespace host
