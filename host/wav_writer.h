// WAV files: 16-bit PCM or 32-bit float stereo, written as frames arrive, with the sizes
// patched into the header on close. WavSoundSink feeds one from the machine's sound.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "host/audio_chain.h"
#include "host/sound_options.h"
#include "machine/sound.h"

namespace host {

class WavWriter {
 public:
  enum class Format { kPcm16, kFloat32 };

  WavWriter() = default;
  ~WavWriter();
  WavWriter(const WavWriter&) = delete;
  WavWriter& operator=(const WavWriter&) = delete;

  // Creates the file with a header for `rateHz` stereo; false (and `error` set) on failure.
  bool Open(const std::string& path, unsigned rateHz, Format format, std::string* error = nullptr);
  // Interleaved stereo frames at full scale 1.0; PCM clips and rounds.
  void Write(const float* interleaved, std::size_t frames);
  // Patches the header's sizes and closes; false when a write failed along the way.
  bool Close();

  bool IsOpen() const { return file_ != nullptr; }
  std::uint64_t FramesWritten() const { return frames_; }

 private:
  bool WriteHeader();

  std::FILE* file_ = nullptr;
  unsigned rateHz_ = 0;
  Format format_ = Format::kPcm16;
  std::uint64_t frames_ = 0;
  bool failed_ = false;
  std::vector<std::uint8_t> buffer_;
};

// The machine's sound into a WAV file at the options' rate and format.
class WavSoundSink : public machine::SoundSink {
 public:
  explicit WavSoundSink(const SoundOptions& options);
  bool Open(const std::string& path, std::string* error = nullptr);
  void WriteFrames(const std::int16_t* interleaved, std::size_t frames, unsigned rateHz,
                   machine::Nanoseconds endTime) override;
  // Drains the resampler into the file and closes it.
  bool Finish();
  std::uint64_t FramesWritten() const { return writer_.FramesWritten(); }

 private:
  AudioChain chain_;
  WavWriter writer_;
  WavWriter::Format format_;
  unsigned rateHz_;
  std::vector<float> block_;
};

}  // namespace host
