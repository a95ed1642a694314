// The video file of a run: raw frames piped to ffmpeg, then the picture and the WAV joined.
#include "host/video_export.h"

#include <cstdlib>

#include "host/frame_colors.h"

namespace host {

namespace {

// 25.175 MHz over 800 x 449 pixel clocks: the refresh rate of mode 13h, exactly.
constexpr const char* kFrameRate = "25175000/359200";

std::string Quoted(const std::filesystem::path& path) {
  std::string quoted = "'";
  for (char c : path.string()) {
    if (c == '\'') {
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  return quoted + "'";
}

}  // namespace

VideoExport::~VideoExport() {
  if (pipe_) pclose(pipe_);
}

bool VideoExport::FfmpegAvailable() { return std::system("ffmpeg -hide_banner -version >/dev/null 2>&1") == 0; }

bool VideoExport::Open(const std::filesystem::path& pictureFile, std::string* error) {
  pictureFile_ = pictureFile;
  // 320 x 200 shown at 4:3: whole pixels to 1280 x 960, nearest-neighbour.
  const std::string command = std::string("ffmpeg -hide_banner -loglevel error -y -f rawvideo -pix_fmt rgb24 ") +
                              "-video_size 320x200 -framerate " + kFrameRate + " -i - " +
                              "-vf scale=1280:960:flags=neighbor -c:v libx264 -preset veryfast -crf 18 " +
                              "-pix_fmt yuv420p -f matroska " + Quoted(pictureFile);
  pipe_ = popen(command.c_str(), "w");
  if (!pipe_) {
    if (error) *error = "cannot start ffmpeg";
    return false;
  }
  rgb_.resize(kFramePixels * 3);
  return true;
}

void VideoExport::OnFrame(const machine::VgaFrame& frame) {
  if (!pipe_ || failed_) return;
  if (!anyFrame_) {
    anyFrame_ = true;
    firstFrameTime_ = frame.time;
  }
  FrameToRgb(frame, rgb_);
  if (std::fwrite(rgb_.data(), 1, rgb_.size(), pipe_) != rgb_.size()) failed_ = true;
}

bool VideoExport::Finish(const std::filesystem::path& wav, const std::filesystem::path& out, std::string* error) {
  const int pictureStatus = pipe_ ? pclose(pipe_) : -1;
  pipe_ = nullptr;
  auto fail = [&](const char* why) {
    if (error) *error = why;
    std::error_code ec;
    std::filesystem::remove(pictureFile_, ec);
    return false;
  };
  if (!anyFrame_) return fail("no frames were displayed, so there is no video");
  if (failed_ || pictureStatus != 0) return fail("ffmpeg could not encode the frames");
  // The sound starts at power-on, the picture at the first frame: skip the sound before it.
  char offset[32];
  std::snprintf(offset, sizeof offset, "%.9f", static_cast<double>(firstFrameTime_) / 1e9);
  const std::string command = std::string("ffmpeg -hide_banner -loglevel error -y -i ") + Quoted(pictureFile_) +
                              " -ss " + offset + " -i " + Quoted(wav) +
                              " -map 0:v -map 1:a -c:v copy -c:a aac -b:a 192k -shortest " + Quoted(out);
  const int muxStatus = std::system(command.c_str());
  std::error_code ec;
  std::filesystem::remove(pictureFile_, ec);
  if (muxStatus != 0) {
    if (error) *error = "ffmpeg could not put the picture and the sound together";
    return false;
  }
  return true;
}

}  // namespace host
