// Parsing a key script and scheduling its presses and releases on the machine's clock.
#include "host/key_script.h"

#include <SDL_keyboard.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>

#include "host/keymap.h"

namespace host {

namespace {

std::string_view Trim(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

// Short names first; anything else is looked up by SDL's own key names.
std::optional<Set1Key> KeyByName(std::string_view name) {
  std::string lower(name);
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  const char* sdlName = lower == "esc" ? "Escape" : lower == "enter" ? "Return" : nullptr;
  const std::string spelled(name);
  const SDL_Scancode scancode = SDL_GetScancodeFromName(sdlName ? sdlName : spelled.c_str());
  if (scancode == SDL_SCANCODE_UNKNOWN) return std::nullopt;
  return ToSet1(scancode);
}

bool Fail(std::string* error, std::string message) {
  if (error) *error = std::move(message);
  return false;
}

bool ParseEntry(std::string_view entry, std::vector<ScriptedCode>& out, std::string* error) {
  const std::size_t colon = entry.find(':');
  if (colon == std::string_view::npos)
    return Fail(error, "expected T:KEY-down or T:KEY-up in \"" + std::string(entry) + "\"");
  const std::string_view time = Trim(entry.substr(0, colon));
  const std::string_view action = Trim(entry.substr(colon + 1));
  double seconds = 0;
  const auto [end, ec] = std::from_chars(time.data(), time.data() + time.size(), seconds);
  if (ec != std::errc{} || end != time.data() + time.size() || !(seconds >= 0) || !std::isfinite(seconds)) {
    return Fail(error, "bad time \"" + std::string(time) + "\" (seconds, 0 or more)");
  }
  const std::size_t dash = action.rfind('-');
  const std::string_view direction = dash == std::string_view::npos ? std::string_view{} : action.substr(dash + 1);
  if (direction != "down" && direction != "up") {
    return Fail(error, "\"" + std::string(action) + "\" does not end in -down or -up");
  }
  const std::optional<Set1Key> key = KeyByName(action.substr(0, dash));
  if (!key) {
    return Fail(error,
                "no PC key is called \"" + std::string(action.substr(0, dash)) + "\" (keys: " + KnownKeyNames() + ")");
  }
  std::uint8_t bytes[2];
  const int count = Set1Bytes(*key, direction == "down", bytes);
  const auto when = static_cast<machine::Nanoseconds>(std::llround(seconds * 1e9));
  for (int i = 0; i < count; ++i) out.push_back({when, bytes[i]});
  return true;
}

// Names that differ only in their last number, with runs as ranges: "F1-F10, F12" (the
// prefix written again at the range's end when `again`) or "Keypad 0-9".
void AppendRuns(std::string& out, const std::string& prefix, const std::vector<int>& numbers, bool again) {
  for (std::size_t i = 0; i < numbers.size();) {
    std::size_t j = i;
    while (j + 1 < numbers.size() && numbers[j + 1] == numbers[j] + 1) ++j;
    out += (out.empty() ? "" : ", ") + prefix + std::to_string(numbers[i]);
    if (j > i) out += "-" + (again ? prefix : std::string()) + std::to_string(numbers[j]);
    i = j + 1;
  }
}

}  // namespace

std::string KnownKeyNames() {
  // The PC keys by SDL's names (a script may use any of them), in the order of their USB
  // usages: letters, digits and numbered keys as ranges, then the rest.
  std::string letters, digits, others;
  std::vector<int> functionKeys, keypadDigits;
  for (int usage = 0; usage < SDL_NUM_SCANCODES; ++usage) {
    if (!Set1FromUsage(usage)) continue;
    const std::string name = SDL_GetScancodeName(static_cast<SDL_Scancode>(usage));
    // The comma key cannot be named in a script, whose entries commas divide; Escape and
    // Return are listed by their short names.
    if (name.empty() || name == "," || name == "Escape" || name == "Return") continue;
    if (name.size() == 1 && std::isalpha(static_cast<unsigned char>(name[0]))) {
      letters += name;
    } else if (name.size() == 1 && std::isdigit(static_cast<unsigned char>(name[0]))) {
      digits += name;
    } else if (name.size() > 1 && name[0] == 'F' && std::isdigit(static_cast<unsigned char>(name[1]))) {
      functionKeys.push_back(std::stoi(name.substr(1)));
    } else if (name.rfind("Keypad ", 0) == 0 && name.size() == 8 && std::isdigit(static_cast<unsigned char>(name[7]))) {
      keypadDigits.push_back(name[7] - '0');
    } else {
      others += (others.empty() ? "" : ", ") + name;
    }
  }
  std::sort(keypadDigits.begin(), keypadDigits.end());
  std::string names = "esc, enter";
  if (letters.size() == 26) names += ", A-Z";
  if (digits.size() == 10) names += ", 0-9";
  std::string numbered;
  AppendRuns(numbered, "F", functionKeys, true);
  AppendRuns(numbered, "Keypad ", keypadDigits, false);
  if (!numbered.empty()) names += ", " + numbered;
  if (!others.empty()) names += ", " + others;
  return names;
}

std::optional<std::vector<ScriptedCode>> ParseKeyScript(std::string_view script, std::string* error) {
  std::vector<ScriptedCode> codes;
  while (!Trim(script).empty()) {
    const std::size_t comma = script.find(',');
    const std::string_view entry = Trim(script.substr(0, comma));
    if (!ParseEntry(entry, codes, error)) return std::nullopt;
    script = comma == std::string_view::npos ? std::string_view{} : script.substr(comma + 1);
  }
  // Stable: the bytes of one key, and keys given at the same time, keep their order.
  std::stable_sort(codes.begin(), codes.end(),
                   [](const ScriptedCode& a, const ScriptedCode& b) { return a.when < b.when; });
  return codes;
}

void ScheduleKeyScript(machine::KeyboardController& keyboard, const std::vector<ScriptedCode>& codes) {
  for (const ScriptedCode& c : codes) keyboard.ScheduleCode(c.when, c.code);
}

}  // namespace host
