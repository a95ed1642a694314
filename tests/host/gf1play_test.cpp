// gf1play's pieces: the keys, the status line, --info's text, and the song's run: where it
// ends, its loops, its seeking and its end shaped on the way to a sink.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "host/gf1play_info.h"
#include "host/gf1play_keys.h"
#include "host/gf1play_song.h"
#include "host/gf1play_status.h"
#include "host/song_end_shaper.h"
#include "host/song_play.h"
#include "machine/machine.h"
#include "player/player.h"
#include "tests/player/play_fixture.h"
#include "tests/real_modules.h"
#include "tests/scratch_folder.h"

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
      {"\x1bOC", {{Kind::kNextOrder}}},     // application cursor mode
      {"\x1b[1;5C", {{Kind::kNextOrder}}},  // with a modifier
      {"19", {{Kind::kToggleMute, 0}, {Kind::kToggleMute, 8}}},
      {"0", {{Kind::kToggleMute, 9}}},  // channel 10
      {"c14c32", {{Kind::kToggleMute, 13}, {Kind::kToggleMute, 31}}},
      {"c33c00c5", {}},  // no such channel; c5 is still waiting for its second digit
      {"s3sc12", {{Kind::kSolo, 2}, {Kind::kSolo, 11}}},
      {"s!", {{Kind::kUnmuteAll}}},  // another key ends the choice
      {"fbnp", {{Kind::kForward}, {Kind::kBack}, {Kind::kNextFile}, {Kind::kPreviousFile}}},
      {"h?", {{Kind::kHelp}, {Kind::kHelp}}},
      {"q", {{Kind::kQuit}}},
      {"\x1b", {{Kind::kQuit}}},  // Escape alone
      {"x\x1b[A", {}},            // other keys: nothing
  };
  for (const Case& c : cases) EXPECT_EQ(ParsePlayKeys(c.bytes), c.keys) << c.bytes;

  // A choice typed one key press at a time, as a terminal delivers it.
  PlayKeyParser parser;
  EXPECT_TRUE(parser.Feed("s").empty());
  EXPECT_EQ(parser.Pending(), "solo _");
  EXPECT_TRUE(parser.Feed("c").empty());
  EXPECT_TRUE(parser.Feed("2").empty());
  EXPECT_EQ(parser.Pending(), "solo c2_");
  EXPECT_EQ(parser.Feed("7"), (std::vector<PlayKey>{{Kind::kSolo, 26}}));
  EXPECT_EQ(parser.Pending(), "");
}

PlayStatus ExampleStatus() {
  PlayStatus s;
  s.songName = "Crystal Dragon";
  s.order = 3;
  s.orderCount = 19;
  s.row = 17;
  s.speed = 6;
  s.tempo = 125;
  s.elapsedSeconds = 83;
  s.totalSeconds = 166;
  s.levels = {0, 64, 32, 16};
  s.mutedChannels = 1u << 2;
  return s;
}

// Columns of a line whose only non-ASCII text is the block glyphs (three bytes each).
unsigned Columns(const std::string& line) {
  unsigned columns = 0;
  for (const char c : line) columns += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return columns;
}

TEST(Gf1playStatus, PositionTimeAgainstLengthAndABar) {
  PlayStatus s = ExampleStatus();
  const std::string line = FormatStatusLine(s, 200);
  EXPECT_EQ(line.rfind("Crystal Dragon 003/019 row 17  6/125  1:23/2:46 [", 0), 0u) << line;
  // Half the song: five full cells of ten.
  const std::string full = "\xE2\x96\x88";
  EXPECT_NE(line.find("[" + full + full + full + full + full + "     ]"), std::string::npos) << line;
  s.paused = true;
  s.fileNumber = 2;
  s.fileCount = 3;
  s.pass = 2;
  s.passes = 3;
  const std::string more = FormatStatusLine(s, 200);
  EXPECT_EQ(more.rfind("2/3 Crystal Dragon", 0), 0u) << more;
  EXPECT_NE(more.find("loop 2/3 [paused]"), std::string::npos) << more;
  EXPECT_EQ(FormatClock(3725), "1:02:05");
}

