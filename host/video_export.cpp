// The video file of a run: frames upscaled and converted here, piped to ffmpeg's x264, then
// the picture and the WAV joined.
#include "host/video_export.h"

#include <fcntl.h>

#include <csignal>
#include <cstdlib>
#include <cstring>

#include "host/frame_colors.h"

namespace host {

namespace {

// Frames waiting for the pipe (65 KB each), and the pipe's own buffer.
constexpr std::size_t kQueuedFrames = 32;
constexpr int kPipeBytes = 1 << 20;

// 25.175 MHz over 800 x 449 pixel clocks: the refresh rate of mode 13h, exactly.
constexpr const char* kFrameRate = "25175000/359200";

// x264's superfast preset keeps up with the show many times over; CRF 18 with the deblocking
// filter turned down keeps single-pixel detail (the checkerboard merge, the font's edges)
// that CRF 23 smears, at 12.5 Mbit/s for the show's first minute at 640 x 480.
constexpr const char* kLossyCodec =
    "-c:v libx264 -preset superfast -crf 18 -x264-params deblock=-2,-2 -pix_fmt yuv420p "
    "-colorspace smpte170m -color_primaries smpte170m -color_trc smpte170m -color_range tv";
// Lossless: the RGB pixels exactly, at the size of a file of stills.
constexpr const char* kLosslessCodec = "-c:v libx264rgb -preset ultrafast -qp 0 -pix_fmt rgb24";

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

// BT.601 studio range in integers, from 8-bit RGB.
std::uint8_t Luma(int r, int g, int b) {
  return static_cast<std::uint8_t>(((66 * r + 129 * g + 25 * b + 128) >> 8) + 16);
}
std::uint8_t BlueDifference(int r, int g, int b) {
  return static_cast<std::uint8_t>(((-38 * r - 74 * g + 112 * b + 128) >> 8) + 128);
}
std::uint8_t RedDifference(int r, int g, int b) {
  return static_cast<std::uint8_t>(((112 * r - 94 * g - 18 * b + 128) >> 8) + 128);
}

}  // namespace

std::optional<VideoSettings> VideoSettings::WithSize(std::string_view size, bool lossless) {
  for (std::string_view known : kSizes) {
    if (size != known) continue;
    VideoSettings s;
    s.width = std::atoi(std::string(size.substr(0, size.find('x'))).c_str());
    s.height = std::atoi(std::string(size.substr(size.find('x') + 1)).c_str());
    s.lossless = lossless;
    return s;
  }
  return std::nullopt;
}

FrameUpscaler::FrameUpscaler(const VideoSettings& settings) : settings_(settings) {
  for (int x = 0; x < settings.width; ++x) sourceColumn_.push_back(x * kFrameWidth / settings.width);
  for (int y = 0; y < settings.height; ++y) sourceRow_.push_back(y * kFrameHeight / settings.height);
  const std::size_t pixels = static_cast<std::size_t>(settings.width) * static_cast<std::size_t>(settings.height);
  bytes_.resize(settings.lossless ? 3 * pixels : pixels + pixels / 2);
}

const std::vector<std::uint8_t>& FrameUpscaler::Convert(const machine::VgaFrame& frame) {
  if (settings_.lossless) {
    ConvertRgb(frame);
  } else {
    ConvertYuv(frame);
  }
  return bytes_;
}

void FrameUpscaler::ConvertYuv(const machine::VgaFrame& frame) {
  std::array<std::uint8_t, 256> y{}, u{}, v{};
  for (int i = 0; i < 256; ++i) {
    const int r = WidenDacComponent((*frame.dac)[3 * i]);
    const int g = WidenDacComponent((*frame.dac)[3 * i + 1]);
    const int b = WidenDacComponent((*frame.dac)[3 * i + 2]);
    y[i] = Luma(r, g, b);
    u[i] = BlueDifference(r, g, b);
    v[i] = RedDifference(r, g, b);
  }
  const int width = settings_.width;
  const int height = settings_.height;
  std::uint8_t* luma = bytes_.data();
  for (int row = 0; row < height; ++row) {
    std::uint8_t* out = luma + static_cast<std::ptrdiff_t>(row) * width;
    if (row > 0 && sourceRow_[row] == sourceRow_[row - 1]) {
      std::memcpy(out, out - width, static_cast<std::size_t>(width));
      continue;
    }
    const std::uint8_t* source = frame.pixels + static_cast<std::ptrdiff_t>(sourceRow_[row]) * kFrameWidth;
    for (int x = 0; x < width; ++x) out[x] = y[source[sourceColumn_[x]]];
  }
  const int chromaWidth = width / 2;
  std::uint8_t* blue = luma + static_cast<std::ptrdiff_t>(width) * height;
  std::uint8_t* red = blue + static_cast<std::ptrdiff_t>(chromaWidth) * (height / 2);
  for (int row = 0; row < height / 2; ++row) {
    const std::uint8_t* top = frame.pixels + static_cast<std::ptrdiff_t>(sourceRow_[2 * row]) * kFrameWidth;
    const std::uint8_t* bottom = frame.pixels + static_cast<std::ptrdiff_t>(sourceRow_[2 * row + 1]) * kFrameWidth;
    for (int x = 0; x < chromaWidth; ++x) {
      const int left = sourceColumn_[2 * x];
      const int right = sourceColumn_[2 * x + 1];
      const std::uint8_t a = top[left], b = top[right], c = bottom[left], d = bottom[right];
      const std::ptrdiff_t at = static_cast<std::ptrdiff_t>(row) * chromaWidth + x;
      blue[at] = static_cast<std::uint8_t>((u[a] + u[b] + u[c] + u[d] + 2) >> 2);
      red[at] = static_cast<std::uint8_t>((v[a] + v[b] + v[c] + v[d] + 2) >> 2);
    }
  }
}

void FrameUpscaler::ConvertRgb(const machine::VgaFrame& frame) {
  std::array<std::array<std::uint8_t, 3>, 256> rgb{};
  for (int i = 0; i < 256; ++i) {
    for (int c = 0; c < 3; ++c) rgb[i][c] = WidenDacComponent((*frame.dac)[3 * i + c]);
  }
  const int width = settings_.width;
  const std::ptrdiff_t stride = 3 * static_cast<std::ptrdiff_t>(width);
  for (int row = 0; row < settings_.height; ++row) {
    std::uint8_t* out = bytes_.data() + row * stride;
    if (row > 0 && sourceRow_[row] == sourceRow_[row - 1]) {
      std::memcpy(out, out - stride, static_cast<std::size_t>(stride));
      continue;
    }
    const std::uint8_t* source = frame.pixels + static_cast<std::ptrdiff_t>(sourceRow_[row]) * kFrameWidth;
    for (int x = 0; x < width; ++x) std::memcpy(out + 3 * x, rgb[source[sourceColumn_[x]]].data(), 3);
  }
}

VideoExport::~VideoExport() {
  StopSending();
  if (pipe_) pclose(pipe_);
}

bool VideoExport::FfmpegAvailable() { return std::system("ffmpeg -hide_banner -version >/dev/null 2>&1") == 0; }

bool VideoExport::Open(const std::filesystem::path& pictureFile, const VideoSettings& settings, std::string* error) {
  pictureFile_ = pictureFile;
  upscaler_.emplace(settings);
  const std::string size = std::to_string(settings.width) + "x" + std::to_string(settings.height);
  const std::string command = std::string("ffmpeg -hide_banner -loglevel error -y -f rawvideo -pix_fmt ") +
                              (settings.lossless ? "rgb24" : "yuv420p") + " -video_size " + size + " -framerate " +
                              kFrameRate + " -i - " + (settings.lossless ? kLosslessCodec : kLossyCodec) +
                              " -f matroska " + Quoted(pictureFile);
  // An ffmpeg that stops early makes a write fail, reported at the end, rather than end the run.
  std::signal(SIGPIPE, SIG_IGN);
  pipe_ = popen(command.c_str(), "w");
  if (!pipe_) {
    if (error) *error = "cannot start ffmpeg";
    return false;
  }
  // Room for a couple of frames in the pipe itself, where the system allows it.
  fcntl(fileno(pipe_), F_SETPIPE_SZ, kPipeBytes);
  sender_ = std::thread([this] { Send(); });
  return true;
}

void VideoExport::OnFrame(const machine::VgaFrame& frame) {
  if (!pipe_) return;
  if (frames_ == 0) firstFrameTime_ = frame.time;
  ++frames_;
  Frame copy;
  {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return queue_.size() < kQueuedFrames || failed_; });
    if (failed_) return;
    if (!spare_.empty()) {
      copy = std::move(spare_.back());
      spare_.pop_back();
    }
  }
  copy.pixels.assign(frame.pixels, frame.pixels + kFramePixels);
  copy.dac = *frame.dac;
  {
    const std::lock_guard lock(mutex_);
    queue_.push_back(std::move(copy));
  }
  changed_.notify_all();
}

