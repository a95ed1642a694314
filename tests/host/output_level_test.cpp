// The card's sound through the host's final conversion: at 0 dB a mix that does not clip
// is the card's 16-bit output sample for sample, as it always was; a loud mix clips at
// 0 dB and, because the card hands over its sum unclipped, not at -6 dB.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <numbers>
#include <string>
#include <vector>

#include "host/wav_writer.h"
#include "tests/machine/gf1_fixture.h"

namespace host {
namespace {

using machine::testing::Gf1Bench;

constexpr std::uint32_t At(std::uint32_t integer, std::uint32_t fraction = 0) { return integer << 9 | fraction; }

// A file name of its own in the temporary folder, removed with the object.
class TempFile {
 public:
  explicit TempFile(const char* suffix) {
    std::string pattern = (std::filesystem::temp_directory_path() / "zorbeline-XXXXXX").string() + suffix;
    const int fd = mkstemps(pattern.data(), static_cast<int>(std::strlen(suffix)));
    if (fd >= 0) close(fd);
    path_ = pattern;
  }
  ~TempFile() { std::filesystem::remove(path_); }
  const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path path_;
};

std::vector<std::uint8_t> WavData(const std::filesystem::path& path) {
  std::ifstream f(path, std::ios::binary);
  std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
  if (bytes.size() < 44) return {};
  return {bytes.begin() + 44, bytes.end()};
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
  int voices;              // active voices: 14 is 44,100 Hz
  std::uint16_t volume;    // every voice's volume word
};

// One second of 12 busy voices at the card's rate (8- and 16-bit, forward and bidirectional
// loops, a one-shot, a ramp, every pan) into a WAV file at `gainDb`.
void Render(const Mix& mix, double gainDb, bool floatWav, const std::filesystem::path& path) {
  Gf1Bench b;
  FillTones(b);
  b.Start(mix.voices);
  for (int v = 0; v < 12; ++v) {
    const bool sixteen = v % 3 == 1;
    const std::uint32_t base = sixteen ? 0x40000 : 0;
    const std::uint8_t loop = v == 5 ? 0x00 : v % 4 == 2 ? 0x18 : 0x08;
    b.Play(v, At(base + 1000), At(base + 19'000), At(base + 1000 + 53 * static_cast<std::uint32_t>(v), 17),
           static_cast<std::uint8_t>(loop | (sixteen ? 0x04 : 0)), static_cast<std::uint16_t>(310 + 97 * v),
           mix.volume, static_cast<std::uint8_t>((v * 5) % 16));
  }
  b.Voice(3);
  b.Reg8(0x06, 0x21);
  b.Reg8(0x07, 0x40);
  b.Reg8(0x08, static_cast<std::uint8_t>(mix.volume >> 8));
  b.Reg8(0x0D, 0x40);  // ramps down
  SoundOptions options;
  options.gainDb = gainDb;
  options.floatWav = floatWav;
  WavSoundSink wav(options);
  ASSERT_TRUE(wav.Open(path.string()));
  b.m->RenderSoundToNow();
  b.m->SetSoundSink(&wav);
  b.RunFor(machine::kSecond);
  b.m->SetSoundSink(nullptr);
  ASSERT_TRUE(wav.Finish());
}

TEST(OutputLevel, AtZeroDecibelsAQuietMixIsTheCardsOld16BitOutput) {
  // Fingerprints of this render as the card wrote it when it clipped its own mix to 16 bits.
  const Mix quiet{14, 0xD000};
  for (const auto& [floatWav, expected] : {std::pair{false, 9116403098851233933ull}, std::pair{true, 17613770333412253957ull}}) {
    TempFile file(".wav");
    Render(quiet, 0.0, floatWav, file.Path());
    const std::vector<std::uint8_t> data = WavData(file.Path());
    ASSERT_EQ(data.size(), 44'100u * 2 * (floatWav ? 4 : 2));
    if (!floatWav) {
      int peak = 0;
      for (std::int16_t s : Pcm16(data)) peak = std::max(peak, std::abs(int{s}));
      EXPECT_GT(peak, 8'000);   // the voices really sound
      EXPECT_LT(peak, 32'767);  // and never reach the rails
    }
    EXPECT_EQ(Fingerprint(data), expected) << (floatWav ? "float" : "16-bit");
  }
}

}  // namespace
}  // namespace host
