// The GF1's sound engine: each active voice steps through card memory by its frequency
// control, interpolates linearly between neighbouring samples, loops or stops at its
// boundaries, ramps its logarithmic volume, and is panned into a wide accumulator that the
// card hands on unclipped. Voices are mixed a block at a time between register accesses; a
// voice whose wave and volume are both stopped is skipped. Inside a block a voice runs in
// spans: between two ramp steps its gains are fixed, and between two boundaries of its wave
// it steps without a check per frame. Where the compiler targets SSE2 those runs are mixed
// eight frames at a time, to the same values as the plain loops that follow them.
#include <algorithm>
#include <cmath>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "machine/gf1.h"

namespace machine {

namespace {

constexpr std::size_t kBlockFrames = 1024;
// Finished frames are handed to the sink once this many have gathered (and on request).
constexpr std::size_t kFlushFrames = 4096;
constexpr std::uint32_t kMemoryMask = Gf1::kMemoryBytes - 1;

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

// The byte address of a 16-bit voice's sample index A: bits 19-18 keep the 256 KB bank, the
// rest doubles within it, so 16-bit data never leaves its bank.
constexpr std::uint32_t SixteenBitByteAddress(std::uint32_t a) {
  return (a & 0xC0000) | ((a & 0x1FFFF) << 1);
}

template <bool kSixteen>
inline std::int32_t SampleAt(const std::uint8_t* dram, std::uint32_t index) {
  if constexpr (kSixteen) {
    const std::uint32_t b = SixteenBitByteAddress(index & kMemoryMask);
    return static_cast<std::int16_t>(dram[b] | (dram[b + 1] << 8));
  } else {
    return static_cast<std::int8_t>(dram[index & kMemoryMask]) * 256;
  }
}

// Linear interpolation between the sample at the integer address and the one after it in
// memory, also at a loop end: the byte past the end is heard.
template <bool kSixteen>
inline std::int32_t Interpolated(const std::uint8_t* dram, std::int64_t address) {
  const auto index = static_cast<std::uint32_t>(address >> 9);
  const auto fraction = static_cast<std::int32_t>(address & 511);
  const std::int32_t a = SampleAt<kSixteen>(dram, index);
  const std::int32_t b = SampleAt<kSixteen>(dram, index + 1);
  return a + (((b - a) * fraction) >> 9);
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

// A gain G below 2^24 split as G = high x 2^12 + low, so a sample's share
// floor(s x G / 2^24) is (s x high + ((s x low) >> 12)) >> 12 in 32-bit arithmetic, the same
// value for every 16-bit s (the low part's floor cannot carry past the next 2^12).
struct SplitGain {
  std::int32_t high;
  std::int32_t low;
};
constexpr int kSplitShift = 12;
static_assert(2 * kSplitShift == kGainShift);
inline SplitGain Split(std::int64_t gain) {
  return {static_cast<std::int32_t>(gain >> kSplitShift), static_cast<std::int32_t>(gain & ((1 << kSplitShift) - 1))};
}
inline std::int32_t Share(std::int32_t sample, SplitGain g) {
  return (sample * g.high + ((sample * g.low) >> kSplitShift)) >> kSplitShift;
}

// A run is `frames` frames of one voice stepping `velocity` per frame with no boundary among
// them. Anywhere in memory: each neighbour through its address wrap.
template <bool kSixteen>
inline std::int64_t MixRunAnywhere(MixTarget out, const std::uint8_t* dram, std::size_t frames, std::int64_t address,
                                   std::int64_t velocity, SplitGain left, SplitGain right) {
  for (std::size_t i = 0; i < frames; ++i) {
    const std::int32_t sample = Interpolated<kSixteen>(dram, address);
    out.left[i] += Share(sample, left);
    out.right[i] += Share(sample, right);
    address += velocity;
  }
  return address;
}

// Where no neighbour wraps (8-bit: below the top of memory; 16-bit: below the top of the
// 128 K-sample block) the two neighbours are one load: a byte pair, a word pair.
// For 8-bit data a x 256 + (((b - a) x 256 x fraction) >> 9) is
// a x 256 + (((b - a) x fraction) >> 1).
template <bool kSixteen>
inline std::int32_t ContiguousSample(const std::uint8_t* dram, std::int64_t address) {
  const auto index = static_cast<std::uint32_t>(address >> 9);
  const auto fraction = static_cast<std::int32_t>(address & 511);
  if constexpr (kSixteen) {
    std::uint32_t pair;
    std::memcpy(&pair, dram + SixteenBitByteAddress(index), sizeof pair);
    const std::int32_t a = static_cast<std::int16_t>(pair & 0xFFFF);
    const std::int32_t b = static_cast<std::int16_t>(pair >> 16);
    return a + (((b - a) * fraction) >> 9);
  } else {
    std::uint16_t pair;
    std::memcpy(&pair, dram + index, sizeof pair);
    const std::int32_t a = static_cast<std::int8_t>(pair & 0xFF);
    const std::int32_t b = static_cast<std::int8_t>(pair >> 8);
    return a * 256 + (((b - a) * fraction) >> 1);
  }
}

// Whether every index of a run from `first` to `last` (either order) has its neighbour in
// the next byte or word.
template <bool kSixteen>
inline bool Contiguous(std::int64_t first, std::int64_t last) {
  const auto low = static_cast<std::uint32_t>(std::min(first, last) >> 9);
  const auto high = static_cast<std::uint32_t>(std::max(first, last) >> 9);
  if constexpr (kSixteen) return (low >> 17) == (high >> 17) && (high & 0x1FFFF) != 0x1FFFF;
  return high < kMemoryMask;
}

#if defined(__SSE2__)
// Eight frames at a time. Each share is two multiply-adds of the sample's 16 bits with the
// gain's halves; the fractions run in 16-bit lanes, whose low 9 bits do not care how the
// sum wraps. Returns how many frames it mixed (a multiple of 8).
template <bool kSixteen>
inline std::size_t MixRunVector(MixTarget out, const std::uint8_t* dram, std::size_t frames, std::int64_t address,
                                std::int64_t velocity, SplitGain left, SplitGain right) {
  const __m128i leftHigh = _mm_set1_epi32(left.high);
  const __m128i leftLow = _mm_set1_epi32(left.low);
  const __m128i rightHigh = _mm_set1_epi32(right.high);
  const __m128i rightLow = _mm_set1_epi32(right.low);
  const __m128i fractionMask = _mm_set1_epi16(511);
  const auto a0 = static_cast<std::uint16_t>(address);
  const auto v = static_cast<std::uint16_t>(velocity);
  __m128i position = _mm_setr_epi16(static_cast<short>(a0), static_cast<short>(a0 + v), static_cast<short>(a0 + 2 * v),
                                    static_cast<short>(a0 + 3 * v), static_cast<short>(a0 + 4 * v),
                                    static_cast<short>(a0 + 5 * v), static_cast<short>(a0 + 6 * v),
                                    static_cast<short>(a0 + 7 * v));
  const __m128i positionStep = _mm_set1_epi16(static_cast<short>(8 * v));
  const auto share = [](__m128i sample, __m128i high, __m128i low) {
    // The sample fits 16 bits, so each 32-bit lane's multiply-add is sample x gain half.
    const __m128i lowPart = _mm_srai_epi32(_mm_madd_epi16(sample, low), kSplitShift);
    return _mm_srai_epi32(_mm_add_epi32(_mm_madd_epi16(sample, high), lowPart), kSplitShift);
  };
  const auto add = [](std::int32_t* to, __m128i value) {
    auto* p = reinterpret_cast<__m128i*>(to);
    _mm_storeu_si128(p, _mm_add_epi32(_mm_loadu_si128(p), value));
  };
  std::size_t i = 0;
  for (; i + 8 <= frames; i += 8) {
    const __m128i fraction = _mm_and_si128(position, fractionMask);
    position = _mm_add_epi16(position, positionStep);
    __m128i first;
    __m128i second;
    if constexpr (kSixteen) {
      // Word pairs (a, b) times (-fraction, fraction) make (b - a) x fraction in one
      // multiply-add, exact in 32 bits.
      std::uint32_t pairs[8];
      for (int k = 0; k < 8; ++k) {
        const auto index = static_cast<std::uint32_t>((address + k * velocity) >> 9);
        std::memcpy(&pairs[k], dram + SixteenBitByteAddress(index), sizeof pairs[k]);
      }
      const __m128i pairLow = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pairs));
      const __m128i pairHigh = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pairs + 4));
      const __m128i negated = _mm_sub_epi16(_mm_setzero_si128(), fraction);
      const __m128i weightsLow = _mm_unpacklo_epi16(negated, fraction);
      const __m128i weightsHigh = _mm_unpackhi_epi16(negated, fraction);
      first = _mm_add_epi32(_mm_srai_epi32(_mm_slli_epi32(pairLow, 16), 16),
                            _mm_srai_epi32(_mm_madd_epi16(pairLow, weightsLow), 9));
      second = _mm_add_epi32(_mm_srai_epi32(_mm_slli_epi32(pairHigh, 16), 16),
                             _mm_srai_epi32(_mm_madd_epi16(pairHigh, weightsHigh), 9));
    } else {
      // Byte pairs: (b - a) x fraction widened from 16-bit lanes.
      std::uint16_t pairs[8];
      for (int k = 0; k < 8; ++k) std::memcpy(&pairs[k], dram + ((address + k * velocity) >> 9), sizeof pairs[k]);
      const __m128i pair = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pairs));
      const __m128i a256 = _mm_slli_epi16(pair, 8);
      const __m128i difference = _mm_sub_epi16(_mm_srai_epi16(pair, 8), _mm_srai_epi16(a256, 8));
      const __m128i productLow = _mm_mullo_epi16(difference, fraction);
      const __m128i productHigh = _mm_mulhi_epi16(difference, fraction);
      first = _mm_add_epi32(_mm_srai_epi32(_mm_unpacklo_epi16(a256, a256), 16),
                            _mm_srai_epi32(_mm_unpacklo_epi16(productLow, productHigh), 1));
      second = _mm_add_epi32(_mm_srai_epi32(_mm_unpackhi_epi16(a256, a256), 16),
                             _mm_srai_epi32(_mm_unpackhi_epi16(productLow, productHigh), 1));
    }
    address += 8 * velocity;
    add(out.left + i, share(first, leftHigh, leftLow));
    add(out.left + i + 4, share(second, leftHigh, leftLow));
    add(out.right + i, share(first, rightHigh, rightLow));
    add(out.right + i + 4, share(second, rightHigh, rightLow));
  }
  return i;
}
#endif

