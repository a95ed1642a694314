// A video file of a run with its sound, made by the ffmpeg command when it is installed:
// the displayed frames go raw through a pipe (70.086 a second, nearest-neighbour to 4:3),
// then the picture and the WAV of the run, trimmed to the first frame, are put together.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "machine/vga.h"

namespace host {

class VideoExport {
 public:
  VideoExport() = default;
  ~VideoExport();
  VideoExport(const VideoExport&) = delete;
  VideoExport& operator=(const VideoExport&) = delete;

  // Whether an ffmpeg command can be run.
  static bool FfmpegAvailable();

  // Starts ffmpeg encoding the pictures into `pictureFile` (a temporary next to the result).
  bool Open(const std::filesystem::path& pictureFile, std::string* error);
  void OnFrame(const machine::VgaFrame& frame);
  // Ends the picture stream and writes `out` from it and `wav` (sound from power-on); the
  // picture file is removed. False, with `error`, when there were no frames or ffmpeg failed.
  bool Finish(const std::filesystem::path& wav, const std::filesystem::path& out, std::string* error);

 private:
  std::FILE* pipe_ = nullptr;
  std::filesystem::path pictureFile_;
  std::vector<std::uint8_t> rgb_;
  bool failed_ = false;
  bool anyFrame_ = false;
  machine::Nanoseconds firstFrameTime_ = 0;
};

}  // namespace host
