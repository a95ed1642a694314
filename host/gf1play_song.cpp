#include "host/gf1play_song.h"

#include <algorithm>

#include "player/player.h"

namespace host {

machine::ProgramLayout Gf1PlayLayout() {
  machine::ProgramLayout layout;
  layout.heapBytes = 64 * 1024;
  return layout;
}

std::uint8_t LoadSong(player::Player& p, std::string_view dosName, bool useDma) {
  p.SetGusIrq(p.GetUltrasndIrq());
  p.SetGusDma(p.GetUltrasndDma());
  p.SetGusPort(p.GetUltrasndPort());
  return p.LoadModule(dosName, 0, useDma);
}

std::string TrimmedSongName(const player::Player& p) {
  std::string name = p.GetSongName();
  while (!name.empty() && (name.back() == ' ' || name.back() == 0)) name.pop_back();
  return name;
}

PlayStatus StatusOf(const player::Player& p) {
  PlayStatus s;
  s.songName = TrimmedSongName(p);
  s.order = p.GetOrder();
  s.orderCount = p.GetOrderCount();
  s.row = p.GetRow();
  s.speed = p.GetSpeed();
  s.tempo = p.GetTempo();
  s.elapsedSeconds = p.GetPlaySeconds();
  s.paused = p.Play().State().Paused != 0;
  for (unsigned k = 0; k < p.GetUsedChannels() && k < 32; ++k) {
    s.levels.push_back(p.GetChannelLevel(static_cast<std::uint16_t>(k)));
    if (p.IsChannelMuted(static_cast<std::uint16_t>(k))) s.mutedChannels |= 1u << k;
  }
  return s;
}

void ApplyKey(player::Player& p, const PlayKey& key) {
  switch (key.kind) {
    case PlayKey::Kind::kPause:
      p.TogglePause();
      break;
    case PlayKey::Kind::kPreviousOrder:
      if (p.GetOrder() > 0) p.SetPosition(static_cast<std::uint16_t>(p.GetOrder() - 1));
      break;
    case PlayKey::Kind::kNextOrder:
      p.SetPosition(static_cast<std::uint16_t>(p.GetOrder() + 1));  // past the list: ignored
      break;
    case PlayKey::Kind::kToggleMute: {
      const auto ch = static_cast<std::uint16_t>(key.channel);
      p.SetChannelMute(ch, p.IsChannelMuted(ch) ? 0 : 1);
      break;
    }
    case PlayKey::Kind::kQuit:
      break;
  }
}

SongRun RunSongToEnd(machine::Machine& m, player::Player& p, double maxSeconds, machine::Nanoseconds step,
                     const std::function<bool()>& afterStep) {
  SongRun run;
  const machine::Nanoseconds start = m.Now();
  const auto limit = static_cast<machine::Nanoseconds>(maxSeconds * static_cast<double>(machine::kSecond));
  const std::uint8_t loops = p.GetLoopCount();
  while (m.Now() - start < limit) {
    m.Time().AdvanceTo(std::min(m.Now() + step, start + limit));
    if (p.GetLoopCount() != loops) {
      run.songEnded = true;
      break;
    }
    if (afterStep && !afterStep()) {
      run.stopped = true;
      break;
    }
  }
  run.played = m.Now() - start;
  return run;
}

}  // namespace host
