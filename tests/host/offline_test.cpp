// The offline frame writer with the test pattern program: indexed PNGs of displayed graphics
// frames in the DAC's colours, trace.tsv with a row per frame, every n-th frame, and two runs
// of the same input giving the same files, whether one thread writes them or several.
#include <gtest/gtest.h>
#include <png.h>

#include <fstream>
#include <sstream>

#include "host/offline.h"
#include "host/run.h"
#include "host/test_pattern.h"
#include "tests/scratch_folder.h"

namespace host {
namespace {

// Render folders are made by the writer, inside a scratch folder of the test's own.

std::string ReadAll(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

struct Image {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgb;
  std::array<int, 3> At(int x, int y) const {
    const std::size_t i = (static_cast<std::size_t>(y) * width + x) * 3;
    return {rgb[i], rgb[i + 1], rgb[i + 2]};
  }
};

Image ReadPng(const std::filesystem::path& file) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  Image out;
  if (!png_image_begin_read_from_file(&image, file.c_str())) return out;
  image.format = PNG_FORMAT_RGB;
  out.rgb.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, out.rgb.data(), 0, nullptr)) return {};
  out.width = static_cast<int>(image.width);
  out.height = static_cast<int>(image.height);
  return out;
}

struct RunResult {
  int code = -1;
  std::uint64_t seen = 0, written = 0;
  bool ok = false;
};

RunResult RenderPattern(const std::filesystem::path& folder, unsigned every, machine::Nanoseconds duration,
                        unsigned threads = 0) {
  machine::MachineOptions options;
  options.ultrasnd = "";
  auto m = std::make_unique<machine::Machine>(options);
  m->DosServices().SetConsole(nullptr);
  OfflineFrameWriter writer({folder, every, threads});
  TestPatternOptions pattern;
  pattern.duration = duration;
  RunResult r;
  r.code = RunOffline(
      *m, TestPatternLayout(), [&] { RunTestPattern(*m, pattern); }, writer);
  r.seen = writer.FramesSeen();
  r.written = writer.FramesWritten();
  r.ok = writer.Ok();
  return r;
}

TEST(Offline, TestPatternFramesShowTheDacColours) {
  const test_support::ScratchFolder scratch("offline");
  const auto folder = scratch.Path() / "colours";
  const RunResult r = RenderPattern(folder, 1, 500 * machine::kMillisecond);
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.code, 0);
  // Half a second of graphics mode: 35 refreshes, each one frame.
  EXPECT_EQ(r.seen, 35u);
  EXPECT_EQ(r.written, 35u);
  const Image frame = ReadPng(folder / OfflineFrameWriter::FrameFileName(20));
  ASSERT_EQ(frame.width, 320);
  ASSERT_EQ(frame.height, 200);
  struct Row {
    int x, y;
    std::array<int, 3> rgb;
  };
  // 6-bit DAC values widen to 8 bits with 63 -> 255 and 32 -> 130.
  for (const Row& row : {Row{20, 10, {255, 255, 255}}, Row{60, 10, {255, 255, 0}}, Row{260, 10, {0, 0, 255}},
                         Row{2, 45, {0, 0, 0}}, Row{317, 45, {255, 255, 255}}, Row{160, 120, {0, 0, 48}}}) {
    EXPECT_EQ(frame.At(row.x, row.y), row.rgb) << row.x << "," << row.y;
  }
}