// Mixes a run; returns the address after its last step.
template <bool kSixteen>
inline std::int64_t MixRun(MixTarget out, const std::uint8_t* dram, std::size_t frames, std::int64_t address,
                           std::int64_t velocity, const Gains& gains) {
  const SplitGain left = Split(gains.left);
  const SplitGain right = Split(gains.right);
  const std::int64_t last = address + static_cast<std::int64_t>(frames - 1) * velocity;
  if (!Contiguous<kSixteen>(address, last)) return MixRunAnywhere<kSixteen>(out, dram, frames, address, velocity, left, right);
  std::size_t i = 0;
#if defined(__SSE2__)
  i = MixRunVector<kSixteen>(out, dram, frames, address, velocity, left, right);
  address += static_cast<std::int64_t>(i) * velocity;
#endif
  for (; i < frames; ++i) {
    const std::int32_t sample = ContiguousSample<kSixteen>(dram, address);
    out.left[i] += Share(sample, left);
    out.right[i] += Share(sample, right);
    address += velocity;
  }
  return address;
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

void Gf1::CatchUp() {
  const Nanoseconds now = clock_.Now();
  if (rendering_ || now < nextFrameDue_) return;
  rendering_ = true;
  const std::uint64_t target = FramesDue(now);
  std::uint64_t due = target - std::min(target, framesSinceEpoch_);
  while (due > 0) {
    const auto frames = static_cast<std::size_t>(std::min<std::uint64_t>(due, kBlockFrames));
    RenderFrames(frames);
    framesSinceEpoch_ += frames;
    due -= frames;
    if (output_.size() >= 2 * kFlushFrames) FlushFrames();
  }
  nextFrameDue_ = TimeOfFrameCount(FramesRendered() + 1);
  rendering_ = false;
}

void Gf1::FlushFrames() {
  if (output_.empty()) return;
  if (sink_ != nullptr) sink_->WriteFrames(output_.data(), output_.size() / 2, rateHz_, FrameTime(framesSinceEpoch_));
  output_.clear();
}

void Gf1::RenderFrames(std::size_t frames) {
  if (mixLeft_.size() < frames) {
    mixLeft_.resize(frames);
    mixRight_.resize(frames);
  }
  const MixTarget mix{mixLeft_.data(), mixRight_.data()};
  if (silent_) {
    if (reset_ & 0x01) {
      for (int i = 0; i < activeVoices_; ++i) MixVoice(voices_[i], mix, frames);
    }
    return;
  }
  std::fill_n(mix.left, frames, 0);
  std::fill_n(mix.right, frames, 0);
  if (reset_ & 0x01) {
    for (int i = 0; i < activeVoices_; ++i) MixVoice(voices_[i], mix, frames);
  }
  const std::size_t first = output_.size();
  output_.resize(first + 2 * frames);
  std::int32_t* out = output_.data() + first;
  if (!OutputAudible()) {
    std::fill_n(out, 2 * frames, 0);  // a muted output still runs its clock
    return;
  }
  std::size_t i = 0;
#if defined(__SSE2__)
  for (; i + 4 <= frames; i += 4) {
    const auto load = [](const std::int32_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); };
    const __m128i left = load(mix.left + i);
    const __m128i right = load(mix.right + i);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * i), _mm_unpacklo_epi32(left, right));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * i + 4), _mm_unpackhi_epi32(left, right));
  }
