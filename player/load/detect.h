// Format detection: which loader a module's first 1,084 bytes call for.
#pragma once

#include <cstdint>
#include <span>

#include "player/song.h"

namespace player {

struct Detection {
  ModuleFormat format = ModuleFormat::kNone;
  std::uint16_t channels = 0;  // MOD only: from the tag
};

// The signatures in the order they are tested: the MOD tags at 1080 ("M.K.", "M!K!", "FLT4",
// "OCTA", "xCHN", "xxCH"), "SCRM" at 44 (S3M), "Extended Module:" at 0 (XM). When the read
// of the 1,084 bytes came back short (`fullHeader` false) only the S3M and XM signatures are
// tested. A channel tag whose count characters are not digits is no MOD tag.
Detection DetectModuleFormat(std::span<const std::uint8_t> header, bool fullHeader);

}  // namespace player
