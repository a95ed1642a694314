// The GF1's sound engine: each active voice steps through card memory by its frequency
// control, interpolates linearly between neighbouring samples, loops or stops at its
// boundaries, ramps its logarithmic volume, and is panned into a wide accumulator that the
// card hands on unclipped. Voices are mixed a block at a time between register accesses; a
// voice whose wave and volume are both stopped is skipped. Inside a block a voice runs in
// spans: between two ramp steps its gains are fixed, and between two boundaries of its wave
// it steps without a check per frame; the runs are mixed by the card's mixing path
// (gf1_mix.cpp).
#include <algorithm>
#include <cmath>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "machine/gf1.h"
#include "machine/gf1_mix.h"

namespace machine {

namespace {

// The accumulator holds this many frames at most: a voice that would run further ahead of
// the others brings them all along first.
constexpr std::size_t kAccumulatorFrames = 2048;
// Finished frames are handed to the sink once this many have gathered (and on request).
constexpr std::size_t kFlushFrames = 4096;
using gf1_mix::Interpolated;

// Voice control (00h) and ramp control (0Dh) share their low bits.
constexpr std::uint8_t kStopBits = 0x03;
constexpr std::uint8_t kSixteenBit = 0x04;
constexpr std::uint8_t kLoop = 0x08;
constexpr std::uint8_t kBidirectional = 0x10;
constexpr std::uint8_t kIrqEnable = 0x20;
constexpr std::uint8_t kDown = 0x40;

// Ramp rate bits 7-6: the step is applied every 1, 8, 64 or 512 frames.
constexpr std::array<std::uint16_t, 4> kRampDivisor = {1, 8, 64, 512};

// Gain of the 12-bit volume EEEE MMMMMMMM: 2^E x (256 + M), so full volume (FFFh) is
// 2^15 x 511 and unity is 2^24. Pan: constant power, right = sqrt(p / 15),
// left = sqrt((15 - p) / 15), in Q15. Both computed once from those formulas.
constexpr int kGainShift = 24;
static_assert(2 * gf1_mix::kSplitShift == kGainShift);
constexpr int kPanShift = 15;
struct MixTables {
  std::array<std::int32_t, 4096> gain{};
  std::array<std::int32_t, 16> panLeft{};
  std::array<std::int32_t, 16> panRight{};
  MixTables() {
    for (int v = 0; v < 4096; ++v) gain[v] = (256 + (v & 0xFF)) << (v >> 8);
    for (int p = 0; p < 16; ++p) {
      panLeft[p] = static_cast<std::int32_t>(std::lround(std::sqrt((15.0 - p) / 15.0) * (1 << kPanShift)));
      panRight[p] = static_cast<std::int32_t>(std::lround(std::sqrt(p / 15.0) * (1 << kPanShift)));
    }
  }
};
const MixTables& Tables() {
  static const MixTables tables;
  return tables;
}

// The two channel gains of a voice's volume and pan, in the 2^24 unity of the volume law.
struct Gains {
  std::int64_t left;
  std::int64_t right;
};
inline Gains GainsOf(std::uint16_t volume, std::uint8_t pan) {
  const MixTables& t = Tables();
  const std::int64_t gain = t.gain[volume & 0xFFF];
  return {(gain * t.panLeft[pan & 15]) >> kPanShift, (gain * t.panRight[pan & 15]) >> kPanShift};
}

// The same sample for `frames` frames.
inline void MixConstant(MixTarget out, std::size_t frames, std::int64_t sample, const Gains& g) {
  const auto left = static_cast<std::int32_t>((sample * g.left) >> kGainShift);
  const auto right = static_cast<std::int32_t>((sample * g.right) >> kGainShift);
  for (std::size_t i = 0; i < frames; ++i) {
    out.left[i] += left;
    out.right[i] += right;
  }
}

}  // namespace

Gf1::MixPath Gf1::BestMixPath() {
#if defined(__SSE2__)
  return gf1_mix::Avx2Available() ? MixPath::kAvx2 : MixPath::kSse2;
#else
  return MixPath::kScalar;
#endif
}

void Gf1::SetMixPath(MixPath path) {
  CatchUp();  // the frames due so far as the old path mixes them (the same samples)
  mixPath_ = std::min(path, BestMixPath());
}

double Gf1::VolumeGain(std::uint16_t volume12) {
  return Tables().gain[volume12 & 0xFFF] / static_cast<double>(1 << kGainShift);
}

std::uint64_t Gf1::FramesDue(Nanoseconds now) const {
  if (now <= epoch_) return 0;
  const auto elapsed = static_cast<unsigned __int128>(now - epoch_);
  return static_cast<std::uint64_t>(elapsed * rateHz_ / kSecond);
}

Nanoseconds Gf1::FrameTime(std::uint64_t framesSinceEpoch) const {
  const auto offset = static_cast<unsigned __int128>(framesSinceEpoch) * kSecond / rateHz_;
  return epoch_ + static_cast<Nanoseconds>(offset);
}

Nanoseconds Gf1::TimeOfFrameCount(std::uint64_t totalFrames) const {
  const std::uint64_t frames = totalFrames - std::min(totalFrames, framesBeforeEpoch_);
  const auto scaled = static_cast<unsigned __int128>(frames) * kSecond;
  return epoch_ + static_cast<Nanoseconds>((scaled + rateHz_ - 1) / rateHz_);
}

void Gf1::SetSoundSink(SoundSink* sink) {
  CatchUp();
  FlushFrames();
  sink_ = sink;
}

void Gf1::RenderToNow() {
  CatchUp();
  FlushFrames();
}

void Gf1::SetSilent(bool silent) {
  CatchUp();
  FlushFrames();
  silent_ = silent;
}

std::uint64_t Gf1::FramesDueNow() {
  const Nanoseconds now = clock_.Now();
  if (nextFrameDue_ == 0 || now >= nextFrameDue_) {
    framesDue_ = FramesDue(now);
    nextFrameDue_ = TimeOfFrameCount(framesBeforeEpoch_ + framesDue_ + 1);
  }
  return framesDue_;
}

void Gf1::CatchUp() {
  if (rendering_) return;
  const std::uint64_t due = FramesDueNow();
  if (due <= framesSinceEpoch_) return;
  RenderWatchedFrames();
  rendering_ = true;
  while (framesSinceEpoch_ < due) {
    const std::uint64_t end = std::min<std::uint64_t>(due, framesSinceEpoch_ + kAccumulatorFrames);
    OpenAccumulator(end);
    for (int i = 0; i < activeVoices_; ++i) MixVoiceTo(i, end);
    EmitAccumulator();
    if (output_.size() >= 2 * kFlushFrames) FlushFrames();
  }
  rendering_ = false;
  if (voiceIrqsArmed_) nextIrqFrame_ = NextPossibleIrqFrame();
}

void Gf1::CatchUpSelectedVoice() {
  if (rendering_) return;
  // While a voice IRQ could be raised every voice renders, so IRQs keep their order.
  if (voiceIrqsArmed_ && !IrqWatchCanWait()) {
    CatchUp();
    return;
  }
  const int i = voiceSelect_ & 31;
  if (i >= activeVoices_) return;  // not mixed: nothing of it to render
  const std::uint64_t due = FramesDueNow();
  if (due <= voiceFrames_[i]) return;
  if (!voiceIrqsArmed_) RenderWatchedFrames();
  if (due - framesSinceEpoch_ > kAccumulatorFrames) {
    CatchUp();
    return;
  }
  rendering_ = true;
  OpenAccumulator(due);
  MixVoiceTo(i, due);
  rendering_ = false;
}

bool Gf1::IrqWatchCanWait() {
  const std::uint64_t due = FramesDueNow();
  if (due <= framesSinceEpoch_) return true;
  // The pending output would have reached a flush inside the catch-up: it renders, so the
  // sink gets the same blocks at the same times.
  const std::uint64_t pending = silent_ ? 0 : output_.size() / 2 + (due - framesSinceEpoch_);
  if (due >= nextIrqFrame_ || due - framesSinceEpoch_ > kAccumulatorFrames || pending >= kFlushFrames) return false;
  watchedFrames_ = std::max(watchedFrames_, due);
  return true;
}

void Gf1::RenderWatchedFrames() {
  if (rendering_) return;
  rendering_ = true;
  // No IRQ and no flush falls in these frames, so only the blocks they are mixed in differ.
  while (framesSinceEpoch_ < watchedFrames_) {
    const std::uint64_t end = std::min<std::uint64_t>(watchedFrames_, framesSinceEpoch_ + kAccumulatorFrames);
    OpenAccumulator(end);
    for (int i = 0; i < activeVoices_; ++i) MixVoiceTo(i, end);
    EmitAccumulator();
  }
  rendering_ = false;
}

void Gf1::OpenAccumulator(std::uint64_t frames) {
  const auto wanted = static_cast<std::size_t>(frames - framesSinceEpoch_);
  if (wanted <= accumulatorFrames_) return;
  if (mixLeft_.size() < kAccumulatorFrames) {
    mixLeft_.resize(kAccumulatorFrames);
    mixRight_.resize(kAccumulatorFrames);
  }
  if (!silent_) {
    std::fill(mixLeft_.begin() + static_cast<std::ptrdiff_t>(accumulatorFrames_),
              mixLeft_.begin() + static_cast<std::ptrdiff_t>(wanted), 0);
    std::fill(mixRight_.begin() + static_cast<std::ptrdiff_t>(accumulatorFrames_),
              mixRight_.begin() + static_cast<std::ptrdiff_t>(wanted), 0);
  }
  accumulatorFrames_ = wanted;
}

void Gf1::MixVoiceTo(int i, std::uint64_t frames) {
  std::uint64_t& from = voiceFrames_[i];
  if (from < framesSinceEpoch_) from = framesSinceEpoch_;
  if (from >= frames) return;
  VoiceState& v = voices_[i];
  // A voice whose wave and volume both stand still adds nothing and changes nothing.
  if ((reset_ & 0x01) && !((v.control & kStopBits) && (v.rampControl & kStopBits))) {
    const auto offset = static_cast<std::size_t>(from - framesSinceEpoch_);
    MixVoice(v, {mixLeft_.data() + offset, mixRight_.data() + offset}, static_cast<std::size_t>(frames - from));
  }
  from = frames;
}

void Gf1::EmitAccumulator() {
  const std::size_t frames = accumulatorFrames_;
  framesSinceEpoch_ += frames;
  accumulatorFrames_ = 0;
  if (silent_) return;
  const std::size_t first = output_.size();
  output_.resize(first + 2 * frames);
  std::int32_t* out = output_.data() + first;
  if (!OutputAudible()) {
    std::fill_n(out, 2 * frames, 0);  // a muted output still runs its clock
    return;
  }
  const std::int32_t* left = mixLeft_.data();
  const std::int32_t* right = mixRight_.data();
  std::size_t i = 0;
#if defined(__SSE2__)
  for (; i + 4 <= frames; i += 4) {
    const auto load = [](const std::int32_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); };
    const __m128i l = load(left + i);
    const __m128i r = load(right + i);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * i), _mm_unpacklo_epi32(l, r));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * i + 4), _mm_unpackhi_epi32(l, r));
  }
