// The machine's sound in the page: the card's frames at the card's own rate, through the
// host's output stage (the optional low-pass, the final conversion with the gain and the one
// clip), to the page's audio worklet in batches. The browser resamples to the device, so the page needs no resampler.
// The first seconds can also be kept as 16-bit samples, converted as the WAV writer converts them.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "host/heard_clock.h"
#include "host/output_stage.h"
#include "host/sound_options.h"
#include "machine/sound.h"

namespace host::web {

class WebSoundSink : public machine::SoundSink {
 public:
  // `toPage`: frames go to the page's sound output; `keepSeconds`: how much of the start to
  // keep as 16-bit samples.
  WebSoundSink(const SoundOptions& options, bool toPage, double keepSeconds);

  void WriteFrames(const std::int32_t* interleaved, std::size_t frames, unsigned rateHz,
                   machine::Nanoseconds endTime) override;
  // Hands the frames batched so far to the page.
  void Flush();

  // Frames written and not yet played: those batched here and those in the page's queue.
  double Queued() const;
  // The card's rate of the last frames (0 before any).
  unsigned Rate() const { return rateHz_; }
  // Virtual time of the sound the listener hears now, from the page's audio clock and the ends
  // of the blocks written (nullopt before any sound went out).
  std::optional<machine::Nanoseconds> Heard() const;
  const std::vector<std::int16_t>& Kept() const { return kept_; }

 private:
  OutputConversion conversion_;
  bool lowpass_;
  bool toPage_;
  std::size_t keepSamples_;
  unsigned rateHz_ = 0;
  machine::Nanoseconds lastEnd_ = 0;
  std::uint64_t written_ = 0;  // frames handed to the page
  std::optional<HeardClock> heard_;
  std::unique_ptr<OnePoleLowpass> filter_;
  std::vector<float> batch_;
  std::vector<float> filtered_;  // the sum as float, full scale 1.0, through the low-pass
  std::vector<std::int16_t> kept_;
};

}  // namespace host::web
