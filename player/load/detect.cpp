// The signature table, and the test of the 15-sample layout that has no signature.
#include "player/load/detect.h"

#include <algorithm>
#include <string_view>

#include "player/load/load_frame.h"

namespace player {
namespace {

bool BytesAre(std::span<const std::uint8_t> header, std::size_t at, std::string_view text) {
  if (at + text.size() > header.size()) return false;
  return std::equal(text.begin(), text.end(), header.begin() + static_cast<std::ptrdiff_t>(at),
                    [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; });
}

bool IsDigit(std::uint8_t c) { return c >= '0' && c <= '9'; }

struct FixedTag {
  std::string_view tag;
  std::uint16_t channels;
  ModVariant variant;
};
// The tags that name their tracker rather than a count. Trackers that wrote the standard
// 4-channel layout under their own tag: "M&K!" and "FEST" (His Master's Noise), "N.T."
// (NoiseTracker), "NSMS" and "LARD" (single modules in circulation). "CD61"/"CD81" are the
// Atari Octalyser's 6 and 8 channels; "FLT8" is Startrekker's 8 channels, kept as pairs of
// 4-channel patterns.
constexpr FixedTag kModTags[] = {
    {"M.K.", 4, ModVariant::kTagged}, {"M!K!", 4, ModVariant::kTagged}, {"FLT4", 4, ModVariant::kTagged},
    {"OCTA", 8, ModVariant::kTagged}, {"M&K!", 4, ModVariant::kTagged}, {"FEST", 4, ModVariant::kTagged},
    {"N.T.", 4, ModVariant::kTagged}, {"NSMS", 4, ModVariant::kTagged}, {"LARD", 4, ModVariant::kTagged},
    {"CD61", 6, ModVariant::kTagged}, {"CD81", 8, ModVariant::kTagged}, {"FLT8", 8, ModVariant::kPairedPatterns},
};
constexpr std::size_t kModTag = 1080;

Detection DetectMod(std::span<const std::uint8_t> h) {
  for (const FixedTag& t : kModTags) {
    if (BytesAre(h, kModTag, t.tag)) return {ModuleFormat::kMod, t.channels, t.variant};
  }
  const std::uint8_t last = h[kModTag + 3];
  // Digital Tracker (Atari Falcon) writes "FA04" to "FA08", TakeTracker "TDZ1" to "TDZ9".
  if (BytesAre(h, kModTag, "FA0") && last >= '4' && last <= '8') {
    return {ModuleFormat::kMod, static_cast<std::uint16_t>(last - '0'), ModVariant::kTagged};
  }
  if (BytesAre(h, kModTag, "TDZ") && last >= '1' && last <= '9') {
    return {ModuleFormat::kMod, static_cast<std::uint16_t>(last - '0'), ModVariant::kTagged};
  }
  if (BytesAre(h, kModTag + 1, "CHN") && IsDigit(h[kModTag])) {
    return {ModuleFormat::kMod, static_cast<std::uint16_t>(h[kModTag] - '0'), ModVariant::kTagged};
  }
  if (BytesAre(h, kModTag + 2, "CH") && IsDigit(h[kModTag]) && IsDigit(h[kModTag + 1])) {
    return {ModuleFormat::kMod, static_cast<std::uint16_t>((h[kModTag] - '0') * 10 + (h[kModTag + 1] - '0')),
            ModVariant::kTagged};
  }
  return {};
}

// Bytes of a text field that are neither printable ASCII nor the zero padding.
unsigned NonTextBytes(std::span<const std::uint8_t> field) {
  return static_cast<unsigned>(
      std::count_if(field.begin(), field.end(), [](std::uint8_t c) { return c != 0 && (c < 0x20 || c > 0x7E); }));
}

// Soundtrackers edited at most 64 patterns, set tempos up to 220 and kept every sample below
// 64 KB; their volume byte's high neighbour (where later trackers put the finetune) is 0.
constexpr std::uint8_t kSoundtrackerPatterns = 64;
constexpr std::uint8_t kSoundtrackerHighestTempo = 220;
constexpr std::uint16_t kSoundtrackerLongestWords = 0x8000;
constexpr std::uint8_t kLoudestVolume = 64;
// Text fields may carry a little noise (real files do), but not much.
constexpr unsigned kTitleNoise = 5;
constexpr unsigned kSampleNameNoise = 64;
// A note's period in any Soundtracker's tables lies in this range; 0 is no note.
constexpr unsigned kLowestPeriod = 108;
constexpr unsigned kHighestPeriod = 907;
// Of the first pattern's cells in view, at most one in eight may be damaged.
constexpr unsigned kBadCellShare = 8;

bool SampleHeadersPlausible(std::span<const std::uint8_t> h) {
  unsigned nameNoise = 0;
  bool audible = false;
  for (unsigned i = 0; i < kModLayout15.samples; ++i) {
    const std::size_t at = kModSampleHeaders + kModSampleHeaderBytes * i;
    nameNoise += NonTextBytes(h.subspan(at, 22));
    const std::uint16_t words = WordBigEndian(h, at + 22);
    const std::uint8_t finetune = h[at + 24];
    const std::uint8_t volume = h[at + 25];
    const std::uint16_t loopStartBytes = WordBigEndian(h, at + 26);  // bytes, not words, here
    const std::uint16_t loopWords = WordBigEndian(h, at + 28);
    if (finetune != 0 || volume > kLoudestVolume || words > kSoundtrackerLongestWords ||
        loopWords > kSoundtrackerLongestWords || loopStartBytes > 2u * words) {
      return false;
    }
    if (words != 0 && volume != 0) audible = true;
  }
  return audible && nameNoise <= kSampleNameNoise;
}

bool OrdersPlausible(std::span<const std::uint8_t> h) {
  const std::uint8_t length = h[kModLayout15.songLength];
  if (length == 0 || length > kModOrders || h[kModLayout15.restartByte] > kSoundtrackerHighestTempo) return false;
  const auto orders = h.subspan(kModLayout15.orderTable, kModOrders);
  return std::all_of(orders.begin(), orders.end(), [](std::uint8_t p) { return p < kSoundtrackerPatterns; });
}

// A cell names one of 15 samples (the high nibble of its first byte is 0) and a period in range.
bool CellPlausible(std::span<const std::uint8_t> cell) {
  const unsigned period = (cell[0] & 0x0F) << 8 | cell[1];
  return (cell[0] & 0xF0) == 0 && (period == 0 || (period >= kLowestPeriod && period <= kHighestPeriod));
}

}  // namespace

bool LooksLikeSoundtracker(std::span<const std::uint8_t> h, std::size_t bytesRead) {
  bytesRead = std::min(bytesRead, h.size());
  if (bytesRead < kModLayout15.patternData) return false;
  if (NonTextBytes(h.first(kModTitleBytes)) > kTitleNoise) return false;
  if (!SampleHeadersPlausible(h) || !OrdersPlausible(h)) return false;
  unsigned cells = 0;
  unsigned bad = 0;
  for (std::size_t at = kModLayout15.patternData; at + 4 <= bytesRead; at += 4, ++cells) {
    if (!CellPlausible(h.subspan(at, 4))) ++bad;
  }
  return bad * kBadCellShare <= cells;
}

Detection DetectModuleFormat(std::span<const std::uint8_t> header, std::size_t bytesRead) {
  if (bytesRead >= kHeaderBufferBytes && header.size() >= kHeaderBufferBytes) {
    const Detection mod = DetectMod(header);
    if (mod.format != ModuleFormat::kNone) return mod;
  }
  if (BytesAre(header, 44, "SCRM")) return {ModuleFormat::kS3m, 0};
  if (BytesAre(header, 0, "Extended Module:")) return {ModuleFormat::kXm, 0};
  if (LooksLikeSoundtracker(header, bytesRead)) return {ModuleFormat::kMod, 4, ModVariant::kSoundtracker};
  return {};
}

}  // namespace player