#endif
  for (; i < frames; ++i) {
    out[2 * i] = mix.left[i];
    out[2 * i + 1] = mix.right[i];
  }
}

void Gf1::MixVoice(VoiceState& v, MixTarget out, std::size_t frames) {
  bool wave = !(v.control & kStopBits);
  bool ramp = !(v.rampControl & kStopBits);
  std::size_t done = 0;
  while (done < frames && (wave || ramp)) {
    std::size_t span = frames - done;
    const std::uint16_t divisor = kRampDivisor[v.rampRate >> 6];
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
                      : MixRun<kSixteen>(out.At(done), dram, run, address, velocity, g);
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

void Gf1::ScheduleIrqWatch() {
  // Voice IRQs are raised while frames are rendered. While a voice could raise one, an
  // event renders every 16 frames (0.4 ms at 14 voices), so the IRQ reaches the 8259 close
  // to its frame instead of at the next register access.
  bool watching = false;
  for (int i = 0; i < activeVoices_; ++i) {
    const VoiceState& v = voices_[i];
    watching |= ((v.control & kIrqEnable) && !(v.control & kStopBits)) ||
                ((v.rampControl & kIrqEnable) && !(v.rampControl & kStopBits));
  }
  voiceIrqsArmed_ = watching && (reset_ & 0x01);
  if (!voiceIrqsArmed_) {
    irqWatchEvent_.Cancel();
  } else if (!irqWatchEvent_.Pending()) {
    irqWatchEvent_.ScheduleAt(std::max(clock_.Now() + 1, FrameTime(framesSinceEpoch_ + 16)));
  }
}

}  // namespace machine
