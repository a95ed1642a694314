// Host cost of each per-pixel routine over a full page, in nanoseconds per pixel, beside a
// plain 64,000-byte memcpy: the floor that a routine touching every pixel once can reach.
// Each benchmark reports `ns_per_pixel` for the pixels its routine touches in one call (the
// counter is an inverted rate of pixels x 1e-9, so the figure printed with an "s" is in ns).
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "effects/blur.h"
#include "effects/bump.h"
#include "effects/noise.h"
#include "effects/strips.h"
#include "effects/warp.h"
#include "machine/machine.h"
#include "machine/page_geometry.h"
#include "pictures/font.h"
#include "render3d/triangle.h"
#include "video/video.h"

namespace {

constexpr std::uint32_t kPage = machine::kPageBytes;

// Page slots in conventional memory, 64 KiB apart.
constexpr machine::FarPointer kSlotA{0, 0x1000};
constexpr machine::FarPointer kSlotB{0, 0x2000};
constexpr machine::FarPointer kSlotC{0, 0x3000};
constexpr machine::FarPointer kSlotD{0, 0x4000};
constexpr machine::FarPointer kSlotE{0, 0x5000};

machine::Machine& Bench() {
  static const std::unique_ptr<machine::Machine> m = [] {
    machine::MachineOptions options;
    options.ultrasnd = "";
    auto machine = std::make_unique<machine::Machine>(options);
    // Pages of varied content, so that no branch is always taken.
    std::uint32_t seed = 1;
    for (machine::FarPointer slot : {kSlotA, kSlotB, kSlotC, kSlotD, kSlotE}) {
      std::uint8_t* p = machine->Mem().Pointer(slot);
      for (std::uint32_t k = 0; k < 65'536; ++k) {
        seed = seed * 134'775'813u + 1;
        p[k] = static_cast<std::uint8_t>(seed >> 24);
      }
    }
    return machine;
  }();
  return *m;
}

void ReportPixels(benchmark::State& state, double pixelsPerCall) {
  state.counters["ns_per_pixel"] = benchmark::Counter(
      pixelsPerCall * 1e-9, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * pixelsPerCall));
}

void BM_Memcpy64000(benchmark::State& state) {
  std::vector<std::uint8_t> from(kPage, 7);
  std::vector<std::uint8_t> to(kPage);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), kPage);
    benchmark::ClobberMemory();
  }
  ReportPixels(state, kPage);
}

void BM_DrawLogoStrip(benchmark::State& state) {
  machine::Machine& m = Bench();
  // The five logo strips tile rows 0..197; the destination is cleared each time so every
  // pixel is pasted (the clear is part of the measured loop, as in the scene).
  const std::int16_t tops[] = {0, 41, 77, 120, 159};
  for (auto _ : state) {
    std::memset(m.Mem().Pointer(kSlotB), 0, kPage);
    for (std::uint8_t strip = 1; strip <= 5; ++strip)
      effects::DrawLogoStrip(m, kSlotA, strip, 0, tops[strip - 1], kSlotB);
  }
  ReportPixels(state, 320 * 198);
}

void BM_BrightenNoise(benchmark::State& state) {
  machine::Machine& m = Bench();
  for (auto _ : state) effects::BrightenNoise(m, kSlotA, 20);
  ReportPixels(state, kPage);
}

void BM_HalveNoise(benchmark::State& state) {
  machine::Machine& m = Bench();
  for (auto _ : state) effects::HalveNoise(m, kSlotA);
  ReportPixels(state, kPage);
}

void BM_CheckerMerge(benchmark::State& state) {
  machine::Machine& m = Bench();
  for (auto _ : state) effects::CheckerMerge(m, video::kScreenPage, kSlotA, kSlotB);
  ReportPixels(state, kPage);
}

void BM_WarpByTables(benchmark::State& state) {
  machine::Machine& m = Bench();
  std::uint8_t shift = 0;
  for (auto _ : state) {
    ++shift;
    effects::WarpByTables(m, kSlotA, kSlotB, kSlotC, video::kScreenPage, 256, shift,
                          static_cast<std::uint8_t>(shift * 3));
  }
  ReportPixels(state, kPage);
}

void BM_BumpLight(benchmark::State& state) {
  machine::Machine& m = Bench();
  // A 256 x 256 spot at (32, -28): 256 x 200 of its pixels are on the page.
  for (auto _ : state) effects::BumpLight(m, 32, -28, kSlotA, kSlotB, kSlotC, 256);
  ReportPixels(state, 256 * 200);
}

void BM_BoxBlur(benchmark::State& state) {
  machine::Machine& m = Bench();
  for (auto _ : state) effects::BoxBlur(m, 0, 1, 320, 198, kSlotA, kSlotA, 10);
  ReportPixels(state, 320 * 198);
}

void BM_DrawText(benchmark::State& state) {
  machine::Machine& m = Bench();
  const pictures::Font font{kSlotD};
  const std::string line(21, 'e');
  // Thirteen 21-character lines: 315 x 195 glyph pixels, each tested for transparency.
  for (auto _ : state) {
    for (int row = 0; row < 13; ++row) {
      pictures::DrawText(m, font, line, 2, static_cast<std::int16_t>(2 + row * 15), kSlotB, 0, 14);
    }
  }
  ReportPixels(state, 315 * 195);
}

void BM_FillTexturedTriangle(benchmark::State& state) {
  machine::Machine& m = Bench();
  auto renderer = std::make_unique<render3d::Renderer>();
  render3d::InitRenderer(*renderer);
  // One triangle over the whole screen, texture coordinates across the texture: every
  // drawn pixel is a textured span pixel (columns 0..318 of all 200 rows).
  for (auto _ : state) {
    render3d::FillTexturedTriangle(m, *renderer, -10, -10, 0, 0, 700, -10, 255, 30, -10, 500, 40, 255, kSlotC, kSlotB);
  }
  ReportPixels(state, 319 * 200);
}

}  // namespace

BENCHMARK(BM_Memcpy64000);
BENCHMARK(BM_DrawLogoStrip);
BENCHMARK(BM_BrightenNoise);
BENCHMARK(BM_HalveNoise);
BENCHMARK(BM_CheckerMerge);
BENCHMARK(BM_WarpByTables);
BENCHMARK(BM_BumpLight);
BENCHMARK(BM_BoxBlur);
BENCHMARK(BM_DrawText);
BENCHMARK(BM_FillTexturedTriangle);

BENCHMARK_MAIN();