TEST(Gf1playStatus, MetersTakeTheWidthAndTheLineNeverWraps) {
  PlayStatus s = ExampleStatus();
  for (const unsigned width : {200u, 120u, 79u, 60u, 40u, 20u, 5u}) {
    EXPECT_LE(Columns(FormatStatusLine(s, width)), width) << width;
  }
  // Wide: a bar of several cells a channel; the muted one shows dashes.
  const std::string wide = FormatStatusLine(s, 200);
  EXPECT_NE(wide.find(" ---------------- "), std::string::npos) << wide;
  // 32 channels in 80 columns: one column each, as many as fit.
  s.levels.assign(32, 40);
  s.mutedChannels = 0;
  const std::string narrow = FormatStatusLine(s, 79);
  EXPECT_LE(Columns(narrow), 79u);
  EXPECT_NE(narrow.find(LevelGlyph(40)), std::string::npos);
  // The name goes first when room is short.
  s.songName = "A rather long song title here";
  EXPECT_EQ(FormatStatusLine(s, 60).find("here"), std::string::npos);
  EXPECT_NE(FormatStatusLine(s, 60).find("row"), std::string::npos);
}

TEST(Gf1playStatus, NamesAndGlyphs) {
  EXPECT_EQ(PrintableName(std::string("ab\x1b[2Jc\x01\xff  ")), "ab [2Jc");
  EXPECT_STREQ(LevelGlyph(0), " ");
  EXPECT_STREQ(LevelGlyph(1), "\xE2\x96\x81");
  EXPECT_STREQ(LevelGlyph(64), "\xE2\x96\x88");
}

// --- The song's run ------------------------------------------------------------------------

using player::ModuleFormat;
using player::play_testing::Command;
using player::play_testing::Note;
using player::play_testing::TestPattern;
using player::play_testing::TestSong;

// Speed 6 at tempo 125 (MOD rule, 50 ticks a second): a row is 0.12 s, and the first row
// comes after the first six ticks, 0.1208 s after the start.
constexpr double kRow = 0.12;
constexpr double kLeadIn = 0.1208;

class SongRunTest : public player::play_testing::PlayFixture {
 public:
  TestSong Mod(std::vector<std::uint8_t> orders, std::vector<TestPattern> patterns) {
    TestSong t;
    t.format = ModuleFormat::kMod;
    t.orders = std::move(orders);
    t.patterns = std::move(patterns);
    return t;
  }
  // Each song in a machine of its own: a song's end can leave a jump pending for the next
  // start in the same machine.
  SongLength Measure(const TestSong& t, unsigned loops = 1);
};

struct FreshMachine : SongRunTest {
  void TestBody() override {}
};

SongLength SongRunTest::Measure(const TestSong& t, unsigned loops) {
  FreshMachine fresh;
  fresh.Install(t);
  SongPlan plan;
  plan.loops = loops;
  plan.maxSeconds = 600;
  return MeasureSong(fresh.m, fresh.player, plan);
}

double Seconds(machine::Nanoseconds t) { return static_cast<double>(t) / machine::kSecond; }

TEST_F(SongRunTest, WhereEachSongEnds) {
  TestPattern plain;
  TestPattern jumpBackOpening;  // order 0 jumps to its own last row: B00 with D63
  jumpBackOpening.At(0, 0, Command(player::kCmdPositionJump, 0)).At(0, 1, Command(player::kCmdPatternBreak, 63));
  TestPattern breakForward;  // from row 15 straight to order 2
  breakForward.At(15, 0, Command(player::kCmdPositionJump, 2));
  TestPattern speedZero;
  speedZero.At(10, 0, Command(player::kCmdSetSpeed, 0));
  TestPattern loop;  // rows 0-3 three times
  loop.At(0, 0, Command(player::kCmdPatternLoop, 0)).At(3, 0, Command(player::kCmdPatternLoop, 2));
  TestPattern delay;  // row 5 six times over
  delay.At(5, 0, Command(player::kCmdPatternDelay, 5));
  struct Case {
    const char* what;
    TestSong song;
    SongEnd end;
    double rows;  // rows played
  };
  const Case cases[] = {
      {"one pattern, then round again", Mod({0}, {plain}), SongEnd::kRowAgain, 64},
      {"jump back to its own last row", Mod({0, 1}, {jumpBackOpening, plain}), SongEnd::kRowAgain, 1 + 1 + 64},
      {"a jump to a later order", Mod({0, 1, 2}, {breakForward, plain, plain}), SongEnd::kRowAgain, 16 + 64},
      {"speed 0", Mod({0}, {speedZero}), SongEnd::kSpeedZero, 10},
      {"a pattern loop", Mod({0}, {loop}), SongEnd::kRowAgain, 4 * 3 + 60},
      {"a pattern delay", Mod({0}, {delay}), SongEnd::kRowAgain, 64 + 5},
  };
  for (const Case& c : cases) {
    const SongLength length = Measure(c.song);
    EXPECT_EQ(length.end, c.end) << c.what;
    EXPECT_NEAR(Seconds(length.total), kLeadIn + c.rows * kRow, 0.005) << c.what;
  }
}

