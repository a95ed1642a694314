// Fuzzes the object check and the renderer with whole object images: an image the check
// passes is rendered at an angle and zoom taken from its length, and every write stays
// inside the 320 x 200 page; an image it refuses ends the program cleanly.
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "machine/machine.h"
#include "machine/page_geometry.h"
#include "render3d/object.h"
#include "render3d/triangle.h"

namespace {

constexpr std::uint32_t kGuardBytes = 4096;
constexpr std::uint8_t kGuard = 0xA5;
using machine::kPageBytes;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 65'535) return 0;  // the show reads objects into buffers below 64 KB
  machine::MachineOptions options;
  options.ultrasnd = "";
  machine::Machine m(options);
  m.DosServices().SetConsole(nullptr);
  static render3d::Trig trig;
  static const bool ready = (render3d::InitTrig(m, trig), true);
  (void)ready;
  auto renderer = std::make_unique<render3d::Renderer>();
  render3d::InitRenderer(*renderer);

  m.RunProgram({}, [&] {
    const auto bytes = static_cast<std::uint32_t>(size);
    const machine::FarPointer object = m.Rtl().GetMem(bytes == 0 ? 1 : bytes, "fuzz");
    std::copy_n(data, size, m.Mem().Pointer(object));
    render3d::CheckObjectImage(m, object, bytes, "data\\fuzz.v4");

    const machine::FarPointer texture = m.Rtl().GetMem(65'536, "fuzz");
    for (std::uint32_t t = 0; t < 65'536; ++t) m.Mem().Write8(texture.ToLinear() + t, static_cast<std::uint8_t>(t));
    const machine::FarPointer block = m.Rtl().GetMem(kPageBytes + 2 * kGuardBytes, "fuzz");
    std::uint8_t* page = m.Mem().Pointer(block);
    std::fill_n(page, kPageBytes + 2 * kGuardBytes, kGuard);
    const machine::FarPointer dest = machine::NormalisedPointer(block.ToLinear() + kGuardBytes);

    const auto angle = static_cast<std::int16_t>(size % 359);
    const auto zoom = static_cast<std::int16_t>(size * 40503u);
    render3d::RenderObject(m, trig, *renderer, object, texture, 160, 100, angle, angle, angle, zoom, dest);
    for (std::uint32_t k = 0; k < kGuardBytes; ++k) {
      if (page[k] != kGuard || page[kGuardBytes + kPageBytes + k] != kGuard) std::abort();
    }
  });
  return 0;
}
