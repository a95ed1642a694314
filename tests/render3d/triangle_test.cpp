// The triangle filler: row coverage, clipping, texel wrap-around and its cost.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "machine/machine.h"
#include "render3d/triangle.h"

namespace {

struct Vertex {
  std::int32_t x, y, u, v;
};

class TriangleTest : public ::testing::Test {
 protected:
  static constexpr machine::FarPointer kTexture{0, 0x2000};
  static constexpr machine::FarPointer kPageA{0, 0x3000};
  static constexpr machine::FarPointer kPageB{0, 0x4000};

  // Texel (u, v): never 0, and different for neighbouring texels in both directions.
  static std::uint8_t Texel(std::uint32_t index) {
    return static_cast<std::uint8_t>(((index % 256) * 3 + (index / 256) * 5) % 251 + 1);
  }
  void SetUp() override {
    render3d::InitRenderer(*renderer);
    for (std::uint32_t t = 0; t < 65'536; ++t) m.Mem().Write8(0x20000 + t, Texel(t));
    std::fill_n(m.Mem().Pointer(kPageA), 2 * 65'536, 0);
  }
  void Fill(machine::FarPointer page, Vertex a, Vertex b, Vertex c) {
    render3d::FillTexturedTriangle(m, *renderer, a.x, a.y, a.u, a.v, b.x, b.y, b.u, b.v, c.x, c.y, c.u, c.v, kTexture,
                                   page);
  }
  std::uint8_t Pixel(machine::FarPointer page, int x, int y) { return m.Mem().Pointer(page)[y * 320 + x]; }
  int Drawn(machine::FarPointer page) {
    const std::uint8_t* p = m.Mem().Pointer(page);
    return static_cast<int>(64'000 - std::count(p, p + 64'000, 0));
  }

  machine::Machine m{machine::MachineOptions::NoCard()};
  std::unique_ptr<render3d::Renderer> renderer = std::make_unique<render3d::Renderer>();
};

TEST_F(TriangleTest, CoversEachRowUpToButExcludingItsRightEnd) {
  Fill(kPageA, {10, 10, 10, 10}, {20, 10, 20, 10}, {10, 20, 10, 20});
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) {
      const bool covered = y >= 10 && y <= 19 && x >= 10 && x < 20 - (y - 10);
      const std::uint8_t expected = covered ? Texel(y * 256 + x) : 0;  // u = x, v = y
      ASSERT_EQ(Pixel(kPageA, x, y), expected) << x << "," << y;
    }
  }
  EXPECT_EQ(Drawn(kPageA), 55);  // 10 + 9 + ... + 1; row 20 is empty
}

TEST_F(TriangleTest, TrianglesOffTheScreenDrawNothing) {
  Fill(kPageA, {10, -30, 0, 0}, {200, -5, 0, 0}, {50, -1, 0, 0});
  Fill(kPageA, {10, 200, 0, 0}, {200, 230, 0, 0}, {50, 400, 0, 0});
  Fill(kPageA, {-100, 10, 0, 0}, {-1, 50, 0, 0}, {-60, 150, 0, 0});
  Fill(kPageA, {10, 50, 0, 0}, {10, 50, 0, 0}, {10, 50, 0, 0});  // a point
  EXPECT_EQ(Drawn(kPageA), 0);
}

TEST_F(TriangleTest, ALeftClippedRowShowsTheTexelsOfItsUnclippedPart) {
  // The same triangle with its left edge at x = -50, and 50 pixels to the right, wholly on
  // the page: column x of the first is column x + 50 of the second.
  Fill(kPageA, {-50, 20, 0, 0}, {200, 30, 255, 40}, {-50, 120, 30, 255});
  Fill(kPageB, {0, 20, 0, 0}, {250, 30, 255, 40}, {0, 120, 30, 255});
  ASSERT_GT(Drawn(kPageA), 0);
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x + 50 < 320; ++x) ASSERT_EQ(Pixel(kPageA, x, y), Pixel(kPageB, x + 50, y)) << x << "," << y;
  }
}

TEST_F(TriangleTest, ColumnThreeNineteenIsNeverDrawn) {
  Fill(kPageA, {100, 50, 0, 0}, {400, 50, 100, 0}, {100, 80, 0, 30});  // row 50 would reach x = 400
  EXPECT_NE(Pixel(kPageA, 318, 50), 0);
  EXPECT_EQ(Pixel(kPageA, 319, 50), 0);

  Fill(kPageB, {-1000, -1000, 0, 0}, {3000, -1000, 0, 0}, {-1000, 3000, 0, 0});  // over the whole screen
  for (int y = 0; y < 200; ++y) {
    ASSERT_NE(Pixel(kPageB, 0, y), 0) << y;
    ASSERT_NE(Pixel(kPageB, 318, y), 0) << y;
    ASSERT_EQ(Pixel(kPageB, 319, y), 0) << y;
  }
  EXPECT_EQ(Drawn(kPageB), 319 * 200);
}

TEST_F(TriangleTest, TexelIndicesWrapAt65536NotPerCoordinate) {
  // Row 10 runs u from 290 to 310 at v = 5: u = 300 is texel (44, 6), the next texture row.
  Fill(kPageA, {10, 10, 290, 5}, {30, 10, 310, 5}, {10, 30, 290, 5});
  EXPECT_EQ(Pixel(kPageA, 20, 10), Texel(5 * 256 + 300));
  EXPECT_EQ(Pixel(kPageA, 20, 10), Texel(6 * 256 + 44));
  // v = -1 is texture row 255; u = -1 at v = 0 is the page's last byte.
  Fill(kPageB, {10, 10, 7, -1}, {30, 10, 7, -1}, {10, 30, 7, -1});
  EXPECT_EQ(Pixel(kPageB, 10, 10), Texel(255 * 256 + 7));
  Fill(kPageB, {10, 50, -1, 0}, {30, 50, -1, 0}, {10, 70, -1, 0});
  EXPECT_EQ(Pixel(kPageB, 10, 50), Texel(65'535));
}

TEST_F(TriangleTest, ChargesSetUpAndEveryTexel) {
  const machine::Nanoseconds start = m.Now();
  Fill(kPageA, {10, 10, 10, 10}, {20, 10, 20, 10}, {10, 20, 10, 20});
  const machine::CostTable& costs = m.Costs();
  const double expected = costs.Of(machine::CostKind::kTriangleSetup) + 55 * costs.Of(machine::CostKind::kTexel);
  EXPECT_NEAR(static_cast<double>(m.Now() - start), expected, 2.0);
}

}  // namespace