TEST_F(SongRunTest, LoopsFollowTheSongsOwnWayBack) {
  TestSong t = Mod({0, 1}, {TestPattern{}, TestPattern{}});
  t.restart = 1;  // after the last order, back to order 1
  EXPECT_NEAR(Seconds(Measure(t, 1).total), kLeadIn + 128 * kRow, 0.005);
  EXPECT_NEAR(Seconds(Measure(t, 3).total), kLeadIn + (128 + 64 + 64) * kRow, 0.005);
  // A song that stops at speed 0 starts again from its beginning.
  TestPattern speedZero;
  speedZero.At(10, 0, Command(player::kCmdSetSpeed, 0));
  const double once = Seconds(Measure(Mod({0}, {speedZero}), 1).total);
  EXPECT_NEAR(Seconds(Measure(Mod({0}, {speedZero}), 2).total), 2 * once, 0.02);
}

TEST_F(SongRunTest, AnEndlessPatternLoopIsCut) {
  // Two song-wide loop ends on one counter (the S3M rule): each restarts the loop the other
  // has just finished, for ever.
  TestPattern p;
  p.At(2, 0, Command(player::kCmdPatternLoop, 0x82)).At(3, 1, Command(player::kCmdPatternLoop, 0x81));
  TestSong t;
  t.orders = {0};
  t.patterns = {p};
  const SongLength length = Measure(t);
  EXPECT_EQ(length.end, SongEnd::kEndlessLoop);
  EXPECT_LT(Seconds(length.total), 10.0);
}

TEST_F(SongRunTest, MovesToAnOrderKeepTheClockAndTheEnd) {
  const TestSong t = Mod({0, 1, 2}, {TestPattern{}, TestPattern{}, TestPattern{}});
  const SongLength length = Measure(t);
  Install(t);
  ASSERT_EQ(length.map.orderStarts.size(), 3u);
  EXPECT_NEAR(Seconds(length.map.orderStarts[2]), kLeadIn + 128 * kRow, 0.005);
  SongPlan plan;
  SongPlay song(m, player, plan);
  song.UseMap(length.map);
  song.Start();
  song.Advance(machine::kSecond);
  song.MoveToOrder(2);
  // The order's first row comes at the next row tick.
  EXPECT_NEAR(Seconds(song.Position()), Seconds(length.map.orderStarts[2]), 0.001);
  while (!song.Ended()) song.Advance(10 * machine::kMillisecond);
  // The rows before order 2 count as played: the song ends when it comes round to order 0.
  EXPECT_EQ(song.End(), SongEnd::kRowAgain);
  EXPECT_NEAR(Seconds(song.EndPosition()), Seconds(length.total), kRow);
}

TEST_F(SongRunTest, TheStepsOfAStartedSongStopAtItsEndTheLimitOrWhenAsked) {
  Install(Mod({0}, {TestPattern{}}));
  player.StartPlayback(255, 36, true);
  SongRun run = RunSongToEnd(m, player, 60, machine::kMillisecond, nullptr);
  EXPECT_TRUE(run.songEnded);
  EXPECT_NEAR(Seconds(run.played), kLeadIn + 64 * kRow, 0.005);

  player.StartPlayback(255, 36, true);
  run = RunSongToEnd(m, player, 2.0, machine::kMillisecond, nullptr);
  EXPECT_FALSE(run.songEnded);
  EXPECT_NEAR(Seconds(run.played), 2.0, 0.001);

  player.StartPlayback(255, 36, true);
  int steps = 0;
  run = RunSongToEnd(m, player, 60, machine::kMillisecond, [&] { return ++steps < 5; });
  EXPECT_TRUE(run.stopped);
  EXPECT_NEAR(Seconds(run.played), 0.005, 0.0005);
  player.StopPlayback();
}