#endif
  for (; i < frames; ++i) {
    out[2 * i] = left[i];
    out[2 * i + 1] = right[i];
  }
}

void Gf1::FlushFrames() {
  if (output_.empty()) return;
  if (sink_ != nullptr) sink_->WriteFrames(output_.data(), output_.size() / 2, rateHz_, FrameTime(framesSinceEpoch_));
  output_.clear();
}

void Gf1::MixVoice(VoiceState& v, MixTarget out, std::size_t frames) {
  bool wave = !(v.control & kStopBits);
  bool ramp = !(v.rampControl & kStopBits);
  std::size_t done = 0;
  while (done < frames && (wave || ramp)) {
    std::size_t span = frames - done;
    const std::uint16_t divisor = kRampDivisor[v.rampRate >> 6];
    if (ramp && divisor == 1) {
      done += (v.control & kSixteenBit) ? MixRampingFrames<true>(v, out.At(done), span, wave, ramp)
                                        : MixRampingFrames<false>(v, out.At(done), span, wave, ramp);
      continue;
    }
    if (ramp) span = std::min<std::size_t>(span, divisor - std::min(v.rampClock, divisor));
    if (span == 0) span = 1;
    const bool sixteen = v.control & kSixteenBit;
    std::size_t played = 0;
    if (wave) played = sixteen ? MixWave<true>(v, out.At(done), span) : MixWave<false>(v, out.At(done), span);
    // A wave that stopped inside the span holds its last sample while its volume ramps on;
    // with the ramp stopped too the voice is silent from the next frame, wherever the block
    // happens to end.
    if (played < span && ramp) {
      if (sixteen) {
        MixHeld<true>(v, out.At(done + played), span - played);
      } else {
        MixHeld<false>(v, out.At(done + played), span - played);
      }
    }
    done += span;
    wave = !(v.control & kStopBits);
    if (ramp) {
      v.rampClock = static_cast<std::uint16_t>(v.rampClock + span);
      if (v.rampClock >= divisor) {
        v.rampClock = 0;
        StepRamp(v);
        ramp = !(v.rampControl & kStopBits);
      }
    }
  }
}

