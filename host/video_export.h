// A video file of a run with its sound, made by the ffmpeg command when it is installed. The
// displayed frames are upscaled here by nearest neighbour to an exact 4:3 size (640 x 480,
// 960 x 720 or 1280 x 960) and go raw through a pipe to x264 at 70.086 frames a second: as
// YUV 4:2:0 at a quality that keeps the pixel art crisp, or as RGB losslessly. Then the
// picture and the run's WAV, trimmed to the first frame, are put together, so picture and
// sound start together. The upscaling and the writes to the pipe run on a thread of their
// own behind a short queue of frames, so the run goes on while x264 takes its frames.
#pragma once

#include <array>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "machine/vga.h"

namespace host {

struct VideoSettings {
  int width = 640;
  int height = 480;
  bool lossless = false;

  // The sizes on offer, "640x480" and so on.
  static constexpr std::array<std::string_view, 3> kSizes = {"640x480", "960x720", "1280x960"};
  // The settings with the size named `size` (one of kSizes), or nullopt.
  static std::optional<VideoSettings> WithSize(std::string_view size, bool lossless);
};

// One displayed frame at the video's size: the planes of YUV 4:2:0 (BT.601, studio range),
// or RGB bytes for the lossless video. Each output pixel shows the source pixel it falls on;
// a chroma sample is the mean of the four pixels it covers.
class FrameUpscaler {
 public:
  explicit FrameUpscaler(const VideoSettings& settings);
  // The frame's bytes as ffmpeg's rawvideo takes them (yuv420p or rgb24).
  const std::vector<std::uint8_t>& Convert(const machine::VgaFrame& frame);

 private:
  void ConvertYuv(const machine::VgaFrame& frame);
  void ConvertRgb(const machine::VgaFrame& frame);

  VideoSettings settings_;
  std::vector<int> sourceColumn_;  // by output column
  std::vector<int> sourceRow_;     // by output row
  std::vector<std::uint8_t> bytes_;
};

class VideoExport {
 public:
  VideoExport() = default;
  ~VideoExport();
  VideoExport(const VideoExport&) = delete;
  VideoExport& operator=(const VideoExport&) = delete;

  // Whether an ffmpeg command can be run.
  static bool FfmpegAvailable();

  // Starts ffmpeg encoding the pictures into `pictureFile` (a temporary next to the result).
  bool Open(const std::filesystem::path& pictureFile, const VideoSettings& settings, std::string* error);
  void OnFrame(const machine::VgaFrame& frame);
  // Ends the picture stream and writes `out` from it and `wav` (sound from power-on); the
  // picture file is removed. False, with `error`, when there were no frames or ffmpeg failed.
  bool Finish(const std::filesystem::path& wav, const std::filesystem::path& out, std::string* error);

  std::uint64_t FramesSent() const { return frames_; }

 private:
  // A displayed frame waiting for the pipe: its pixels and DAC.
  struct Frame {
    std::vector<std::uint8_t> pixels;
    std::array<std::uint8_t, 768> dac{};
  };
  void Send();
  // Ends the sending thread once the queue is empty.
  void StopSending();

  std::FILE* pipe_ = nullptr;
  std::filesystem::path pictureFile_;
  std::optional<FrameUpscaler> upscaler_;
  std::uint64_t frames_ = 0;
  machine::Nanoseconds firstFrameTime_ = 0;

  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Frame> queue_;
  std::vector<Frame> spare_;
  bool stopping_ = false;
  bool failed_ = false;  // a write to the pipe failed
  std::thread sender_;
};

}  // namespace host
