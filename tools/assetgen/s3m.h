// An S3M module in memory and its file, written the way a tracker saves one: the 96-byte
// header with its flags and tracker version, the order list, paragraph pointers to the
// instruments ("SCRS") and the packed patterns, a default pan table, then the unsigned
// 8-bit sample data, every block starting on a 16-byte paragraph.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "assetgen/bytes.h"

namespace assetgen::s3m {

constexpr int kRows = 64;
constexpr int kChannels = 32;
constexpr std::uint8_t kNoNote = 0xFF;
constexpr std::uint8_t kNoteCut = 0xFE;
constexpr std::uint8_t kNoVolume = 0xFF;

// Command letters as the file numbers them: A = 1 ... Z = 26; 0 is no command.
constexpr std::uint8_t Command(char letter) { return static_cast<std::uint8_t>(letter - 'A' + 1); }

struct Cell {
  std::uint8_t note = kNoNote;  // octave in the high nibble, semitone in the low one
  std::uint8_t instrument = 0;  // 1-based; 0 none
  std::uint8_t volume = kNoVolume;
  std::uint8_t command = 0;
  std::uint8_t info = 0;

  bool Empty() const { return note == kNoNote && instrument == 0 && volume == kNoVolume && command == 0; }
};

struct Pattern {
  std::array<std::array<Cell, kChannels>, kRows> rows{};
};

struct Sample {
  std::string name;               // 28 characters at most
  std::string fileName;           // the 12-character DOS name field
  std::vector<std::int8_t> data;  // signed here; the file stores it unsigned
  bool loop = false;
  std::uint32_t loopStart = 0, loopEnd = 0;
  std::uint8_t volume = 64;
  std::uint32_t middleCRate = 8363;  // playback rate of C-4
};

struct Module {
  std::string title;
  std::uint8_t initialSpeed = 6, initialTempo = 125, globalVolume = 64;
  std::uint8_t masterVolume = 0xB0;  // bit 7: stereo
  std::vector<std::uint8_t> orders;
  std::vector<Pattern> patterns;
  std::vector<Sample> samples;
  // Per channel: 0-7 left, 8-15 right, 255 unused; and the pan table's positions 0..15.
  std::array<std::uint8_t, kChannels> channelSettings{};
  std::array<std::uint8_t, kChannels> pans{};
};

// The packed form of one pattern, as stored after its length word.
Bytes PackPattern(const Pattern& pattern);
Bytes WriteModule(const Module& module);

}  // namespace assetgen::s3m