void VideoExport::Send() {
  for (;;) {
    Frame frame;
    {
      std::unique_lock lock(mutex_);
      changed_.wait(lock, [this] { return !queue_.empty() || stopping_; });
      if (queue_.empty()) return;
      frame = std::move(queue_.front());
      queue_.pop_front();
    }
    const machine::VgaFrame view{0, 0, frame.pixels.data(), &frame.dac};
    const std::vector<std::uint8_t>& bytes = upscaler_->Convert(view);
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), pipe_) == bytes.size();
    {
      const std::lock_guard lock(mutex_);
      if (!written) failed_ = true;
      spare_.push_back(std::move(frame));
    }
    changed_.notify_all();
  }
}

void VideoExport::StopSending() {
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  if (sender_.joinable()) sender_.join();
}

bool VideoExport::Finish(const std::filesystem::path& wav, const std::filesystem::path& out, std::string* error) {
  StopSending();
  const int pictureStatus = pipe_ ? pclose(pipe_) : -1;
  pipe_ = nullptr;
  auto fail = [&](const char* why) {
    if (error) *error = why;
    std::error_code ec;
    std::filesystem::remove(pictureFile_, ec);
    return false;
  };
  if (frames_ == 0) return fail("no frames were displayed, so there is no video");
  if (failed_ || pictureStatus != 0) return fail("ffmpeg could not encode the frames");
  // The sound starts at power-on, the picture at the first frame: skip the sound before it.
  // AAC by the encoder's fast coder: at 192 kbit/s as clean to the ear, in 40 % of the time.
  char offset[32];
  std::snprintf(offset, sizeof offset, "%.9f", static_cast<double>(firstFrameTime_) / 1e9);
  const std::string command =
      std::string("ffmpeg -hide_banner -loglevel error -y -i ") + Quoted(pictureFile_) + " -ss " + offset + " -i " +
      Quoted(wav) + " -map 0:v -map 1:a -c:v copy -c:a aac -aac_coder fast -b:a 192k -shortest " + Quoted(out);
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
