// Terminal input for gf1play.
#include "host/gf1play_keys.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <string>

namespace host {

std::vector<std::string> PlayKeyHelp() {
  return {
      "Space      pause or play on",
      "Left/Right previous or next order",
      "b / f      10 s back or on",
      "p / n      previous or next file",
      "1-9, 0     mute or unmute channel 1-10",
      "c NN       mute or unmute channel NN (01-32), e.g. c 1 4",
      "s N, s c NN solo a channel (again: all play)",
      "!          unmute every channel",
      "h or ?     these keys",
      "q, Escape  quit",
  };
}

void PlayKeyParser::Digit(unsigned digit, std::vector<PlayKey>& keys) {
  unsigned channel = 0;
  if (twoDigits_) {
    if (firstDigit_ < 0) {
      firstDigit_ = static_cast<int>(digit);
      return;
    }
    const unsigned number = static_cast<unsigned>(firstDigit_) * 10 + digit;
    twoDigits_ = false;
    firstDigit_ = -1;
    if (number < 1 || number > 32) {
      solo_ = false;
      return;
    }
    channel = number - 1;
  } else {
    channel = digit == 0 ? 9 : digit - 1;
  }
  keys.push_back({solo_ ? PlayKey::Kind::kSolo : PlayKey::Kind::kToggleMute, channel});
  solo_ = false;
}

std::vector<PlayKey> PlayKeyParser::Feed(std::string_view bytes) {
  using Kind = PlayKey::Kind;
  std::vector<PlayKey> keys;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const char c = bytes[i];
    if (c >= '0' && c <= '9') {
      Digit(static_cast<unsigned>(c - '0'), keys);
      continue;
    }
    if (c == 'c' || c == 'C') {
      twoDigits_ = true;
      firstDigit_ = -1;
      continue;
    }
    if (c == 's' || c == 'S') {
      solo_ = true;
      twoDigits_ = false;
      firstDigit_ = -1;
      continue;
    }
    // Any other key ends a channel being chosen.
    solo_ = twoDigits_ = false;
    firstDigit_ = -1;
    if (c == 0x1B) {
      const bool sequence = i + 2 < bytes.size() && (bytes[i + 1] == '[' || bytes[i + 1] == 'O');
      if (!sequence) {
        keys.push_back({Kind::kQuit});
        continue;
      }
      // The sequence runs on to its final byte (ESC [ 1 ; 5 C and the like carry parameters).
      i += 2;
      while (i < bytes.size() && !(bytes[i] >= '@' && bytes[i] <= '~')) ++i;
      if (i < bytes.size() && bytes[i] == 'C') keys.push_back({Kind::kNextOrder});
      if (i < bytes.size() && bytes[i] == 'D') keys.push_back({Kind::kPreviousOrder});
      continue;
    }
    switch (c) {
      case ' ':
        keys.push_back({Kind::kPause});
        break;
      case 'q':
      case 'Q':
        keys.push_back({Kind::kQuit});
        break;
      case 'f':
        keys.push_back({Kind::kForward});
        break;
      case 'b':
        keys.push_back({Kind::kBack});
        break;
      case 'n':
        keys.push_back({Kind::kNextFile});
        break;
      case 'p':
        keys.push_back({Kind::kPreviousFile});
        break;
      case '!':
        keys.push_back({Kind::kUnmuteAll});
        break;
      case 'h':
      case '?':
        keys.push_back({Kind::kHelp});
        break;
      default:
        break;
    }
  }
  return keys;
}

std::string PlayKeyParser::Pending() const {
  std::string text;
  if (solo_) text = "solo ";
  if (twoDigits_) text += firstDigit_ < 0 ? "c__" : "c" + std::to_string(firstDigit_) + "_";
  else if (solo_) text += "_";
  return text;
}

std::vector<PlayKey> ParsePlayKeys(std::string_view bytes) { return PlayKeyParser{}.Feed(bytes); }

struct TerminalKeys::Saved {
  termios attributes;
  int flags;
};

TerminalKeys::TerminalKeys() {
  if (!isatty(STDIN_FILENO)) return;
  termios attributes{};
  if (tcgetattr(STDIN_FILENO, &attributes) != 0) return;
  saved_ = new Saved{attributes, fcntl(STDIN_FILENO, F_GETFL)};
  termios raw = attributes;
  raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
  raw.c_cc[VMIN] = 0;
  raw.c_cc[VTIME] = 0;
  tcsetattr(STDIN_FILENO, TCSANOW, &raw);
  fcntl(STDIN_FILENO, F_SETFL, saved_->flags | O_NONBLOCK);
  active_ = true;
}

TerminalKeys::~TerminalKeys() {
  if (saved_ != nullptr) {
    tcsetattr(STDIN_FILENO, TCSANOW, &saved_->attributes);
    fcntl(STDIN_FILENO, F_SETFL, saved_->flags);
    delete saved_;
  }
}

std::vector<PlayKey> TerminalKeys::Poll() {
  if (!active_) return {};
  std::string bytes;
  char buffer[64];
  for (;;) {
    const ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
    if (n <= 0) break;
    bytes.append(buffer, static_cast<std::size_t>(n));
  }
  return parser_.Feed(bytes);
}

}  // namespace host