// The card's frames as they come.
struct Capture : machine::SoundSink {
  std::vector<std::int32_t> frames;
  void WriteFrames(const std::int32_t* interleaved, std::size_t n, unsigned, machine::Nanoseconds) override {
    frames.insert(frames.end(), interleaved, interleaved + 2 * n);
  }
};

class SongSoundTest : public SongRunTest {
 public:
  // A song that sounds: a looped saw in card memory, a note every few rows on two channels.
  TestSong Sounding() {
    for (std::uint32_t i = 0; i < 1000; ++i) m.Card()->CardMemory()[i] = static_cast<std::uint8_t>(i * 7);
    TestPattern p;
    for (unsigned row = 0; row < 64; row += 3) {
      p.At(row, row % 2, Note(static_cast<std::uint8_t>(0x40 + row % 12), 0));
    }
    TestSong t = Mod({0}, {p});
    t.samples[0].loopType = 1;
    t.samples[0].loopStart = 100;
    return t;
  }
  // Renders from StartPlayback (or from `start` seconds in) to the end; `at` is the card's
  // frame count where the capture began.
  std::vector<std::int32_t> Render(double start, std::uint64_t& at, double fade = 0) {
    Install(Sounding());
    SongPlan plan;
    machine::Nanoseconds total = 0;
    if (fade > 0) total = Measure(Sounding()).total;
    SongPlay song(m, player, plan);
    m.RenderSoundToNow();
    song.Start();
    if (start > 0) {
      EXPECT_TRUE(song.RunSilentlyTo(static_cast<machine::Nanoseconds>(start * machine::kSecond)));
    }
    Capture capture;
    SongEndShaper shaper(capture);
    if (fade > 0) {
      const machine::Nanoseconds end = m.Now() + total - song.Position();
      shaper.SetFade(end - static_cast<machine::Nanoseconds>(fade * machine::kSecond), end);
    }
    m.RenderSoundToNow();
    at = m.Card()->FramesRendered();
    m.SetSoundSink(&shaper);
    while (!song.Ended()) song.Advance(machine::kMillisecond);
    shaper.SetEnd(song.EndTime());
    m.RenderSoundToNow();
    m.SetSoundSink(nullptr);
    song.Stop();
    return capture.frames;
  }
};

// A second machine beside the test's own, for a second render from the same start.
struct SecondRender : SongSoundTest {
  void TestBody() override {}
};

