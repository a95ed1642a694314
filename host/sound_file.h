// Sound files: WAV, FLAC, Ogg Vorbis or AIFF through libsndfile, 16-bit PCM or 32-bit float,
// stereo, written as frames arrive. A file is written under a temporary name beside its own
// and takes its name when it is complete, so a run that fails leaves nothing behind. "-" (or
// a path that is a pipe or a device) gets a WAV stream, whose header says "length unknown"
// (the sizes at their largest, as streaming writers do), since it cannot be gone back to.
// SoundFileSink feeds one from the machine's sound.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/audio_chain.h"
#include "host/sound_options.h"
#include "machine/sound.h"

namespace host {

enum class SoundFileFormat { kWav, kFlac, kOgg, kAiff };

// By a file name's extension (.wav, .flac, .ogg or .oga, .aiff or .aif, any case).
std::optional<SoundFileFormat> SoundFileFormatOfPath(std::string_view path);
// By name: wav, flac, ogg, aiff.
std::optional<SoundFileFormat> SoundFileFormatNamed(std::string_view name);
// ".wav", ".flac", ".ogg", ".aiff".
const char* SoundFileExtension(SoundFileFormat format);

struct SoundFileLayout {
  SoundFileFormat format = SoundFileFormat::kWav;
  unsigned rateHz = 44'100;
  bool floatSamples = false;  // WAV and AIFF only; Ogg Vorbis is coded from float anyway
};

// Why a layout cannot be written, or the empty text.
std::string SoundFileLayoutProblem(const SoundFileLayout& layout);

class SoundFileWriter {
 public:
  SoundFileWriter();
  ~SoundFileWriter();
  SoundFileWriter(const SoundFileWriter&) = delete;
  SoundFileWriter& operator=(const SoundFileWriter&) = delete;

  // Opens `path` ("-" for standard output); false (and `error` set) on failure.
  bool Open(const std::string& path, const SoundFileLayout& layout, std::string* error = nullptr);
  // Interleaved stereo frames as the final conversion made them: 16-bit for PCM files,
  // float at full scale 1.0 for float files and Ogg Vorbis (TakesFloat()). Frames of the
  // other kind are ignored.
  void Write(const std::int16_t* interleaved, std::size_t frames);
  void Write(const float* interleaved, std::size_t frames);
  bool TakesFloat() const { return TakesFloat(layout_); }
  static bool TakesFloat(const SoundFileLayout& layout) {
    return layout.floatSamples || layout.format == SoundFileFormat::kOgg;
  }
  // Completes the file and gives it its name; false when a write failed along the way (what
  // was written is then removed).
  bool Close(std::string* error = nullptr);
  // Removes what was written so far (a stream just stops).
  void Abandon();

  bool IsOpen() const;
  std::uint64_t FramesWritten() const { return frames_; }

 private:
  struct Target;
  std::unique_ptr<Target> target_;
  SoundFileLayout layout_;
  std::uint64_t frames_ = 0;
  bool failed_ = false;
};

// The machine's sound into a sound file at the options' rate, in the given format.
class SoundFileSink : public machine::SoundSink {
 public:
  SoundFileSink(const SoundOptions& options, SoundFileFormat format);
  bool Open(const std::string& path, std::string* error = nullptr);
  void WriteFrames(const std::int32_t* interleaved, std::size_t frames, unsigned rateHz,
                   machine::Nanoseconds endTime) override;
  // Drains the resampler into the file and completes it.
  bool Finish(std::string* error = nullptr);
  void Abandon() {
    pcmBlock_.clear();
    floatBlock_.clear();
    writer_.Abandon();
  }
  // Frames taken so far, those still gathering for the next write included.
  std::uint64_t FramesWritten() const { return writer_.FramesWritten() + (pcmBlock_.size() + floatBlock_.size()) / 2; }

 private:
  // Converted frames of the writer's kind, onto the file once enough have gathered (or at
  // the end): every write is a system call, and a render's 50 ms blocks would make
  // thousands of small ones.
  template <typename Sample>
  void WriteBlock(std::vector<Sample>& block, bool last);

  AudioChain chain_;
  SoundFileWriter writer_;
  SoundFileLayout layout_;
  std::vector<std::int16_t> pcmBlock_;
  std::vector<float> floatBlock_;
};

}  // namespace host
