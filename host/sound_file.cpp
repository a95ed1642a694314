// Sound files through libsndfile, and the WAV stream for pipes, which libsndfile cannot
// write (its WAV header is completed by seeking back).
#include "host/sound_file.h"

#include <fcntl.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace host {

namespace {

constexpr unsigned kChannels = 2;
// A sink writes in blocks of at least this many frames (256 KB of 16-bit stereo).
constexpr std::size_t kWriteFrames = 65'536;

std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

int LibsndfileFormat(const SoundFileLayout& layout) {
  switch (layout.format) {
    case SoundFileFormat::kWav:
      return SF_FORMAT_WAV | (layout.floatSamples ? SF_FORMAT_FLOAT : SF_FORMAT_PCM_16);
    case SoundFileFormat::kAiff:
      return SF_FORMAT_AIFF | (layout.floatSamples ? SF_FORMAT_FLOAT : SF_FORMAT_PCM_16);
    case SoundFileFormat::kFlac:
      return SF_FORMAT_FLAC | SF_FORMAT_PCM_16;
    case SoundFileFormat::kOgg:
      return SF_FORMAT_OGG | SF_FORMAT_VORBIS;
  }
  return 0;
}

void Put16(std::uint8_t* p, std::uint16_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}
void Put32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// The 44-byte header of a WAV stream of unknown length: both sizes 0xFFFFFFFF.
std::vector<std::uint8_t> StreamHeader(const SoundFileLayout& layout) {
  const unsigned bytesPerSample = layout.floatSamples ? 4 : 2;
  std::vector<std::uint8_t> h(44);
  std::memcpy(h.data(), "RIFF", 4);
  Put32(h.data() + 4, 0xFFFFFFFFu);
  std::memcpy(h.data() + 8, "WAVEfmt ", 8);
  Put32(h.data() + 16, 16);
  Put16(h.data() + 20, layout.floatSamples ? 3 : 1);  // IEEE float or PCM
  Put16(h.data() + 22, kChannels);
  Put32(h.data() + 24, layout.rateHz);
  Put32(h.data() + 28, layout.rateHz * kChannels * bytesPerSample);
  Put16(h.data() + 32, static_cast<std::uint16_t>(kChannels * bytesPerSample));
  Put16(h.data() + 34, static_cast<std::uint16_t>(8 * bytesPerSample));
  std::memcpy(h.data() + 36, "data", 4);
  Put32(h.data() + 40, 0xFFFFFFFFu);
  return h;
}

bool WriteAll(int fd, const void* data, std::size_t bytes) {
  const auto* p = static_cast<const std::uint8_t*>(data);
  while (bytes > 0) {
    const ssize_t n = ::write(fd, p, bytes);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    bytes -= static_cast<std::size_t>(n);
  }
  return true;
}

// A path that cannot be a file written beside and renamed: standard output, a pipe, a device.
bool IsStreamPath(const std::string& path) {
  if (path == "-") return true;
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode);
}

}  // namespace

std::optional<SoundFileFormat> SoundFileFormatOfPath(std::string_view path) {
  const std::string extension = Lower(std::filesystem::path(path).extension().string());
  if (extension == ".wav") return SoundFileFormat::kWav;
  if (extension == ".flac") return SoundFileFormat::kFlac;
  if (extension == ".ogg" || extension == ".oga") return SoundFileFormat::kOgg;
  if (extension == ".aiff" || extension == ".aif") return SoundFileFormat::kAiff;
  return std::nullopt;
}

std::optional<SoundFileFormat> SoundFileFormatNamed(std::string_view name) {
  const std::string n = Lower(name);
  if (n == "wav") return SoundFileFormat::kWav;
  if (n == "flac") return SoundFileFormat::kFlac;
  if (n == "ogg") return SoundFileFormat::kOgg;
  if (n == "aiff") return SoundFileFormat::kAiff;
  return std::nullopt;
}

