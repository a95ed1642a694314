// Sound files: each format read back with libsndfile, the WAV stream through a pipe, the
// temporary name that leaves nothing behind, and the formats by name and extension.
#include <gtest/gtest.h>
#include <sndfile.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <numbers>
#include <thread>
#include <vector>

#include "host/sound_file.h"
#include "tests/scratch_folder.h"

namespace host {
namespace {

// The card's sums of a sine, right at half level and inverted.
std::vector<std::int32_t> Sine(std::size_t frames) {
  std::vector<std::int32_t> s(2 * frames);
  for (std::size_t i = 0; i < frames; ++i) {
    const auto v = static_cast<std::int32_t>(std::lround(12000 * std::sin(2 * std::numbers::pi * 441.0 * i / 44'100)));
    s[2 * i] = v;
    s[2 * i + 1] = -v / 2;
  }
  return s;
}

class TempFolder : public test_support::ScratchFolder {
 public:
  TempFolder() : ScratchFolder("sound-file") {}
  std::size_t Entries() const {
    return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(Path()), {}));
  }
};

// The samples at 16-bit scale (libsndfile reads every format as float of full scale 1.0).
struct ReadBack {
  SF_INFO info{};
  std::vector<short> samples;
};
ReadBack ReadSoundFile(SNDFILE* f, SF_INFO info) {
  ReadBack r;
  r.info = info;
  std::vector<float> block(4096);
  for (;;) {
    const sf_count_t n = sf_read_float(f, block.data(), static_cast<sf_count_t>(block.size()));
    if (n <= 0) break;
    for (sf_count_t i = 0; i < n; ++i) r.samples.push_back(static_cast<short>(std::lround(block[i] * 32768.0f)));
  }
  sf_close(f);
  return r;
}

struct FormatCase {
  const char* name;
  bool floatSamples;
  int major;   // libsndfile's container
  bool exact;  // the card's 16-bit samples come back unchanged
};

TEST(SoundFiles, EachFormatReadsBackWithLibsndfile) {
  const FormatCase cases[] = {
      {"x.wav", false, SF_FORMAT_WAV, true},   {"x.wav", true, SF_FORMAT_WAV, true},
      {"x.flac", false, SF_FORMAT_FLAC, true}, {"x.aiff", false, SF_FORMAT_AIFF, true},
      {"x.aif", true, SF_FORMAT_AIFF, true},   {"x.ogg", false, SF_FORMAT_OGG, false},
  };
  const std::vector<std::int32_t> in = Sine(44'100);
  for (const FormatCase& c : cases) {
    TempFolder folder;
    const std::filesystem::path path = folder.Path() / c.name;
    SoundOptions options;
    options.floatWav = c.floatSamples;
    SoundFileSink sink(options, *SoundFileFormatOfPath(c.name));
    std::string error;
    ASSERT_TRUE(sink.Open(path.string(), &error)) << error;
    for (std::size_t at = 0; at < 44'100; at += 4410) sink.WriteFrames(in.data() + 2 * at, 4410, 44'100, 0);
    EXPECT_FALSE(std::filesystem::exists(path)) << c.name << ": named before it is complete";
    ASSERT_TRUE(sink.Finish(&error)) << error;
    EXPECT_EQ(folder.Entries(), 1u) << c.name << ": no temporary file stays";

    SF_INFO info{};
    SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
    ASSERT_NE(f, nullptr) << c.name << ": " << sf_strerror(nullptr);
    const ReadBack r = ReadSoundFile(f, info);
    EXPECT_EQ(info.format & SF_FORMAT_TYPEMASK, c.major) << c.name;
    EXPECT_EQ(info.channels, 2) << c.name;
    EXPECT_EQ(info.samplerate, 44'100) << c.name;
    EXPECT_EQ(info.frames, 44'100) << c.name;
    ASSERT_EQ(r.samples.size(), in.size()) << c.name;
    if (c.exact) {
      for (std::size_t i = 0; i < in.size(); ++i) ASSERT_EQ(r.samples[i], in[i]) << c.name << " sample " << i;
    } else {
      double error2 = 0;
      double signal2 = 0;
      for (std::size_t i = 0; i < in.size(); ++i) {
        error2 += std::pow(r.samples[i] - in[i], 2);
        signal2 += std::pow(in[i], 2);
      }
      EXPECT_LT(error2 / signal2, 0.01) << c.name << ": a lossy copy, but of the same sound";
    }
  }
}

TEST(SoundFiles, AStreamThroughAPipeIsAWavThatLibsndfileReads) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  const std::vector<std::int32_t> in = Sine(10'000);
  ReadBack r;
  std::thread reader([&] {
    SF_INFO info{};
    SNDFILE* f = sf_open_fd(fds[0], SFM_READ, &info, SF_TRUE);
    if (f != nullptr) r = ReadSoundFile(f, info);
  });
  {
    SoundFileSink sink(SoundOptions{}, SoundFileFormat::kWav);
    const std::string path = "/dev/fd/" + std::to_string(fds[1]);
    std::string error;
    ASSERT_TRUE(sink.Open(path, &error)) << error;
    sink.WriteFrames(in.data(), 10'000, 44'100, 0);
    ASSERT_TRUE(sink.Finish(&error)) << error;
  }
  ::close(fds[1]);
  reader.join();
  EXPECT_EQ(r.info.format & SF_FORMAT_TYPEMASK, SF_FORMAT_WAV);
  EXPECT_EQ(r.info.samplerate, 44'100);
  ASSERT_EQ(r.samples.size(), in.size());
  EXPECT_EQ(r.samples, std::vector<short>(in.begin(), in.end()));
}

TEST(SoundFiles, FailuresLeaveNothingAndSayWhy) {
  TempFolder folder;
  SoundFileWriter w;
  std::string error;
  ASSERT_TRUE(w.Open((folder.Path() / "gone.wav").string(), {}, &error));
  const float frame[2] = {0.5f, -0.5f};
  w.Write(frame, 1);
  w.Abandon();
  EXPECT_EQ(folder.Entries(), 0u);

  EXPECT_FALSE(w.Open(folder.Path().string(), {}, &error));
  EXPECT_NE(error.find("Is a directory"), std::string::npos) << error;
  EXPECT_FALSE(w.Open("/nonexistent-dir/x.wav", {}, &error));
  EXPECT_NE(error.find("/nonexistent-dir/x.wav"), std::string::npos) << error;
  EXPECT_FALSE(w.Open("-", {SoundFileFormat::kFlac, 44'100, false}, &error));
  EXPECT_FALSE(SoundFileLayoutProblem({SoundFileFormat::kFlac, 44'100, true}).empty());
}

TEST(SoundFiles, FormatsByExtensionAndName) {
  EXPECT_EQ(SoundFileFormatOfPath("a/b.WAV"), SoundFileFormat::kWav);
  EXPECT_EQ(SoundFileFormatOfPath("b.flac"), SoundFileFormat::kFlac);
  EXPECT_EQ(SoundFileFormatOfPath("b.oga"), SoundFileFormat::kOgg);
  EXPECT_EQ(SoundFileFormatOfPath("b.aif"), SoundFileFormat::kAiff);
  EXPECT_EQ(SoundFileFormatOfPath("b.mp3"), std::nullopt);
  EXPECT_EQ(SoundFileFormatOfPath("wav"), std::nullopt);
  EXPECT_EQ(SoundFileFormatNamed("ogg"), SoundFileFormat::kOgg);
  EXPECT_EQ(SoundFileFormatNamed("mp3"), std::nullopt);
  EXPECT_STREQ(SoundFileExtension(SoundFileFormat::kAiff), ".aiff");
}

}  // namespace
}  // namespace host