TEST_F(SongSoundTest, AStartLandsOnTheSamplesOfTheWholeRender) {
  std::uint64_t wholeAt = 0;
  const std::vector<std::int32_t> whole = Render(0, wholeAt);
  ASSERT_GT(whole.size(), 2u * 44'100 * 7);
  EXPECT_NEAR(static_cast<double>(whole.size()) / 2 / 44'100, kLeadIn + 64 * kRow, 0.003);
  std::int64_t peak = 0;
  for (const std::int32_t s : whole) peak = std::max<std::int64_t>(peak, std::abs(s));
  ASSERT_GT(peak, 1000) << "the fixture sounds";

  SecondRender other;
  std::uint64_t startAt = 0;
  const std::vector<std::int32_t> fromThree = other.Render(3.0, startAt);
  const std::uint64_t offset = startAt - wholeAt;
  EXPECT_NEAR(static_cast<double>(offset) / 44'100, 3.0, 0.001);
  ASSERT_EQ(fromThree.size(), whole.size() - 2 * offset);
  EXPECT_TRUE(std::equal(fromThree.begin(), fromThree.end(), whole.begin() + static_cast<std::ptrdiff_t>(2 * offset)));
}

TEST_F(SongSoundTest, AFadeEndsInSilenceAtTheSongsEnd) {
  std::uint64_t at = 0;
  SecondRender plain;
  const std::vector<std::int32_t> whole = plain.Render(0, at);
  const std::vector<std::int32_t> faded = Render(0, at, 2.0);
  ASSERT_EQ(faded.size(), whole.size());
  const std::size_t frames = whole.size() / 2;
  const auto energy = [](const std::vector<std::int32_t>& v, std::size_t from, std::size_t to) {
    double sum = 0;
    for (std::size_t i = 2 * from; i < 2 * to; ++i) sum += static_cast<double>(v[i]) * v[i];
    return sum;
  };
  const std::size_t fadeStart = frames - 2 * 44'100;
  EXPECT_TRUE(std::equal(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(2 * fadeStart), faded.begin()));
  const std::size_t lastTenth = frames - 4'410;
  EXPECT_LT(energy(faded, lastTenth, frames), 0.02 * energy(whole, lastTenth, frames));
  const std::size_t middle = fadeStart + 44'100 - 2'205;
  const double halfway = energy(faded, middle, middle + 4'410) / energy(whole, middle, middle + 4'410);
  EXPECT_NEAR(halfway, 0.25, 0.08);  // half the level, a quarter of the energy
}

// --- --info on a real module ----------------------------------------------------------------

std::filesystem::path RealS3m() {
  for (const char* name : {"stage1.s3m", "gd-giirm.s3m"}) {
    if (std::filesystem::path path = real_modules::Named(name); !path.empty()) return path;
  }
  return {};
}

// A module whose file ends early says so in --info: the bytes there of the bytes described.
TEST(Gf1playInfo, CutShortLineForAFileCutShortOnly) {
  machine::Machine m;
  player::Player p(m);
  player::Song& song = p.CurrentSong();
  song.DescribedBytes = 4096;
  EXPECT_EQ(CutShortText(p), "");
  EXPECT_EQ(FormatSongInfo(p).find("cut short"), std::string::npos);
  song.MissingBytes = 2048;
  EXPECT_EQ(CutShortText(p), "2,048 of 4,096 bytes");
  EXPECT_NE(FormatSongInfo(p).find("\ncut short: 2,048 of 4,096 bytes\n"), std::string::npos);
  song.DescribedBytes = 12'345'678;
  song.MissingBytes = 12'345'678 - 1'234;
  EXPECT_EQ(CutShortText(p), "1,234 of 12,345,678 bytes");
  song.MissingBytes = song.DescribedBytes;
  EXPECT_EQ(CutShortText(p), "0 of 12,345,678 bytes");
}

// A refused XM names its version.
TEST(Gf1playInfo, VersionOfARefusedXm) {
  const test_support::ScratchFolder scratch("gf1play-test");
  const std::filesystem::path& folder = scratch.Path();
  std::string bytes(1084, '\0');
  bytes.replace(0, 17, "Extended Module: ");
  bytes[0x3A] = 0x01;  // version 1.01
  bytes[0x3B] = 0x01;
  std::ofstream(folder / "OLD.XM", std::ios::binary) << bytes;
  machine::Machine m;
  m.DosServices().SetCurrentDirectory(folder);
  player::Player p(m);
  EXPECT_EQ(p.LoadModule("OLD.XM", 0, false), player::kUnknownVersion);
  EXPECT_EQ(ModuleVersionText(p), "XM 1.01");
  std::filesystem::remove_all(folder);
}

TEST(Gf1playInfo, ListsTheSongsFactsSamplesAndDuration) {
  const std::filesystem::path file = RealS3m();
  if (file.empty()) GTEST_SKIP() << "no S3M installed; " << real_modules::kHowToInstall;
  machine::Machine m;
  m.DosServices().SetCurrentDirectory(file.parent_path());
  m.RunProgram(machine::ProgramLayout{}, [&] {
    player::Player p(m);
    p.SetGusIrq(p.GetUltrasndIrq());
    p.SetGusDma(p.GetUltrasndDma());
    p.SetGusPort(p.GetUltrasndPort());
    ASSERT_EQ(p.LoadModule(file.filename().string(), 0, true), 0);
    const std::string info = FormatSongInfo(p, 46.64);
    for (const char* key :
         {"format: S3M\n", "name: ", "channels: ", "used channels: ", "orders: ", "patterns: ", "instruments: ",
          "restart: 0\n", "speed: ", "tempo: ", "duration: 46.64\n", "global volume: ", "module bytes: "}) {
      EXPECT_NE(info.find(key), std::string::npos) << key;
    }
    EXPECT_NE(info.find("orders: " + std::to_string(p.GetOrderCount()) + "\n"), std::string::npos);
    EXPECT_NE(info.find(p.GetInstrumentName(0)), std::string::npos);
    EXPECT_EQ(FormatSongInfo(p).find("duration"), std::string::npos);
    p.FreeModule();
  });
}

}  // namespace
}  // namespace host