const char* SoundFileExtension(SoundFileFormat format) {
  switch (format) {
    case SoundFileFormat::kWav:
      return ".wav";
    case SoundFileFormat::kFlac:
      return ".flac";
    case SoundFileFormat::kOgg:
      return ".ogg";
    case SoundFileFormat::kAiff:
      return ".aiff";
  }
  return "";
}

std::string SoundFileLayoutProblem(const SoundFileLayout& layout) {
  if (layout.floatSamples && layout.format == SoundFileFormat::kFlac)
    return "FLAC holds integer samples: --float needs WAV or AIFF";
  SF_INFO info{};
  info.samplerate = static_cast<int>(layout.rateHz);
  info.channels = kChannels;
  info.format = LibsndfileFormat(layout);
  if (sf_format_check(&info) == 0)
    return "this libsndfile cannot write that format at " + std::to_string(layout.rateHz) + " Hz";
  return {};
}

struct SoundFileWriter::Target {
  // A file: libsndfile on a temporary file beside the final one.
  SNDFILE* file = nullptr;
  std::string temporary;
  std::string final;
  // A stream: our own WAV header, then the samples as they come.
  int streamFd = -1;
  bool ownsStream = false;
  std::vector<std::uint8_t> bytes;

  ~Target() {
    if (file != nullptr) sf_close(file);
    if (!temporary.empty()) ::unlink(temporary.c_str());
    if (ownsStream) ::close(streamFd);
  }
};

SoundFileWriter::SoundFileWriter() = default;
SoundFileWriter::~SoundFileWriter() { Abandon(); }

bool SoundFileWriter::IsOpen() const { return target_ != nullptr; }

bool SoundFileWriter::Open(const std::string& path, const SoundFileLayout& layout, std::string* error) {
  Abandon();
  layout_ = layout;
  frames_ = 0;
  failed_ = false;
  const auto fail = [&](const std::string& why) {
    if (error) *error = path + ": " + why;
    target_.reset();
    return false;
  };
  if (const std::string problem = SoundFileLayoutProblem(layout); !problem.empty()) return fail(problem);

  target_ = std::make_unique<Target>();
  if (IsStreamPath(path)) {
    if (layout.format != SoundFileFormat::kWav) return fail("a pipe or device takes a WAV stream only");
    if (path == "-") {
      target_->streamFd = STDOUT_FILENO;
    } else {
      target_->streamFd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
      if (target_->streamFd < 0) return fail(std::strerror(errno));
      target_->ownsStream = true;
    }
    const std::vector<std::uint8_t> header = StreamHeader(layout);
    if (!WriteAll(target_->streamFd, header.data(), header.size())) return fail(std::strerror(errno));
    return true;
  }

  std::error_code ec;
  if (std::filesystem::is_directory(path, ec)) return fail("Is a directory");
  const std::filesystem::path final = path;
  const std::filesystem::path folder = final.has_parent_path() ? final.parent_path() : std::filesystem::path(".");
  std::string temporary = (folder / ("." + final.filename().string() + ".XXXXXX")).string();
  const int fd = ::mkstemp(temporary.data());
  if (fd < 0) return fail(std::strerror(errno));
  target_->temporary = temporary;
  target_->final = path;
  // mkstemp's file is private; the finished one gets the permissions a new file would.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  ::fchmod(fd, 0666 & ~mask);

  SF_INFO info{};
  info.samplerate = static_cast<int>(layout.rateHz);
  info.channels = kChannels;
  info.format = LibsndfileFormat(layout);
  target_->file = sf_open_fd(fd, SFM_WRITE, &info, SF_TRUE);
  if (target_->file == nullptr) {
    ::close(fd);
    return fail(sf_strerror(nullptr));
  }
  return true;
}

