// One song in the machine for any player front end: its layout, load, status, keys and run.
#include "host/gf1play_song.h"

#include <algorithm>

#include "host/song_play.h"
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

PlayStatus StatusOf(const player::Player& p) {
  PlayStatus s;
  s.songName = PrintableName(p.GetSongName());
  s.order = p.GetOrder();
  s.orderCount = p.GetOrderCount();
  s.row = p.GetRow();
  s.speed = p.GetSpeed();
  s.tempo = p.GetTempo();
  s.elapsedSeconds = p.GetPlaySeconds();
  s.paused = p.IsPaused();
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
    default:
      break;  // the keys that need more than the player are the caller's to act on
  }
}

SongRun RunSongToEnd(machine::Machine& m, player::Player& p, double maxSeconds, machine::Nanoseconds step,
                     const std::function<bool()>& afterStep) {
  SongPlan plan;
  plan.maxSeconds = maxSeconds;
  SongPlay song(m, p, plan);
  song.Follow();
  SongRun run;
  while (!song.Ended()) {
    song.Advance(step);
    if (!song.Ended() && afterStep && !afterStep()) {
      run.stopped = true;
      break;
    }
  }
  run.songEnded = song.Ended() && song.End() != SongEnd::kTimeLimit;
  run.played = song.Position();
  return run;
}

}  // namespace host