TEST(Offline, TraceHasARowPerGraphicsFrameAndEveryNthFrameIsWritten) {
  const test_support::ScratchFolder scratch("offline");
  const auto folder = scratch.Path() / "every";
  const RunResult r = RenderPattern(folder, 5, 300 * machine::kMillisecond);
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.written, (r.seen + 4) / 5);
  EXPECT_TRUE(std::filesystem::exists(folder / OfflineFrameWriter::FrameFileName(5)));
  EXPECT_FALSE(std::filesystem::exists(folder / OfflineFrameWriter::FrameFileName(6)));
  std::istringstream trace(ReadAll(folder / "trace.tsv"));
  std::string line;
  std::getline(trace, line);
  EXPECT_EQ(line, "frame\tseconds\torder\trow\tscene");
  std::uint64_t rows = 0;
  while (std::getline(trace, line)) {
    std::istringstream fields(line);
    std::uint64_t frame = 0;
    double seconds = 0;
    fields >> frame >> seconds;
    EXPECT_EQ(frame, rows);
    // Frames come one refresh apart from the first retrace after the mode set.
    EXPECT_NEAR(seconds, static_cast<double>(machine::Vga::RetraceStartTime(rows + 1)) / 1e9, 1e-9);
    ++rows;
  }
  EXPECT_EQ(rows, r.seen);
}

TEST(Offline, TwoRunsGiveIdenticalFilesWhetherOneThreadWritesThemOrSeveral) {
  const test_support::ScratchFolder scratch("offline");
  const auto a = scratch.Path() / "run_a";
  const auto b = scratch.Path() / "run_b";
  // The frames as they come in the run's thread, and through four workers and their queue
  // (28 frames against a queue of 16: the run waits for it too).
  ASSERT_TRUE(RenderPattern(a, 1, 400 * machine::kMillisecond, 1).ok);
  ASSERT_TRUE(RenderPattern(b, 1, 400 * machine::kMillisecond, 4).ok);
  std::size_t files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(a)) {
    const auto name = entry.path().filename();
    EXPECT_EQ(ReadAll(entry.path()), ReadAll(b / name)) << name;
    ++files;
  }
  EXPECT_EQ(files, std::distance(std::filesystem::directory_iterator(b), std::filesystem::directory_iterator{}));
  EXPECT_EQ(files, 28u + 1);  // the frames and trace.tsv
  // The marker moves, so frames differ from each other: the comparison is not of one image.
  EXPECT_NE(ReadAll(a / OfflineFrameWriter::FrameFileName(3)), ReadAll(a / OfflineFrameWriter::FrameFileName(4)));
}

TEST(Offline, TextModeRefreshesGiveNoFramesAndTheHookFillsColumns) {
  const test_support::ScratchFolder scratch("offline");
  const auto folder = scratch.Path() / "hook";
  auto m = std::make_unique<machine::Machine>(machine::MachineOptions{std::string{}, {}, 1.0});
  OfflineFrameWriter writer({folder, 1000});
  writer.SetTraceFields([&] { return TraceFields{3, 17, std::nullopt}; });
  const int code = RunOffline(
      *m, TestPatternLayout(),
      [&] {
        m->Time().AdvanceTo(m->Now() + 100 * machine::kMillisecond);  // text mode: 7 refreshes
        m->BiosServices().VideoService(0x0013);
        m->Time().AdvanceTo(m->Now() + 30 * machine::kMillisecond);  // two in mode 13h
        m->BiosServices().VideoService(0x0003);
        m->Time().AdvanceTo(m->Now() + 100 * machine::kMillisecond);
      },
      writer);
  EXPECT_EQ(code, 0);
  ASSERT_TRUE(writer.Ok());
  EXPECT_EQ(writer.FramesSeen(), 2u);
  EXPECT_EQ(writer.FramesWritten(), 1u);
  const std::string trace = ReadAll(folder / "trace.tsv");
  // Refresh 8 is the first after the mode set at 100 ms: 8 x 14,268,123.1 ns.
  EXPECT_NE(trace.find("\n0\t0.114144985\t3\t17\t\n1\t0.128413108\t3\t17\t\n"), std::string::npos) << trace;
}

TEST(Offline, UnwritableFolderIsReported) {
  OfflineFrameWriter writer({"/proc/zorbeline-cannot-be-here", 1});
  EXPECT_FALSE(writer.Ok());
  EXPECT_FALSE(writer.Error().empty());
}

}  // namespace
}  // namespace host
