// The video export: the upscaler's nearest-neighbour sizes and colours, and a video whose
// picture and sound start together: a program that turns the screen white and starts a loud
// note at the same moment gives a video in which the first white frame and the first sound
// are less than a frame apart. The latter needs the ffmpeg command and is skipped without it.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

#include "host/frame_colors.h"
#include "host/sound_file.h"
#include "host/test_pattern.h"
#include "host/video_export.h"
#include "machine/gf1.h"
#include "machine/machine.h"
#include "tests/scratch_folder.h"

namespace host {
namespace {

TEST(VideoSettings, TheThreeSizesAndNoOther) {
  for (std::string_view size : VideoSettings::kSizes) {
    const std::optional<VideoSettings> s = VideoSettings::WithSize(size, false);
    ASSERT_TRUE(s) << size;
    EXPECT_EQ(s->width * 3, s->height * 4) << size;  // 4:3
    EXPECT_EQ(s->width % kFrameWidth, 0) << size;    // whole pixels across
  }
  EXPECT_FALSE(VideoSettings::WithSize("320x200", false));
  EXPECT_FALSE(VideoSettings::WithSize("640x480 ", false));
}

// A frame whose pixel (x, y) is colour (x + 3y) mod 256, the DAC a ramp of all three.
struct TestFrame {
  std::vector<std::uint8_t> pixels = std::vector<std::uint8_t>(kFramePixels);
  std::array<std::uint8_t, 768> dac{};
  TestFrame() {
    for (int y = 0; y < kFrameHeight; ++y) {
      for (int x = 0; x < kFrameWidth; ++x) pixels[y * kFrameWidth + x] = static_cast<std::uint8_t>(x + 3 * y);
    }
    for (int i = 0; i < 256; ++i) {
      dac[3 * i] = static_cast<std::uint8_t>(i & 63);
      dac[3 * i + 1] = static_cast<std::uint8_t>((i >> 2) & 63);
      dac[3 * i + 2] = static_cast<std::uint8_t>(63 - (i & 63));
    }
  }
  machine::VgaFrame View() const { return {0, 0, pixels.data(), &dac}; }
};

TEST(FrameUpscaler, EachOutputPixelShowsTheSourcePixelItFallsOn) {
  const TestFrame frame;
  for (std::string_view size : VideoSettings::kSizes) {
    const VideoSettings s = *VideoSettings::WithSize(size, true);
    FrameUpscaler upscaler(s);
    const std::vector<std::uint8_t>& rgb = upscaler.Convert(frame.View());
    ASSERT_EQ(rgb.size(), 3u * s.width * s.height) << size;
    for (int y = 0; y < s.height; y += 7) {
      for (int x = 0; x < s.width; x += 5) {
        const std::uint8_t index =
            frame.pixels[(y * kFrameHeight / s.height) * kFrameWidth + x * kFrameWidth / s.width];
        for (int c = 0; c < 3; ++c) {
          ASSERT_EQ(rgb[3 * (y * s.width + x) + c], WidenDacComponent(frame.dac[3 * index + c]))
              << size << " at " << x << "," << y;
        }
      }
    }
  }
}

TEST(FrameUpscaler, YuvHasStudioRangeLumaAndQuarterSizeChroma) {
  TestFrame frame;
  frame.dac.fill(0);
  for (int c = 0; c < 3; ++c) frame.dac[3 * 255 + c] = 63;                   // 255 white, the rest black
  std::fill(frame.pixels.begin(), frame.pixels.begin() + kFrameWidth, 255);  // the top row white
  const VideoSettings s = *VideoSettings::WithSize("640x480", false);
  FrameUpscaler upscaler(s);
  const std::vector<std::uint8_t>& yuv = upscaler.Convert(frame.View());
  ASSERT_EQ(yuv.size(), 640u * 480 * 3 / 2);
  // 480 rows from 200: source row 0 is output rows 0-2.
  EXPECT_EQ(yuv[0], 235);
  EXPECT_EQ(yuv[2 * 640 + 639], 235);
  EXPECT_EQ(yuv[3 * 640], 16);
  // Grey chroma throughout: white and black have none.
  for (std::size_t i = 640 * 480; i < yuv.size(); i += 97) ASSERT_EQ(yuv[i], 128) << i;
}

// Reads what ffmpeg decodes from `file` with the given output options, as bytes.
std::vector<std::uint8_t> Decode(const std::filesystem::path& file, const std::string& options) {
  const std::string command = "ffmpeg -hide_banner -loglevel error -i '" + file.string() + "' " + options + " -";
  std::vector<std::uint8_t> bytes;
  std::FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return bytes;
  std::uint8_t block[65536];
  for (std::size_t n; (n = std::fread(block, 1, sizeof block, pipe)) > 0;) bytes.insert(bytes.end(), block, block + n);
  pclose(pipe);
  return bytes;
}

constexpr std::uint16_t kCard = 0x220;

void CardRegister8(machine::Machine& m, std::uint8_t reg, std::uint8_t value) {
  m.OutByte(kCard + 0x103, reg);
  m.OutByte(kCard + 0x105, value);
}
void CardRegister16(machine::Machine& m, std::uint8_t reg, std::uint16_t value) {
  m.OutByte(kCard + 0x103, reg);
  m.OutWord(kCard + 0x104, value);
}

TEST(VideoExport, TheFirstWhiteFrameAndTheFirstSoundAreLessThanAFrameApart) {
  if (!VideoExport::FfmpegAvailable()) GTEST_SKIP() << "no ffmpeg command";
  machine::Machine m(machine::MachineOptions{});
  // A square wave of 100 bytes a period in card memory.
  std::span<std::uint8_t> dram = m.Card()->CardMemory();
  for (std::uint32_t i = 0; i < 4096; ++i) dram[i] = (i / 50) % 2 ? 0x60 : 0xA0;
  const test_support::ScratchFolder folder;
  const std::filesystem::path wav = folder.Path() / "sound.wav";
  const std::filesystem::path video = folder.Path() / "show.mp4";
  const std::filesystem::path picture = folder.Path() / "picture.mkv";
  SoundFileSink sound(SoundOptions{}, SoundFileFormat::kWav);
  ASSERT_TRUE(sound.Open(wav.string()));
  m.SetSoundSink(&sound);
  VideoExport exporter;
  ASSERT_TRUE(exporter.Open(picture, VideoSettings{}, nullptr));
  // The flash and the note, at a time that falls between two frames.
  constexpr machine::Nanoseconds kFlash = 707'300 * machine::kMicrosecond;
  machine::Nanoseconds firstFrame = -1;
  m.Video().SetFrameSink([&](const machine::VgaFrame& frame) {
    if (firstFrame < 0) firstFrame = frame.time;
    exporter.OnFrame(frame);
  });
  m.RunProgram(TestPatternLayout(), [&] {
    m.BiosServices().VideoService(0x0013);  // black, palette entry 15 white
    CardRegister8(m, 0x4C, 0x00);
    CardRegister8(m, 0x4C, 0x01);
    m.OutByte(kCard, 0x09);  // line out on
    CardRegister8(m, 0x4C, 0x03);
    m.OutByte(kCard + 0x102, 0);
    CardRegister16(m, 0x02, 0);
    CardRegister16(m, 0x03, 0);
    CardRegister16(m, 0x04, 4000 >> 7);
    CardRegister16(m, 0x05, (4000 & 0x7F) << 9);
    CardRegister16(m, 0x0A, 0);
    CardRegister16(m, 0x0B, 0);
    CardRegister16(m, 0x01, 1024);
    CardRegister16(m, 0x09, 0xF000);
    CardRegister8(m, 0x0D, 0x03);
    m.Time().AdvanceTo(kFlash);
    std::memset(m.Mem().Pointer(machine::Vga::kScreenLinear), 15, kFramePixels);
    CardRegister8(m, 0x00, 0x08);  // the voice starts, looping
    m.Time().AdvanceTo(kFlash + 500 * machine::kMillisecond);
  });
  m.Video().SetFrameSink(nullptr);
  m.RenderSoundToNow();
  m.SetSoundSink(nullptr);
  ASSERT_TRUE(sound.Finish());
  std::string error;
  ASSERT_TRUE(exporter.Finish(wav, video, &error)) << error;

  // One byte of luma a pixel at 64 x 48, and mono 16-bit sound at 44,100 Hz.
  const std::vector<std::uint8_t> frames = Decode(video, "-map 0:v -vf scale=64:48 -f rawvideo -pix_fmt gray");
  const std::vector<std::uint8_t> samples = Decode(video, "-map 0:a -ac 1 -ar 44100 -f s16le");
  ASSERT_GT(frames.size(), 64u * 48 * 30);
  ASSERT_GT(samples.size(), 2u * 44'100 / 2);
  std::size_t whiteFrame = 0;
  while ((whiteFrame + 1) * 64 * 48 <= frames.size() && frames[whiteFrame * 64 * 48 + 64 * 24 + 32] < 128) ++whiteFrame;
  std::size_t firstSound = 0;
  for (; 2 * firstSound + 1 < samples.size(); ++firstSound) {
    const auto s = static_cast<std::int16_t>(samples[2 * firstSound] | samples[2 * firstSound + 1] << 8);
    if (std::abs(s) > 2000) break;
  }
  const double frameSeconds = 359'200.0 / 25'175'000.0;
  const double pictureAt = static_cast<double>(whiteFrame) * frameSeconds;
  const double soundAt = static_cast<double>(firstSound) / 44'100.0;
  // The note sounds at the flash; the white screen shows at the next frame.
  EXPECT_NEAR(soundAt, static_cast<double>(kFlash - firstFrame) / 1e9, 0.002);
  EXPECT_GE(pictureAt, soundAt - 0.002);
  EXPECT_LT(pictureAt - soundAt, frameSeconds);
}

}  // namespace
}  // namespace host
