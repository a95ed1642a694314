// Format detection: which loader a module's first 1,084 bytes call for.
#pragma once

#include <cstdint>
#include <span>

#include "player/load/mod_layout.h"
#include "player/song.h"

namespace player {

struct Detection {
  ModuleFormat format = ModuleFormat::kNone;
  std::uint16_t channels = 0;                   // MOD only: from the tag
  ModVariant modVariant = ModVariant::kTagged;  // MOD only
};

// The signatures in the order they are tested: the MOD tags at 1080 (the fixed tags of
// kModTags, "FA0x", "TDZx", "xCHN", "xxCH"), "SCRM" at 44 (S3M), "Extended Module:" at 0
// (XM), and last the 15-sample layout, which has no signature and is recognised by
// LooksLikeSoundtracker. `bytesRead` is how much of the 1,084 bytes the file held: the MOD
// tags need all of them, the 15-sample test its 600-byte header. A channel tag whose count
// characters are not digits is no MOD tag.
Detection DetectModuleFormat(std::span<const std::uint8_t> header, std::size_t bytesRead);

// The strict test of a 15-sample module, which carries no signature: every field of its
// 600-byte header must hold what a Soundtracker writes, and the cells of its first pattern
// that `bytesRead` covers must look like notes, so that other data is not taken for one.
bool LooksLikeSoundtracker(std::span<const std::uint8_t> header, std::size_t bytesRead);

}  // namespace player
