// The trigonometry tables, the rotation's truncation, the projection and angle checks.
#include <gtest/gtest.h>

#include <stdexcept>

#include "machine/machine.h"
#include "render3d/trig.h"

namespace {

using render3d::Rotate;
using render3d::RotatedPoint;

class TrigTest : public ::testing::Test {
 protected:
  void SetUp() override { render3d::InitTrig(m, trig); }
  machine::Machine m{machine::MachineOptions::NoCard()};
  render3d::Trig trig;
};

TEST_F(TrigTest, TablesHoldSineAndCosineTimes1000Rounded) {
  struct Row {
    int degrees, sine, cosine;
  };
  const Row rows[] = {{0, 0, 1000},    {1, 17, 1000},    {2, 35, 999},  {30, 500, 866},   {45, 707, 707},
                      {60, 866, 500},  {89, 1000, 17},   {90, 1000, 0}, {135, 707, -707}, {180, 0, -1000},
                      {270, -1000, 0}, {359, -17, 1000}, {360, 0, 1000}};
  for (const Row& r : rows) {
    EXPECT_EQ(trig.SinTable[r.degrees], r.sine) << r.degrees;
    EXPECT_EQ(trig.CosTable[r.degrees], r.cosine) << r.degrees;
  }
  EXPECT_GT(m.Now(), 0) << "building the tables takes coprocessor time";
}

TEST_F(TrigTest, RotationTruncatesEachProductBeforeTheSums) {
  struct Case {
    RotatedPoint in;
    int a, b, c;
    RotatedPoint out;
  };
  const Case cases[] = {
      {{123, -456, 789}, 0, 0, 0, {123, -456, 789}},  // no angles, no change
      {{1000, 0, 0}, 0, 90, 0, {0, 1000, 0}},         // about z: x' = 0, y'' = 1000
      {{0, 1000, 0}, 90, 0, 0, {0, 0, 1000}},         // about x: y' = 0, z' = 1000
      {{1000, 0, 0}, 0, 0, 90, {0, 0, -1000}},        // about y: x'' = 0, z'' = -1000
      {{999, 999, 0}, 0, 45, 0, {0, 1412, 0}},        // 706.293 truncated before 706 - 706 and 706 + 706
      {{-999, 0, 0}, 0, 1, 0, {-999, -16, 0}},        // y'' = -16,983 / 1,000: toward zero, not -17
      // x first (y' = 173 - 150, z' = 100 + 259), then z (x' = 50 - 19, y'' = 86 + 11), then y.
      {{100, 200, 300}, 30, 60, 90, {359, 97, -31}},
  };
  for (const Case& c : cases) {
    const RotatedPoint r = Rotate(trig, c.in.x, c.in.y, c.in.z, static_cast<std::int16_t>(c.a),
                                  static_cast<std::int16_t>(c.b), static_cast<std::int16_t>(c.c));
    EXPECT_EQ(r, c.out) << c.in.x << "," << c.in.y << "," << c.in.z << " by " << c.a << "," << c.b << "," << c.c
                        << " gave " << r.x << "," << r.y << "," << r.z;
  }
}

TEST_F(TrigTest, RotateProjectNegatesAndScalesWithoutDepth) {
  std::int16_t sx, sy, sz;
  render3d::RotateProject(m, trig, 100, -100, 7, 0, 0, 0, 0, 0, 255, sx, sy, sz);
  EXPECT_EQ(sx, -99);  // 25,500 / -256 = -99.6, toward zero
  EXPECT_EQ(sy, 99);
  EXPECT_EQ(sz, 7);
  render3d::RotateProject(m, trig, 10, 20, -5, 160, 100, 0, 0, 0, 512, sx, sy, sz);
  EXPECT_EQ(sx, 140);
  EXPECT_EQ(sy, 60);
  EXPECT_EQ(sz, -5);
}

TEST_F(TrigTest, AnglesPastTheTablesAreRefused) {
  EXPECT_THROW(Rotate(trig, 1, 2, 3, 361, 0, 0), std::out_of_range);
  EXPECT_THROW(Rotate(trig, 1, 2, 3, 0, -1, 0), std::out_of_range);
  EXPECT_NO_THROW(Rotate(trig, 1, 2, 3, 360, 360, 360));
}

}  // namespace
