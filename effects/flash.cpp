// The one-frame flash: the two DAC entries set and put back around two retraces.
#include "effects/flash.h"

#include <array>

#include "video/palette.h"
#include "video/video.h"

namespace effects {

namespace {

constexpr std::array<std::uint8_t, 3> kWhite{63, 63, 63};
constexpr std::array<std::uint8_t, 3> kBlack{0, 0, 0};

}  // namespace

void FlashPalette(machine::Machine& m) {
  video::WaitRetrace(m);
  video::WriteDac(m, 0, kWhite);
  video::WriteDac(m, 255, kBlack);
  video::WaitRetrace(m);
  video::WriteDac(m, 0, kBlack);
  video::WriteDac(m, 255, kWhite);
}

}  // namespace effects
