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

SongControls::SongControls(player::Player& p, SongPlay& song, std::function<void(machine::Nanoseconds)> runSilentlyTo)
    : p_(p),
      song_(song),
      runSilentlyTo_(std::move(runSilentlyTo)),
      usedChannels_(std::min<unsigned>(p.GetUsedChannels(), 32)),
      allChannels_(usedChannels_ >= 32 ? 0xFFFFFFFFu : (1u << usedChannels_) - 1) {}

void SongControls::ApplyMutes() {
  for (unsigned k = 0; k < 32; ++k) p_.SetChannelMute(static_cast<std::uint16_t>(k), (muted_ >> k) & 1u);
}

bool SongControls::Apply(const PlayKey& key) {
  switch (key.kind) {
    case PlayKey::Kind::kPause:
      song_.TogglePause();
      return true;
    case PlayKey::Kind::kPreviousOrder:
      if (p_.GetOrder() > 0) song_.MoveToOrder(p_.GetOrder() - 1u);
      return true;
    case PlayKey::Kind::kNextOrder:
      if (p_.GetOrder() + 1u < p_.GetOrderCount()) song_.MoveToOrder(p_.GetOrder() + 1u);
      return true;
    case PlayKey::Kind::kForward:
      runSilentlyTo_(song_.Position() + kSeekStep);
      return true;
    case PlayKey::Kind::kBack: {
      // Back is the start again, then unheard up to 10 s before where it was.
      const machine::Nanoseconds target = std::max<machine::Nanoseconds>(0, song_.Position() - kSeekStep);
      song_.Stop();
      song_.Start();
      ApplyMutes();
      runSilentlyTo_(target);
      return true;
    }
    case PlayKey::Kind::kToggleMute:
      if (key.channel < usedChannels_) muted_ ^= 1u << key.channel;
      ApplyMutes();
      return true;
    case PlayKey::Kind::kSolo:
      if (key.channel < usedChannels_) {
        const std::uint32_t solo = allChannels_ & ~(1u << key.channel);
        muted_ = muted_ == solo ? 0 : solo;  // soloing the soloed channel lets all play again
      }
      ApplyMutes();
      return true;
    case PlayKey::Kind::kUnmuteAll:
      muted_ = 0;
      ApplyMutes();
      return true;
    default:
      return false;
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
