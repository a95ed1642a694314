#include "host/wav_writer.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace host {

namespace {

constexpr unsigned kChannels = 2;
constexpr std::uint32_t kHeaderBytes = 44;
// A 32-bit size field: a file grows to at most 4 GB; longer runs keep the largest sizes.
constexpr std::uint64_t kMaxDataBytes = 0xFFFFFFFFu - kHeaderBytes;

void Put16(std::uint8_t* p, std::uint16_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}
void Put32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

}  // namespace

WavWriter::~WavWriter() { Close(); }

bool WavWriter::Open(const std::string& path, unsigned rateHz, Format format, std::string* error) {
  Close();
  file_ = std::fopen(path.c_str(), "wb");
  if (file_ == nullptr) {
    if (error) *error = path + ": " + std::strerror(errno);
    return false;
  }
  rateHz_ = rateHz;
  format_ = format;
  frames_ = 0;
  failed_ = false;
  if (!WriteHeader()) {
    if (error) *error = path + ": cannot write";
    return false;
  }
  return true;
}

bool WavWriter::WriteHeader() {
  const unsigned bytesPerSample = format_ == Format::kPcm16 ? 2 : 4;
  const std::uint64_t data = std::min<std::uint64_t>(frames_ * kChannels * bytesPerSample, kMaxDataBytes);
  std::uint8_t h[kHeaderBytes];
  std::memcpy(h, "RIFF", 4);
  Put32(h + 4, static_cast<std::uint32_t>(data + kHeaderBytes - 8));
  std::memcpy(h + 8, "WAVEfmt ", 8);
  Put32(h + 16, 16);
  Put16(h + 20, format_ == Format::kPcm16 ? 1 : 3);  // PCM or IEEE float
  Put16(h + 22, kChannels);
  Put32(h + 24, rateHz_);
  Put32(h + 28, rateHz_ * kChannels * bytesPerSample);
  Put16(h + 32, static_cast<std::uint16_t>(kChannels * bytesPerSample));
  Put16(h + 34, static_cast<std::uint16_t>(8 * bytesPerSample));
  std::memcpy(h + 36, "data", 4);
  Put32(h + 40, static_cast<std::uint32_t>(data));
  return std::fwrite(h, 1, sizeof h, file_) == sizeof h;
}

void WavWriter::Write(const float* interleaved, std::size_t frames) {
  if (file_ == nullptr || frames == 0) return;
  const std::size_t samples = kChannels * frames;
  if (format_ == Format::kPcm16) {
    buffer_.resize(2 * samples);
    for (std::size_t i = 0; i < samples; ++i) {
      Put16(buffer_.data() + 2 * i, static_cast<std::uint16_t>(ToPcm16(interleaved[i])));
    }
  } else {
    buffer_.resize(4 * samples);
    for (std::size_t i = 0; i < samples; ++i) {
      std::uint32_t bits;
      std::memcpy(&bits, &interleaved[i], 4);
      Put32(buffer_.data() + 4 * i, bits);
    }
  }
  if (std::fwrite(buffer_.data(), 1, buffer_.size(), file_) != buffer_.size()) failed_ = true;
  frames_ += frames;
}

bool WavWriter::Close() {
  if (file_ == nullptr) return !failed_;
  bool ok = !failed_ && std::fseek(file_, 0, SEEK_SET) == 0 && WriteHeader();
  ok = std::fclose(file_) == 0 && ok;
  file_ = nullptr;
  return ok;
}

WavSoundSink::WavSoundSink(const SoundOptions& options)
    : chain_(options.rateHz, options, Resampler::Quality::kHigh),
      format_(options.floatWav ? WavWriter::Format::kFloat32 : WavWriter::Format::kPcm16),
      rateHz_(options.rateHz) {}

bool WavSoundSink::Open(const std::string& path, std::string* error) { return writer_.Open(path, rateHz_, format_, error); }

void WavSoundSink::WriteFrames(const std::int16_t* interleaved, std::size_t frames, unsigned rateHz,
                               machine::Nanoseconds /*endTime*/) {
  block_.clear();
  chain_.Process(interleaved, frames, rateHz, block_);
  writer_.Write(block_.data(), block_.size() / 2);
}

bool WavSoundSink::Finish() {
  block_.clear();
  chain_.Drain(block_);
  writer_.Write(block_.data(), block_.size() / 2);
  return writer_.Close();
}

}  // namespace host
