// Terminal input for gf1play.
#include "host/gf1play_keys.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <string>

namespace host {

std::vector<PlayKey> ParsePlayKeys(std::string_view bytes) {
  std::vector<PlayKey> keys;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const char c = bytes[i];
    if (c == 0x1B) {
      const bool sequence = i + 2 < bytes.size() && (bytes[i + 1] == '[' || bytes[i + 1] == 'O');
      if (!sequence) {
        keys.push_back({PlayKey::Kind::kQuit});
        continue;
      }
      // The sequence runs on to its final byte (ESC [ 1 ; 5 C and the like carry parameters).
      i += 2;
      while (i < bytes.size() && !(bytes[i] >= '@' && bytes[i] <= '~')) ++i;
      if (i < bytes.size() && bytes[i] == 'C') keys.push_back({PlayKey::Kind::kNextOrder});
      if (i < bytes.size() && bytes[i] == 'D') keys.push_back({PlayKey::Kind::kPreviousOrder});
      continue;
    }
    if (c == ' ') keys.push_back({PlayKey::Kind::kPause});
    if (c == 'q' || c == 'Q') keys.push_back({PlayKey::Kind::kQuit});
    if (c >= '1' && c <= '9') keys.push_back({PlayKey::Kind::kToggleMute, static_cast<unsigned>(c - '1')});
    if (c == '0') keys.push_back({PlayKey::Kind::kToggleMute, 9});
  }
  return keys;
}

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
  return ParsePlayKeys(bytes);
}

}  // namespace host