void SoundFileWriter::Write(const std::int16_t* interleaved, std::size_t frames) {
  if (!target_ || frames == 0 || failed_ || TakesFloat()) return;
  const std::size_t samples = kChannels * frames;
  if (target_->file != nullptr) {
    if (sf_writef_short(target_->file, interleaved, static_cast<sf_count_t>(frames)) !=
        static_cast<sf_count_t>(frames)) {
      failed_ = true;
    }
  } else {
    std::vector<std::uint8_t>& bytes = target_->bytes;
    bytes.resize(2 * samples);
    for (std::size_t i = 0; i < samples; ++i) Put16(bytes.data() + 2 * i, static_cast<std::uint16_t>(interleaved[i]));
    if (!WriteAll(target_->streamFd, bytes.data(), bytes.size())) failed_ = true;
  }
  frames_ += frames;
}

void SoundFileWriter::Write(const float* interleaved, std::size_t frames) {
  if (!target_ || frames == 0 || failed_ || !TakesFloat()) return;
  const std::size_t samples = kChannels * frames;
  if (target_->file != nullptr) {
    if (sf_writef_float(target_->file, interleaved, static_cast<sf_count_t>(frames)) !=
        static_cast<sf_count_t>(frames)) {
      failed_ = true;
    }
  } else {
    std::vector<std::uint8_t>& bytes = target_->bytes;
    bytes.resize(4 * samples);
    for (std::size_t i = 0; i < samples; ++i) {
      std::uint32_t bits;
      std::memcpy(&bits, &interleaved[i], 4);
      Put32(bytes.data() + 4 * i, bits);
    }
    if (!WriteAll(target_->streamFd, bytes.data(), bytes.size())) failed_ = true;
  }
  frames_ += frames;
}

bool SoundFileWriter::Close(std::string* error) {
  if (!target_) return !failed_;
  const std::string name = target_->final.empty() ? std::string("standard output") : target_->final;
  bool ok = !failed_;
  if (target_->file != nullptr) {
    ok = sf_close(target_->file) == 0 && ok;
    target_->file = nullptr;
    if (ok && std::rename(target_->temporary.c_str(), target_->final.c_str()) != 0) {
      ok = false;
      if (error) *error = target_->final + ": " + std::strerror(errno);
    } else if (ok) {
      target_->temporary.clear();  // it is the file now
    }
  }
  if (!ok && error && error->empty()) *error = name + ": cannot write";
  target_.reset();
  return ok;
}

void SoundFileWriter::Abandon() { target_.reset(); }

SoundFileSink::SoundFileSink(const SoundOptions& options, SoundFileFormat format)
    : chain_(options.rateHz, options, Resampler::Quality::kHigh), layout_{format, options.rateHz, options.floatWav} {}

bool SoundFileSink::Open(const std::string& path, std::string* error) { return writer_.Open(path, layout_, error); }

void SoundFileSink::WriteFrames(const std::int32_t* interleaved, std::size_t frames, unsigned rateHz,
                                machine::Nanoseconds /*endTime*/) {
  if (SoundFileWriter::TakesFloat(layout_)) {
    chain_.Process(interleaved, frames, rateHz, floatBlock_);
    WriteBlock(floatBlock_, false);
  } else {
    chain_.Process(interleaved, frames, rateHz, pcmBlock_);
    WriteBlock(pcmBlock_, false);
  }
}

bool SoundFileSink::Finish(std::string* error) {
  if (SoundFileWriter::TakesFloat(layout_)) {
    chain_.Drain(floatBlock_);
    WriteBlock(floatBlock_, true);
  } else {
    chain_.Drain(pcmBlock_);
    WriteBlock(pcmBlock_, true);
  }
  return writer_.Close(error);
}

template <typename Sample>
void SoundFileSink::WriteBlock(std::vector<Sample>& block, bool last) {
  if (!last && block.size() < 2 * kWriteFrames) return;
  writer_.Write(block.data(), block.size() / 2);
  block.clear();
}

}  // namespace host
