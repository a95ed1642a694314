// XM instrument playback: envelopes of up to 12 points with sustain and loop, and the
// automatic vibrato with its sweep-in.
#include "player/play/xm_instrument.h"

#include <algorithm>
#include <array>

namespace player {
namespace {

constexpr std::uint8_t kEnvelopeOn = 0x01;
constexpr std::uint8_t kEnvelopeSustain = 0x02;
constexpr std::uint8_t kEnvelopeLoop = 0x04;
constexpr unsigned kPoints = 12;

// One envelope's fields of a channel, so the volume and pan envelopes share their code.
struct EnvelopeView {
  std::uint8_t& flags;
  std::uint8_t& loopStart;
  std::uint8_t& loopEnd;
  std::uint8_t& count;
  std::uint16_t& tick;
  std::uint8_t& point;
  std::uint8_t& value;
  std::array<std::uint16_t, kPoints>& ticks;
  std::array<std::uint8_t, kPoints>& values;
  std::uint8_t& sustain;
};

EnvelopeView VolumeEnvelope(ChannelState& c) {
  return {c.VolEnvFlags, c.VolEnvLoopStart, c.VolEnvLoopEnd, c.VolEnvCount,  c.VolEnvTick,
          c.VolEnvPoint, c.VolEnvValue,     c.VolEnvTicks,   c.VolEnvValues, c.VolEnvSustain};
}

EnvelopeView PanEnvelope(ChannelState& c) {
  return {c.PanEnvFlags, c.PanEnvLoopStart, c.PanEnvLoopEnd, c.PanEnvCount,  c.PanEnvTick,
          c.PanEnvPoint, c.PanEnvValue,     c.PanEnvTicks,   c.PanEnvValues, c.PanEnvSustain};
}

// Point indices from the file are kept inside the 12-point tables.
constexpr unsigned At(unsigned point) { return point < kPoints ? point : kPoints - 1; }

// One tick of an envelope. The data may be degenerate: no points (the value holds), sustain
// or loop points past the last point (never reached: the envelope runs to its end and
// holds), or point ticks that do not rise. A point whose tick is not above its
// predecessor's is passed on the next tick, and between two such points the value holds, so
// nothing divides by zero; before the first point's tick the value is the first point's.
void StepEnvelope(EnvelopeView e, bool keyOff) {
  const unsigned count = e.count < kPoints ? e.count : kPoints;
  if (count == 0) return;
  unsigned p = e.point < count ? e.point : count - 1;
  if ((e.flags & kEnvelopeLoop) && p == e.loopEnd && e.loopStart < count) {
    p = e.loopStart;
    e.tick = e.ticks[p];
  }
  if (!keyOff && (e.flags & kEnvelopeSustain) && p == e.sustain) {
    e.value = e.values[p];
    e.point = static_cast<std::uint8_t>(p);
    return;  // the envelope holds at its sustain point
  }
  ++e.tick;
  if (p + 1 < count && e.tick >= e.ticks[p + 1]) ++p;
  e.point = static_cast<std::uint8_t>(p);
  if (p + 1 >= count) {
    --e.tick;
    e.value = e.values[p];  // the envelope holds at its last point
    return;
  }
  const int x0 = e.ticks[p];
  const int x1 = e.ticks[p + 1];
  const int y0 = e.values[p];
  const int y1 = e.values[p + 1];
  if (x1 <= x0) {
    e.value = static_cast<std::uint8_t>(y0);
    return;
  }
  // Rounds towards zero, as a signed division does.
  const int y = y0 + ((y1 - y0) * (int{e.tick} - x0)) / (x1 - x0);
  e.value = static_cast<std::uint8_t>(std::clamp(y, std::min(y0, y1), std::max(y0, y1)));
}

// Command 26h: the envelope to tick t; the value follows at this tick's envelope step.
void PositionEnvelope(EnvelopeView e, std::uint8_t t) {
  if (e.count == 0) return;
  const unsigned last = At(e.count - 1u);
  if (t >= e.ticks[last]) {
    e.tick = static_cast<std::uint16_t>(e.ticks[last] - 1);
    e.point = static_cast<std::uint8_t>(last == 0 ? 0 : last - 1);  // one point: stays at it
    return;
  }
  e.tick = t;
  unsigned point = 0;
  for (unsigned i = last; i >= 1; --i) {
    if (e.ticks[i] <= t) {
      point = i;
      break;
    }
  }
  e.point = static_cast<std::uint8_t>(point);
}

void StepAutoVibrato(ChannelState& c) {
  c.AutoVibDelta = 0;
  if (c.AutoVibDepth == 0) return;
  c.AutoVibPos = static_cast<std::uint8_t>(c.AutoVibPos + c.AutoVibRate);
  std::int32_t d = WaveTables()[c.AutoVibWave % kWaveFormCount][c.AutoVibPos] * std::int32_t{c.AutoVibDepth};
  if (c.AutoVibSweep != 0 && c.AutoVibSweepPos != 0xFF) {
    if (c.KeyOff != 1) ++c.AutoVibSweepPos;
    if (c.AutoVibSweepPos >= c.AutoVibSweep) {
      c.AutoVibSweepPos = 0xFF;  // swept in: the whole depth from this tick on
    } else {
      d = d * c.AutoVibSweepPos / c.AutoVibSweep;
    }
  }
  c.AutoVibDelta = d >> 8;
}

}  // namespace

void SetUpXmInstrument(ChannelState& c, const XmEnvelopeBlock& b) {
  c.VolEnvFlags = b.VolumeEnvelopeType;
  c.VolEnvCount = std::min<std::uint8_t>(b.VolumePointCount, kPoints);
  c.VolEnvTicks = b.VolumePointTicks;
  c.VolEnvValues = b.VolumePointValues;
  c.VolEnvSustain = b.VolumeSustainPoint;
  c.VolEnvLoopStart = b.VolumeLoopStartPoint;
  c.VolEnvLoopEnd = b.VolumeLoopEndPoint;
  c.VolEnvValue = b.VolumePointValues[0];

  c.PanEnvFlags = b.PanEnvelopeType;
  c.PanEnvCount = std::min<std::uint8_t>(b.PanPointCount, kPoints);
  c.PanEnvTicks = b.PanPointTicks;
  c.PanEnvValues = b.PanPointValues;
  c.PanEnvSustain = b.PanSustainPoint;
  c.PanEnvLoopStart = b.PanLoopStartPoint;
  c.PanEnvLoopEnd = b.PanLoopEndPoint;
  c.PanEnvValue = b.PanPointValues[0];

  // XM vibrato types 0 sine, 1 square, 2 ramp up, 3 ramp down (types above 3 read as & 3).
  static constexpr std::array<std::uint16_t, 4> kAutoVibratoWaves = {kWaveSine, kWaveSquare, kWaveRampUp,
                                                                     kWaveRampDown};
  c.AutoVibWave = kAutoVibratoWaves[b.AutoVibratoType & 3];
  c.AutoVibSweep = b.AutoVibratoSweep;
  c.AutoVibDepth = b.AutoVibratoDepth;
  c.AutoVibRate = b.AutoVibratoRate;
  c.FadeStep = b.FadeOut;
}

void StepXmInstrument(ChannelState& c) {
  StepAutoVibrato(c);
  const bool keyOff = c.KeyOff == 1;
  if (c.VolEnvFlags & kEnvelopeOn) StepEnvelope(VolumeEnvelope(c), keyOff);
  if (c.PanEnvFlags & kEnvelopeOn) StepEnvelope(PanEnvelope(c), keyOff);
}

std::uint8_t EnvelopedPan(const ChannelState& c) {
  const int t = c.PanTarget;
  const int d = t < 128 ? t : 256 - t;
  const int position = t + ((d * (32 - int{c.PanEnvValue})) >> 5);
  return static_cast<std::uint8_t>(std::clamp(position, 0, 255));
}

void SetEnvelopePosition(ChannelState& c, std::uint8_t t) {
  PositionEnvelope(VolumeEnvelope(c), t);
  PositionEnvelope(PanEnvelope(c), t);
}

}  // namespace player
