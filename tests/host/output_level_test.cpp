// The card's sound through the host's final conversion: at 0 dB a mix that does not clip
// is the card's 16-bit output sample for sample, as it always was; a loud mix clips at
// 0 dB and, because the card hands over its sum unclipped, not at -6 dB.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <numbers>
#include <string>
#include <vector>

#include "host/sound_file.h"
#include "tests/machine/gf1_fixture.h"
#include "tests/scratch_folder.h"

namespace host {
namespace {

using machine::testing::Gf1Bench;

constexpr std::uint32_t At(std::uint32_t integer, std::uint32_t fraction = 0) { return integer << 9 | fraction; }

// The bytes of a WAV file's data chunk.
std::vector<std::uint8_t> WavData(const std::filesystem::path& path) {
  std::ifstream f(path, std::ios::binary);
  const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
  const auto u32 = [&](std::size_t at) {
    return static_cast<std::size_t>(bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | bytes[at + 3] << 24);
  };
  for (std::size_t at = 12; at + 8 <= bytes.size(); at += 8 + u32(at + 4) + (u32(at + 4) & 1)) {
    if (std::memcmp(bytes.data() + at, "data", 4) == 0 && at + 8 + u32(at + 4) <= bytes.size()) {
      return {bytes.begin() + static_cast<std::ptrdiff_t>(at + 8),
              bytes.begin() + static_cast<std::ptrdiff_t>(at + 8 + u32(at + 4))};
    }
  }
  return {};
}

std::vector<std::int16_t> Pcm16(const std::vector<std::uint8_t>& data) {
  std::vector<std::int16_t> s(data.size() / 2);
  for (std::size_t i = 0; i < s.size(); ++i) s[i] = static_cast<std::int16_t>(data[2 * i] | data[2 * i + 1] << 8);
  return s;
}

// 64-bit FNV-1a: a fingerprint of a render.
std::uint64_t Fingerprint(const std::vector<std::uint8_t>& data) {
  std::uint64_t h = 14695981039346656037ull;
  for (std::uint8_t byte : data) h = (h ^ byte) * 1099511628211ull;
  return h;
}

// Card memory: an 8-bit tone with an overtone at 0..19,999 and a 16-bit one in bank 1.
void FillTones(Gf1Bench& b) {
  std::span<std::uint8_t> dram = b.Card().CardMemory();
  for (int i = 0; i < 20'000; ++i) {
    const double s = std::sin(2 * std::numbers::pi * i / 97.0) + 0.3 * std::sin(2 * std::numbers::pi * i / 13.0);
    dram[i] = static_cast<std::uint8_t>(static_cast<std::int8_t>(std::lround(s * 95)));
    const auto w = static_cast<std::int16_t>(std::lround(s * 24'000));
    dram[0x40000 + 2 * i] = static_cast<std::uint8_t>(w);
    dram[0x40000 + 2 * i + 1] = static_cast<std::uint8_t>(w >> 8);
  }
}

struct Mix {
  int voices;            // active voices: 14 is 44,100 Hz
  std::uint16_t volume;  // every voice's volume word
};

// 12 busy voices (8- and 16-bit, forward and bidirectional loops, a one-shot, a ramp, every
// pan).
void PlayTones(Gf1Bench& b, const Mix& mix) {
  FillTones(b);
  b.Start(mix.voices);
  for (int v = 0; v < 12; ++v) {
    const bool sixteen = v % 3 == 1;
    const std::uint32_t base = sixteen ? 0x40000 : 0;
    const std::uint8_t loop = v == 5 ? 0x00 : v % 4 == 2 ? 0x18 : 0x08;
    b.Play(v, At(base + 1000), At(base + 19'000), At(base + 1000 + 53 * static_cast<std::uint32_t>(v), 17),
           static_cast<std::uint8_t>(loop | (sixteen ? 0x04 : 0)), static_cast<std::uint16_t>(310 + 97 * v), mix.volume,
           static_cast<std::uint8_t>((v * 5) % 16));
  }
  b.Voice(3);
  b.Reg8(0x06, 0x21);
  b.Reg8(0x07, 0x40);
  b.Reg8(0x08, static_cast<std::uint8_t>(mix.volume >> 8));
  b.Reg8(0x0D, 0x40);  // ramps down
}

// One second of the tones into a WAV file at `gainDb`.
void Render(const Mix& mix, double gainDb, bool floatWav, const std::filesystem::path& path) {
  Gf1Bench b;
  PlayTones(b, mix);
  SoundOptions options;
  options.gainDb = gainDb;
  options.floatWav = floatWav;
  SoundFileSink wav(options, SoundFileFormat::kWav);
  ASSERT_TRUE(wav.Open(path.string()));
  b.m->RenderSoundToNow();
  b.m->SetSoundSink(&wav);
  b.RunFor(machine::kSecond);
  b.m->SetSoundSink(nullptr);
  ASSERT_TRUE(wav.Finish());
}

// The same second as the card sums it.
std::vector<std::int32_t> Sums(const Mix& mix) {
  Gf1Bench b;
  PlayTones(b, mix);
  b.Clear();
  b.RunFor(machine::kSecond);
  return b.sink.samples;
}

int Peak(const std::vector<std::int16_t>& samples) {
  int peak = 0;
  for (std::int16_t s : samples) peak = std::max(peak, std::abs(int{s}));
  return peak;
}

long Rails(const std::vector<std::int16_t>& samples) {
  return std::count_if(samples.begin(), samples.end(), [](std::int16_t s) { return s == 32767 || s == -32768; });
}

TEST(OutputLevel, AtZeroDecibelsAQuietMixIsTheCardsOld16BitOutput) {
  // Fingerprints of this render as the card wrote it when it clipped its own mix to 16 bits.
  const Mix quiet{14, 0xD000};
  for (const auto& [floatWav, expected] :
       {std::pair{false, 9116403098851233933ull}, std::pair{true, 17613770333412253957ull}}) {
    const test_support::ScratchFolder fileFolder;
    const std::filesystem::path file = fileFolder.Path() / "file.wav";
    Render(quiet, 0.0, floatWav, file);
    const std::vector<std::uint8_t> data = WavData(file);
    ASSERT_EQ(data.size(), 44'100u * 2 * (floatWav ? 4 : 2));
    if (!floatWav) {
      EXPECT_GT(Peak(Pcm16(data)), 8'000);   // the voices really sound
      EXPECT_LT(Peak(Pcm16(data)), 32'767);  // and never reach the rails
    }
    EXPECT_EQ(Fingerprint(data), expected) << (floatWav ? "float" : "16-bit");
  }
}

TEST(OutputLevel, ALoudMixClipsAtZeroDecibelsAndNotAtMinusSix) {
  // 14 voices: the card's 44,100 Hz straight into the file; 20: resampled from 30,870 Hz.
  for (int voices : {14, 20}) {
    const Mix loud{voices, 0xE000};
    const std::vector<std::int32_t> sums = Sums(loud);
    int widePeak = 0;
    for (std::int32_t s : sums) widePeak = std::max(widePeak, std::abs(s));
    EXPECT_GT(widePeak, 40'000) << voices;  // well past 16 bits
    EXPECT_LT(widePeak, 60'000) << voices;  // and room enough at -6 dB

    const test_support::ScratchFolder fullFolder;
    const std::filesystem::path full = fullFolder.Path() / "full.wav";
    Render(loud, 0.0, false, full);
    EXPECT_GT(Rails(Pcm16(WavData(full))), 500) << voices << " voices at 0 dB";

    const test_support::ScratchFolder downFolder;
    const std::filesystem::path down = downFolder.Path() / "down.wav";
    Render(loud, -6.0, false, down);
    const std::vector<std::int16_t> quieter = Pcm16(WavData(down));
    EXPECT_EQ(Rails(quieter), 0) << voices << " voices at -6 dB";
    EXPECT_GT(Peak(quieter), 20'000) << voices;
    if (voices == 14) {
      // Unresampled, -6 dB is the card's whole sum scaled, sample for sample.
      ASSERT_EQ(quieter.size(), sums.size());
      const float gain = static_cast<float>(std::pow(10.0, -6.0 / 20));
      for (std::size_t i = 0; i < sums.size(); ++i) {
        ASSERT_EQ(quieter[i], std::lrint(static_cast<float>(sums[i]) * gain)) << i;
      }
    }
  }
}

}  // namespace
}  // namespace host