template <bool kSixteen>
void Gf1::MixHeld(const VoiceState& v, MixTarget out, std::size_t frames) {
  if (silent_) return;
  const Gains g = GainsOf(v.volume, v.pan);
  if (g.left == 0 && g.right == 0) return;
  MixConstant(out, frames, Interpolated<kSixteen>(dram_.get(), v.current), g);
}

template <bool kSixteen>
std::size_t Gf1::MixRampingFrames(VoiceState& v, MixTarget out, std::size_t frames, bool& wave, bool& ramp) {
  const std::uint8_t* dram = dram_.get();
  std::size_t f = 0;
  for (; f < frames && ramp; ++f) {
    const Gains g = GainsOf(v.volume, v.pan);
    if (wave) {
      // One frame of MixWave: the sample at the address, then the step, and the boundary
      // when the step reaches it (the frame counts even where the voice stops).
      const std::int64_t step = v.frequency >> 1;
      std::int64_t address = v.current;
      if (step == 0) {
        if (!silent_) MixConstant(out.At(f), 1, Interpolated<kSixteen>(dram, address), g);
      } else {
        std::int64_t velocity = (v.control & kDown) ? -step : step;
        const std::int64_t room = velocity > 0 ? std::int64_t{v.end} - address : address - std::int64_t{v.start};
        if (!silent_) MixConstant(out.At(f), 1, Interpolated<kSixteen>(dram, address), g);
        address += velocity;
        if (room <= step) TakeBoundary(v, address, velocity);
        v.current = static_cast<std::uint32_t>(std::clamp<std::int64_t>(address, 0, (std::int64_t{1} << 29) - 1));
      }
    } else if (!silent_ && (g.left != 0 || g.right != 0)) {
      MixConstant(out.At(f), 1, Interpolated<kSixteen>(dram, v.current), g);
    }
    wave = !(v.control & kStopBits);
    v.rampClock = 0;
    StepRamp(v);
    ramp = !(v.rampControl & kStopBits);
  }
  return f;
}

