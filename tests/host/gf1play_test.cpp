// gf1play's pieces: the keys, the status line, --info's text and the run to the song's end.
#include <gtest/gtest.h>

#include <filesystem>

#include "host/gf1play_info.h"
#include "host/gf1play_keys.h"
#include "host/gf1play_run.h"
#include "host/gf1play_song.h"
#include "host/gf1play_status.h"
#include "machine/machine.h"
#include "player/player.h"
#include "tests/real_modules.h"

namespace host {
namespace {

using Kind = PlayKey::Kind;

TEST(Gf1playKeys, TerminalBytesBecomeControls) {
  struct Case {
    const char* bytes;
    std::vector<PlayKey> keys;
  };
  const Case cases[] = {
      {" ", {{Kind::kPause}}},
      {"\x1b[C\x1b[D", {{Kind::kNextOrder}, {Kind::kPreviousOrder}}},
      {"\x1bOC", {{Kind::kNextOrder}}},                       // application cursor mode
      {"\x1b[1;5C", {{Kind::kNextOrder}}},                    // with a modifier
      {"19", {{Kind::kToggleMute, 0}, {Kind::kToggleMute, 8}}},
      {"0", {{Kind::kToggleMute, 9}}},                        // channel 10
      {"q", {{Kind::kQuit}}},
      {"\x1b", {{Kind::kQuit}}},                              // Escape alone
      {"x\x1b[A", {}},                                        // other keys: nothing
  };
  for (const Case& c : cases) EXPECT_EQ(ParsePlayKeys(c.bytes), c.keys) << c.bytes;
}

TEST(Gf1playStatus, OneLineWithPositionTimeAndMeters) {
  PlayStatus s;
  s.songName = "Crystal Dragon";
  s.order = 3;
  s.orderCount = 19;
  s.row = 17;
  s.speed = 6;
  s.tempo = 125;
  s.elapsedSeconds = 83;
  s.levels = {0, 64, 32};
  s.mutedChannels = 1u << 2;
  const std::string line = FormatStatusLine(s, 200);
  EXPECT_EQ(line, std::string("Crystal Dragon 003/019 row 17  6/125  01:23 ") + " " + LevelGlyph(64) + "-");
  s.paused = true;
  EXPECT_NE(FormatStatusLine(s, 200).find("[paused]"), std::string::npos);
}

TEST(Gf1playStatus, NarrowTerminalsShortenTheNameFirst) {
  PlayStatus s;
  s.songName = "A rather long song title here";
  s.orderCount = 1;
  s.levels.assign(8, 40);
  const std::string full = FormatStatusLine(s, 200);
  const std::string narrow = FormatStatusLine(s, 40);
  EXPECT_NE(full.find("here"), std::string::npos);
  EXPECT_EQ(narrow.find("here"), std::string::npos);
  EXPECT_NE(narrow.find("row"), std::string::npos);
}

TEST(Gf1playStatus, MeterGlyphsRiseWithTheLevel) {
  EXPECT_STREQ(LevelGlyph(0), " ");
  EXPECT_STREQ(LevelGlyph(1), "\xE2\x96\x81");
  EXPECT_STREQ(LevelGlyph(64), "\xE2\x96\x88");
  EXPECT_STRNE(LevelGlyph(32), LevelGlyph(33 + 8));
}

// A real S3M of the installed module packages, or skip.
std::filesystem::path RealS3m() {
  for (const char* name : {"stage1.s3m", "gd-giirm.s3m"}) {
    if (std::filesystem::path path = real_modules::Named(name); !path.empty()) return path;
  }
  return {};
}

class Gf1playSong : public ::testing::Test {
 protected:
  void SetUp() override {
    file_ = RealS3m();
    if (file_.empty()) GTEST_SKIP() << "no S3M installed; " << real_modules::kHowToInstall;
    m_.DosServices().SetCurrentDirectory(file_.parent_path());
  }
  // Runs `body` in the machine with the module loaded.
  void WithSong(const std::function<void(player::Player&)>& body) {
    m_.RunProgram(machine::ProgramLayout{}, [&] {
      player::Player p(m_);
      p.SetGusIrq(p.GetUltrasndIrq());
      p.SetGusDma(p.GetUltrasndDma());
      p.SetGusPort(p.GetUltrasndPort());
      ASSERT_EQ(p.LoadModule(file_.filename().string(), 0, true), 0);
      body(p);
      p.FreeModule();
    });
  }
  std::filesystem::path file_;
  machine::Machine m_;
};

TEST_F(Gf1playSong, InfoListsTheSongsFactsAndSamples) {
  WithSong([&](player::Player& p) {
    const std::string info = FormatSongInfo(p);
    for (const char* key : {"format: S3M\n", "name: ", "channels: ", "used channels: ", "orders: ", "patterns: ",
                            "instruments: ", "restart: 0\n", "speed: ", "tempo: ", "global volume: ",
                            "module bytes: "}) {
      EXPECT_NE(info.find(key), std::string::npos) << key;
    }
    EXPECT_NE(info.find("orders: " + std::to_string(p.GetOrderCount()) + "\n"), std::string::npos);
    EXPECT_NE(info.find(p.GetInstrumentName(0)), std::string::npos);
  });
}

TEST_F(Gf1playSong, RunStopsAtTheTimeLimitOrWhenAsked) {
  WithSong([&](player::Player& p) {
    p.StartPlayback(255, 36, true);
    SongRun run = RunSongToEnd(m_, p, 2.0, machine::kMillisecond, nullptr);
    EXPECT_FALSE(run.songEnded);
    // Handlers that run at the end of a step lengthen it by their port accesses.
    EXPECT_GE(run.played, 2 * machine::kSecond);
    EXPECT_LT(run.played, 2 * machine::kSecond + machine::kMillisecond);
    EXPECT_GT(p.GetInterruptCount(), 2400u);

    int steps = 0;
    run = RunSongToEnd(m_, p, 10.0, machine::kMillisecond, [&] { return ++steps < 5; });
    EXPECT_TRUE(run.stopped);
    EXPECT_GE(run.played, 5 * machine::kMillisecond);
    EXPECT_LT(run.played, 6 * machine::kMillisecond);
    p.StopPlayback();
  });
}

TEST_F(Gf1playSong, RunEndsWhenTheSongGoesBack) {
  WithSong([&](player::Player& p) {
    p.StartPlayback(255, 36, true);
    p.SetPosition(static_cast<std::uint16_t>(p.GetOrderCount() - 1));  // the last position
    const SongRun run = RunSongToEnd(m_, p, 120.0, machine::kMillisecond, nullptr);
    EXPECT_TRUE(run.songEnded);
    EXPECT_LT(run.played, 30 * machine::kSecond);
    EXPECT_NE(p.GetLoopCount(), 0);
  });
}

}  // namespace
}  // namespace host
