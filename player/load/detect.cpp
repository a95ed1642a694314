// The signature table.
#include "player/load/detect.h"

#include <algorithm>
#include <cstring>
#include <string_view>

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
};
constexpr FixedTag kFixedModTags[] = {{"M.K.", 4}, {"M!K!", 4}, {"FLT4", 4}, {"OCTA", 8}};
constexpr std::size_t kModTag = 1080;

Detection DetectMod(std::span<const std::uint8_t> h) {
  for (const FixedTag& t : kFixedModTags) {
    if (BytesAre(h, kModTag, t.tag)) return {ModuleFormat::kMod, t.channels};
  }
  if (BytesAre(h, kModTag + 1, "CHN") && IsDigit(h[kModTag])) {
    return {ModuleFormat::kMod, static_cast<std::uint16_t>(h[kModTag] - '0')};
  }
  if (BytesAre(h, kModTag + 2, "CH") && IsDigit(h[kModTag]) && IsDigit(h[kModTag + 1])) {
    return {ModuleFormat::kMod, static_cast<std::uint16_t>((h[kModTag] - '0') * 10 + (h[kModTag + 1] - '0'))};
  }
  return {};
}

}  // namespace

Detection DetectModuleFormat(std::span<const std::uint8_t> header, bool fullHeader) {
  if (fullHeader) {
    const Detection mod = DetectMod(header);
    if (mod.format != ModuleFormat::kNone) return mod;
  }
  if (BytesAre(header, 44, "SCRM")) return {ModuleFormat::kS3m, 0};
  if (BytesAre(header, 0, "Extended Module:")) return {ModuleFormat::kXm, 0};
  return {};
}

}  // namespace player