template <bool kSixteen>
std::size_t Gf1::MixWave(VoiceState& v, MixTarget out, std::size_t frames) {
  const Gains g = GainsOf(v.volume, v.pan);
  const std::uint8_t* dram = dram_.get();
  std::int64_t address = v.current;
  const std::int64_t step = v.frequency >> 1;  // 1/512 sample per frame; bit 0 is not used
  if (step == 0) {
    if (!silent_) MixConstant(out, frames, Interpolated<kSixteen>(dram, address), g);
    return frames;
  }
  std::int64_t velocity = (v.control & kDown) ? -step : step;
  const gf1_mix::SplitGain leftGain = gf1_mix::Split(g.left);
  const gf1_mix::SplitGain rightGain = gf1_mix::Split(g.right);
  std::size_t done = 0;
  while (done < frames) {
    // The boundary: end going up (address >= end), start going down (address <= start).
    // The step of frame k (from 1) reaches it when k x step >= room.
    const std::size_t left = frames - done;
    const std::int64_t room = velocity > 0 ? std::int64_t{v.end} - address : address - std::int64_t{v.start};
    const bool boundary = room <= step * static_cast<std::int64_t>(left);
    const std::size_t run = !boundary ? left : room <= 0 ? 1 : static_cast<std::size_t>((room + step - 1) / step);
    // A run ends `run` steps on, mixed or not.
    address = silent_ ? address + static_cast<std::int64_t>(run) * velocity
                      : gf1_mix::MixRun<kSixteen>(mixPath_, {out.left + done, out.right + done, dram, run, address,
                                                             velocity, leftGain, rightGain});
    done += run;
    if (boundary && !TakeBoundary(v, address, velocity)) break;
  }
  v.current = static_cast<std::uint32_t>(std::clamp<std::int64_t>(address, 0, (std::int64_t{1} << 29) - 1));
  return done;
}

