// Which frame each display refresh shows: the frame matching the sound heard, every frame on
// a display at least as fast as the VGA, evenly spread left-outs on a slower one; when the
// display's refreshes come; and what is heard when, from the device's reports.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "host/frame_pacing.h"
#include "host/heard_clock.h"

namespace host {
namespace {

using machine::kMillisecond;
using machine::Nanoseconds;
using machine::Vga;

// What a display at `refreshHz` shows over `seconds`: the machine's frames come one per VGA
// refresh and are queued as soon as they are made, up to 60 ms ahead of the sound heard;
// the sound heard at refresh r is r / refreshHz seconds (the virtual clock starts with it),
// give or take up to `jitter`.
struct Showing {
  std::vector<std::uint64_t> shown;  // frame numbers, one per refresh that presented
  unsigned refreshes = 0;
  Nanoseconds worstOffset = 0;  // |frame time - heard| at the refreshes that presented, once settled
};

Showing Show(double refreshHz, double seconds, Nanoseconds jitter = 0, Nanoseconds stallAt = -1,
             Nanoseconds stall = 0) {
  Showing out;
  std::uint32_t noise = 12345;
  std::vector<Nanoseconds> queued;
  std::uint64_t first = 0;  // number of queued[0]
  std::uint64_t made = 0;
  for (unsigned r = 0; r < seconds * refreshHz; ++r) {
    Nanoseconds heard = std::llround(r / refreshHz * 1e9);
    noise = noise * 1103515245u + 12345u;
    if (jitter > 0) heard += static_cast<Nanoseconds>((noise >> 8) % (2 * jitter + 1)) - jitter;
    if (stallAt >= 0 && heard >= stallAt) heard += stall;
    while (Vga::RetraceStartTime(made + 1) <= heard + 60 * kMillisecond) {
      queued.push_back(Vga::RetraceStartTime(++made));
    }
    ++out.refreshes;
    const std::optional<std::size_t> index = ChooseFrame(queued, heard, refreshHz);
    if (!index) continue;
    const Nanoseconds time = queued[*index];
    // From the first second on, and not at the refresh right after a stall.
    const bool settled = r >= refreshHz && !(stallAt >= 0 && std::abs(heard - stallAt - stall) < 20 * kMillisecond);
    if (settled) out.worstOffset = std::max(out.worstOffset, std::abs(time - heard));
    out.shown.push_back(first + *index);
    queued.erase(queued.begin(), queued.begin() + static_cast<std::ptrdiff_t>(*index) + 1);
    first += *index + 1;
  }
  return out;
}

// The runs of frames left out between two shown ones.
std::vector<std::uint64_t> LeftOutRuns(const std::vector<std::uint64_t>& shown) {
  std::vector<std::uint64_t> runs;
  for (std::size_t i = 1; i < shown.size(); ++i) runs.push_back(shown[i] - shown[i - 1] - 1);
  return runs;
}

TEST(FramePacing, EachDisplayRateShowsTheFramesItCan) {
  struct Case {
    const char* what;
    double refreshHz;
    std::uint64_t longestLeftOut;  // frames left out in a row, at most
    double shownPerRefresh;        // presents per refresh, at least
    double framesOff;              // |frame time - sound heard| in VGA frames, at most
    Nanoseconds jitter = 0;
  };
  const Case cases[] = {
      {"60 Hz: one frame in six or seven left out, never two in a row", 60.0, 1, 1.0, 0.5},
      {"60 Hz, the sound heard 5 ms early or late: still never two in a row", 60.0, 1, 1.0, 1.0, 5 * kMillisecond},
      {"50 Hz", 50.0, 1, 1.0, 0.5},
      {"30 Hz: one or two left out at every refresh", 30.0, 2, 1.0, 0.5},
      {"75 Hz: every frame, a refresh now and then without a new one", 75.0, 0, 0.93, 0.5},
      {"144 Hz: every frame, each on about two refreshes", 144.0, 0, 0.48, 0.5},
      // Every frame, until the display is a frame and a half behind.
      {"70 Hz, just under the VGA's rate: every frame but one in 11 s", 70.0, 1, 1.0, 1.5},
  };
  for (const Case& c : cases) {
    const Showing s = Show(c.refreshHz, 30.0, c.jitter);
    const std::vector<std::uint64_t> runs = LeftOutRuns(s.shown);
    EXPECT_LE(*std::max_element(runs.begin(), runs.end()), c.longestLeftOut) << c.what;
    EXPECT_GE(static_cast<double>(s.shown.size()), c.shownPerRefresh * s.refreshes - 2) << c.what;
    EXPECT_LE(static_cast<double>(s.worstOffset), (c.framesOff + 0.01) * Vga::kRefreshPeriod) << c.what;
    EXPECT_TRUE(std::is_sorted(s.shown.begin(), s.shown.end())) << c.what;
    EXPECT_EQ(std::adjacent_find(s.shown.begin(), s.shown.end()), s.shown.end()) << c.what << ": a frame twice";
  }
}

TEST(FramePacing, SixtyHertzLeavesFramesOutEvenly) {
  const Showing s = Show(60.0, 30.0);
  const std::vector<std::uint64_t> runs = LeftOutRuns(s.shown);
  // 70.086 frames on 60 refreshes: a frame left out after every 5 or 6 shown, 10 a second.
  std::vector<std::size_t> gaps;
  std::size_t since = 0;
  for (const std::uint64_t run : runs) {
    ++since;
    if (run == 0) continue;
    gaps.push_back(since);
    since = 0;
  }
  ASSERT_GT(gaps.size(), 290u);
  ASSERT_LT(gaps.size(), 315u);
  for (std::size_t i = 1; i < gaps.size(); ++i) EXPECT_TRUE(gaps[i] == 5 || gaps[i] == 6) << i << ": " << gaps[i];
}

TEST(FramePacing, SeventyHertzLeavesOutOnlyWhatTheRatesDiffer) {
  const Showing s = Show(70.0, 60.0);
  const std::vector<std::uint64_t> runs = LeftOutRuns(s.shown);
  // 0.086 frames a second more than refreshes, 5.2 in a minute, left out one at a time once
  // the display is a frame and a half behind: four or five.
  const auto leftOut = std::count(runs.begin(), runs.end(), 1u);
  EXPECT_GE(leftOut, 4);
  EXPECT_LE(leftOut, 5);
}

TEST(FramePacing, AfterAStallTheSoundIsCaughtUpAtOnce) {
  // The sound jumps 300 ms ahead at 10 s: the next refresh shows the frame heard then.
  const Showing s = Show(60.0, 12.0, 0, 10 * machine::kSecond, 300 * kMillisecond);
  const std::vector<std::uint64_t> runs = LeftOutRuns(s.shown);
  EXPECT_GE(*std::max_element(runs.begin(), runs.end()), 20u);
  EXPECT_LE(s.worstOffset, Vga::kRefreshPeriod / 2);
}

TEST(FramePacing, NothingDueLeavesTheScreenAlone) {
  const std::vector<Nanoseconds> queued = {100 * kMillisecond, 114 * kMillisecond};
  EXPECT_FALSE(ChooseFrame({}, 50 * kMillisecond, 60.0));
  EXPECT_FALSE(ChooseFrame(queued, 50 * kMillisecond, 60.0)) << "heard before the first frame";
  EXPECT_EQ(ChooseFrame(queued, 95 * kMillisecond, 60.0), 0u) << "within half a frame";
  EXPECT_EQ(ChooseFrame(queued, 120 * kMillisecond, 60.0), 1u);
}

TEST(FramePacing, ALatePresentMayLeaveOutWhatItsRefreshesWould) {
  std::vector<Nanoseconds> queued;
  for (std::uint64_t n = 1; n <= 8; ++n) queued.push_back(Vga::RetraceStartTime(n));
  const Nanoseconds heard = queued[3];
  EXPECT_EQ(ChooseFrame(queued, heard, 60.0, 1), 1u) << "one refresh: one frame left out";
  EXPECT_EQ(ChooseFrame(queued, heard, 60.0, 2), 2u) << "two refreshes: two";
  EXPECT_EQ(ChooseFrame(queued, heard, 75.0, 1), 1u) << "three behind on a fast display: one";
}

TEST(RefreshClock, PresentsFollowTheDisplayOrTheirOwnGrid) {
  const double period = 1.0 / 60;
  const double lead = RefreshClock::kLeadFraction * period;
  // Nothing waits for the display: presents go out one period apart, whenever they return.
  RefreshClock grid(60.0, false);
  EXPECT_LE(grid.SecondsUntilDue(10.0), 0) << "the first present at once";
  grid.Presented(grid.Upcoming(10.0), 10.0, 10.003);
  EXPECT_NEAR(grid.Upcoming(10.004), 10.003 + period, 1e-9);
  EXPECT_NEAR(grid.SecondsUntilDue(10.004), 10.003 + period - lead - 10.004, 1e-9);
  grid.Presented(10.003 + period, 10.015, 10.020);  // took 5 ms: no display to wait for
  EXPECT_NEAR(grid.Upcoming(10.021), 10.003 + 2 * period, 1e-9);
  // Waking 6 ms after the refresh: the present stands for the refresh just passed.
  EXPECT_NEAR(grid.Upcoming(10.003 + 2 * period + 0.006), 10.003 + 2 * period, 1e-9);
  EXPECT_EQ(grid.RefreshesBefore(10.003 + 2 * period), 1u);

  // With vsync a present that waited returned at a refresh, which sets the grid.
  RefreshClock vsync(60.0, true);
  vsync.Presented(vsync.Upcoming(20.0), 20.0, 20.0);
  vsync.Presented(20.0 + period, 20.0 + period - lead, 20.0 + period + 0.002);
  EXPECT_NEAR(vsync.Upcoming(20.02), 20.002 + 2 * period, 1e-9);
  // Late past a refresh, the present reaches the screen at the one after.
  EXPECT_NEAR(vsync.Upcoming(20.002 + 2 * period + 0.006), 20.002 + 3 * period, 1e-9);
  EXPECT_EQ(vsync.RefreshesBefore(20.002 + 3 * period), 2u);
}

TEST(HeardClock, TheDeviceReportsGiveTheVirtualTimeHeard) {
  // 44,100 Hz; blocks of 441 frames (10 ms) made at virtual 1.000 s, 1.010 s, ...
  HeardClock clock(44'100);
  EXPECT_FALSE(clock.VirtualTimeOf(0));
  for (int b = 1; b <= 10; ++b) clock.Written(441.0 * b, machine::kSecond + (b - 1) * 10 * kMillisecond);
  struct Case {
    const char* what;
    DeviceTake take;
    double wall;
    Nanoseconds heard;
  };
  const Case cases[] = {
      {"before the first block's end, back at the device's rate", {0, 441, 5.0}, 5.0, 990 * kMillisecond},
      {"half-way through a block taken 5 ms ago", {882, 441, 5.0}, 5.005, 1015 * kMillisecond},
      {"a late device: held at the end of what it took", {882, 441, 5.0}, 5.5, 1020 * kMillisecond},
      {"past everything written: the last end", {4410, 441, 5.0}, 5.005, 1090 * kMillisecond},
  };
  for (const Case& c : cases) {
    const std::optional<Nanoseconds> heard = clock.HeardAt(c.take, c.wall);
    ASSERT_TRUE(heard) << c.what;
    EXPECT_NEAR(static_cast<double>(*heard), static_cast<double>(c.heard), 1e4) << c.what;
  }
  // A driver that still holds a block plays the one taken after it.
  HeardClock behind(44'100, 441);
  for (int b = 1; b <= 10; ++b) behind.Written(441.0 * b, machine::kSecond + (b - 1) * 10 * kMillisecond);
  EXPECT_NEAR(static_cast<double>(*behind.HeardAt({882, 441, 5.0}, 5.005)), 1005e6, 1e4);
}

}  // namespace
}  // namespace host