bool Gf1::TakeBoundary(VoiceState& v, std::int64_t& address, std::int64_t& velocity) {
  if (v.control & kIrqEnable) VoiceIrq(v, true);
  const bool up = velocity > 0;
  const std::int64_t start = v.start;
  const std::int64_t end = v.end;
  const std::int64_t length = end - start;
  if (!(v.control & kLoop)) {
    v.control |= 0x01;  // stopped, address clamped at the boundary
    address = up ? end : start;
    return false;
  }
  if (length <= 0) {
    address = up ? start : end;  // a loop of no length stays at its boundary
  } else if (v.control & kBidirectional) {
    // Reverse at the boundary, reflecting the overshoot; the chip flips the direction bit.
    const std::int64_t over = (up ? address - end : start - address) % (2 * length);
    if (over <= length) {
      address = up ? end - over : start + over;
      velocity = -velocity;
      v.control ^= kDown;
    } else {
      address = up ? start + (over - length) : end - (over - length);
    }
  } else {
    const std::int64_t over = (up ? address - end : start - address) % length;
    address = up ? start + over : end - over;
  }
  return true;
}

void Gf1::StepRamp(VoiceState& v) {
  const int increment = v.rampRate & 0x3F;
  const int low = v.rampStart << 4;
  const int high = v.rampEnd << 4;
  const bool down = v.rampControl & kDown;
  int volume = v.volume + (down ? -increment : increment);
  if (down ? volume > low : volume < high) {
    v.volume = static_cast<std::uint16_t>(std::clamp(volume, 0, 4095));
    return;
  }
  if (v.rampControl & kIrqEnable) VoiceIrq(v, false);
  const int over = down ? low - volume : volume - high;
  if (!(v.rampControl & kLoop)) {
    volume = down ? low : high;
    v.rampControl |= 0x01;
  } else if (v.rampControl & kBidirectional) {
    volume = down ? low + over : high - over;
    v.rampControl ^= kDown;
  } else {
    volume = down ? high - over : low + over;
  }
  v.volume = static_cast<std::uint16_t>(std::clamp(volume, 0, 4095));
}

bool Gf1::CouldRaiseIrqs(const VoiceState& v) {
  return ((v.control & kIrqEnable) && !(v.control & kStopBits)) ||
         ((v.rampControl & kIrqEnable) && !(v.rampControl & kStopBits));
}

std::uint64_t Gf1::NextPossibleIrqFrame(bool* watching) const {
  std::uint64_t next = ~std::uint64_t{0};
  bool could = false;
  for (int i = 0; i < activeVoices_; ++i) {
    const VoiceState& v = voices_[i];
    const bool rampIrq = (v.rampControl & kIrqEnable) && !(v.rampControl & kStopBits);
    const bool waveIrq = (v.control & kIrqEnable) && !(v.control & kStopBits);
    if (!rampIrq && !waveIrq) continue;
    could = true;
    const std::uint64_t from = std::max(framesSinceEpoch_, voiceFrames_[i]);
    if (rampIrq) next = std::min(next, from + 1);
    const std::int64_t step = v.frequency >> 1;
    if (!waveIrq || step == 0) continue;
    // As in MixWave: the step of frame k (from 1) reaches the boundary when k x step >= room.
    const std::int64_t room =
        (v.control & kDown) ? std::int64_t{v.current} - std::int64_t{v.start} : std::int64_t{v.end} - v.current;
    next = std::min(next, from + (room <= 0 ? 1 : static_cast<std::uint64_t>((room + step - 1) / step)));
  }
  if (watching != nullptr) *watching = could;
  return next;
}

void Gf1::ScheduleIrqWatch() {
  // Voice IRQs are raised while frames are rendered. While a voice could raise one, an
  // event comes every 16 frames (0.4 ms at 14 voices) and renders when an IRQ could fall in
  // the frames due, so the IRQ reaches the 8259 close to its frame instead of at the next
  // register access.
  bool watching = false;
  nextIrqFrame_ = NextPossibleIrqFrame(&watching);
  voiceIrqsArmed_ = watching && (reset_ & 0x01);
  if (!voiceIrqsArmed_) {
    irqWatchEvent_.Cancel();
  } else if (!irqWatchEvent_.Pending()) {
    const std::uint64_t watched = std::max(framesSinceEpoch_, watchedFrames_);
    irqWatchEvent_.ScheduleAt(std::max(clock_.Now() + 1, FrameTime(watched + 16)));
  }
}

}  // namespace machine
