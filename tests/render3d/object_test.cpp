// The object pipeline: projection, the environment map, the sort, culling and the image check.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "machine/machine.h"
#include "render3d/object.h"
#include "render3d/triangle.h"

namespace {

using render3d::RotatedPoint;

// An object image as its file holds it: counts, positions, normals by component, then the
// triangles' vertex numbers by corner.
struct ObjectImage {
  std::vector<RotatedPoint> points;
  std::vector<RotatedPoint> normals;  // one per point
  struct Face {
    std::uint16_t a, b, c;
  };
  std::vector<Face> faces;

  std::vector<std::uint8_t> Bytes() const {
    std::vector<std::uint8_t> out;
    auto word = [&](int v) {
      out.push_back(static_cast<std::uint8_t>(v));
      out.push_back(static_cast<std::uint8_t>(static_cast<unsigned>(v) >> 8));
    };
    word(static_cast<int>(points.size()));
    word(static_cast<int>(faces.size()));
    for (const RotatedPoint& p : points) {
      word(p.x);
      word(p.y);
      word(p.z);
    }
    for (const RotatedPoint& n : normals) word(n.x);
    for (const RotatedPoint& n : normals) word(n.y);
    for (const RotatedPoint& n : normals) word(n.z);
    for (const Face& f : faces) word(f.a);
    for (const Face& f : faces) word(f.b);
    for (const Face& f : faces) word(f.c);
    return out;
  }
};

// With all angles 0, zoom 255 and centre (160, 100), object point (x, y, z) lands on screen
// pixel (160 - x, 100 - y): these make the object point of a screen position.
RotatedPoint At(int sx, int sy, int z = 0) {
  return {static_cast<std::int16_t>(160 - sx), static_cast<std::int16_t>(100 - sy), static_cast<std::int16_t>(z)};
}
// Normals that map to a chosen texel column at row 128 (angles 0): u = 128 + (nx x 255) / -256.
constexpr RotatedPoint kNormalToColumn128{0, 0, 100};
constexpr RotatedPoint kNormalToColumn79{50, 0, 0};  // 12,750 / -256 = -49

class ObjectTest : public ::testing::Test {
 protected:
  static constexpr machine::FarPointer kObject{0, 0x1000};
  static constexpr machine::FarPointer kTexture{0, 0x7000};
  static constexpr machine::FarPointer kPage{0, 0x8000};

  void SetUp() override {
    render3d::InitTrig(m, trig);
    render3d::InitRenderer(*renderer);
    std::fill_n(m.Mem().Pointer(kTexture), 65'536, 0);
    m.Mem().Write8(kTexture.ToLinear() + 128 * 256 + 128, 1);
    m.Mem().Write8(kTexture.ToLinear() + 128 * 256 + 79, 2);
    std::fill_n(m.Mem().Pointer(kPage), 64'000, 0);
  }
  std::uint32_t Place(const ObjectImage& image) {
    const std::vector<std::uint8_t> bytes = image.Bytes();
    std::copy(bytes.begin(), bytes.end(), m.Mem().Pointer(kObject));
    return static_cast<std::uint32_t>(bytes.size());
  }
  // Runs `body` as the program (the renderer takes its work array from the heap).
  int Run(const std::function<void()>& body, machine::ProgramLayout layout = {}) { return m.RunProgram(layout, body); }
  void Render(const ObjectImage& image, int angle = 0, int zoom = 255) {
    Place(image);
    ASSERT_EQ(Run([&] {
                render3d::RenderObject(m, trig, *renderer, kObject, kTexture, 160, 100,
                                       static_cast<std::int16_t>(angle), static_cast<std::int16_t>(angle),
                                       static_cast<std::int16_t>(angle), static_cast<std::int16_t>(zoom), kPage);
              }),
              0);
  }
  std::uint8_t Pixel(int x, int y) { return m.Mem().Pointer(kPage)[y * 320 + x]; }
  int Drawn() {
    const std::uint8_t* p = m.Mem().Pointer(kPage);
    return static_cast<int>(64'000 - std::count(p, p + 64'000, 0));
  }

  machine::Machine m{machine::MachineOptions::NoCard()};
  render3d::Trig trig;
  std::unique_ptr<render3d::Renderer> renderer = std::make_unique<render3d::Renderer>();
};

// A triangle clockwise on the screen: (100, 50), (150, 50), (100, 100).
ObjectImage OneTriangle(std::uint16_t a, std::uint16_t b, std::uint16_t c) {
  return {{At(100, 50), At(150, 50), At(100, 100)}, {3, kNormalToColumn128}, {{a, b, c}}};
}

TEST_F(ObjectTest, TransformVerticesProjectsWithZoomOver255) {
  ObjectImage image{{{10, 20, 0}, {1000, 0, 0}, {-3, 7, 42}}, {3, {0, 0, 0}}, {}};
  Place(image);
  const machine::FarPointer work{0, 0x6000};
  render3d::TransformVertices(m, trig, kObject, work, 160, 100, 0, 0, 0, 255);
  auto word = [&](int k) { return static_cast<std::int16_t>(m.Mem().Read16(0x60000 + 2 * k)); };
  EXPECT_EQ(word(0), 150);  // 2,550 / -255 = -10
  EXPECT_EQ(word(1), 80);   // 5,100 / -255 = -20
  EXPECT_EQ(word(2), 0);
  render3d::TransformVertices(m, trig, kObject, work, 160, 100, 0, 90, 0, 100);
  EXPECT_EQ(word(3), 160);        // (1000, 0, 0) about z by 90 is (0, 1000, 0)
  EXPECT_EQ(word(4), 100 - 392);  // 100,000 / -255 = -392.2, toward zero
  EXPECT_EQ(word(8), 42);         // the depth is z''
  // (-3, 7, 42) about z by 90 is (-7, -3, 42): -700 / -255 = 2.7 and -300 / -255 = 1.2.
  EXPECT_EQ(word(6), 162);
  EXPECT_EQ(word(7), 101);
}

TEST_F(ObjectTest, NormalsMapToTextureCoordinatesAroundTheCentre) {
  renderer->PointCount = 3;
  const RotatedPoint normals[] = {{0, 0, 100}, {128, -128, 0}, {-128, 128, 0}};
  for (int i = 0; i < 3; ++i) {
    renderer->NormalX[i + 1] = normals[i].x;
    renderer->NormalY[i + 1] = normals[i].y;
    renderer->NormalZ[i + 1] = normals[i].z;
  }
  render3d::MapNormals(m, trig, *renderer, 0, 0, 0);
  EXPECT_EQ(renderer->TextureU[1], 128);
  EXPECT_EQ(renderer->TextureV[1], 128);
  EXPECT_EQ(renderer->TextureU[2], 1);  // 128 - 127.5 toward zero
  EXPECT_EQ(renderer->TextureV[2], 255);
  EXPECT_EQ(renderer->TextureU[3], 255);
  EXPECT_EQ(renderer->TextureV[3], 1);
}

TEST_F(ObjectTest, SortFacesFollowsTheQuicksortsOwnOrderForEqualKeys) {
  struct Case {
    std::vector<std::int16_t> keys;
    std::vector<std::int16_t> order;  // after the sort
  };
  const Case cases[] = {
      {{5, -3}, {2, 1}},
      {{3, 1, 3, 1}, {4, 2, 1, 3}},  // not the stable 2, 4, 1, 3: the pivot swaps decide
      {{6, 5, 4, 3, 2, 1}, {6, 5, 4, 3, 2, 1}},
      {{7}, {1}},
      {{-32768, 32767, 0, 0}, {1, 3, 4, 2}},  // signed comparison
  };
  for (const Case& c : cases) {
    renderer->FaceCount = static_cast<std::uint16_t>(c.keys.size());
    for (std::size_t k = 0; k < c.keys.size(); ++k) {
      renderer->FaceKey[k + 1] = c.keys[k];
      renderer->FaceOrder[k + 1] = static_cast<std::int16_t>(k + 1);
    }
    render3d::SortFaces(m, *renderer);
    for (std::size_t k = 0; k < c.keys.size(); ++k) {
      EXPECT_EQ(renderer->FaceOrder[k + 1], c.order[k]) << "entry " << k + 1 << " of " << c.keys.size();
      EXPECT_EQ(renderer->FaceKey[k + 1], c.keys[c.order[k] - 1]) << "keys move with their faces";
    }
  }
}

TEST_F(ObjectTest, SortFacesSortsAnyKeysAscending) {
  renderer->FaceCount = 2100;
  std::uint32_t seed = 12345;
  for (int k = 1; k <= 2100; ++k) {
    seed = seed * 134775813 + 1;
    renderer->FaceKey[k] = static_cast<std::int16_t>((seed >> 16) % 200 - 100);  // many equal keys
    renderer->FaceOrder[k] = static_cast<std::int16_t>(k);
  }
  const auto keys = renderer->FaceKey;
  render3d::SortFaces(m, *renderer);
  EXPECT_TRUE(std::is_sorted(renderer->FaceKey.begin() + 1, renderer->FaceKey.begin() + 2101));
  std::vector<bool> seen(2101, false);
  for (int k = 1; k <= 2100; ++k) {
    const int face = renderer->FaceOrder[k];
    ASSERT_FALSE(seen[face]);
    seen[face] = true;
    ASSERT_EQ(renderer->FaceKey[k], keys[face]);
  }
}

TEST_F(ObjectTest, NoTrianglesDrawNothing) {
  Render({{At(100, 50)}, {kNormalToColumn128}, {}});
  EXPECT_EQ(Drawn(), 0);
}

TEST_F(ObjectTest, OnlyClockwiseTrianglesAreDrawn) {
  Render(OneTriangle(1, 2, 3));
  EXPECT_EQ(Pixel(110, 60), 1);
  EXPECT_EQ(Drawn(), 1275);  // rows 50..99, 50 pixels down to 1: the spans exclude their right ends
  std::fill_n(m.Mem().Pointer(kPage), 64'000, 0);
  Render(OneTriangle(1, 3, 2));
  EXPECT_EQ(Drawn(), 0);
  // Three points on one line: area 0.
  Render({{At(100, 50), At(150, 100), At(200, 150)}, {3, kNormalToColumn128}, {{1, 2, 3}}});
  EXPECT_EQ(Drawn(), 0);
}

TEST_F(ObjectTest, TheLargerSummedDepthIsDrawnLastAndShowsOnTop) {
  // Face 1 has key 1 + 2 + 2 = 5, face 2 has -1 - 1 - 1 = -3; the file lists face 1 first.
  ObjectImage image{{At(100, 50, 1), At(150, 50, 2), At(100, 100, 2), At(90, 40, -1), At(160, 40, -1), At(90, 110, -1)},
                    {kNormalToColumn128, kNormalToColumn128, kNormalToColumn128, kNormalToColumn79, kNormalToColumn79,
                     kNormalToColumn79},
                    {{1, 2, 3}, {4, 5, 6}}};
  Render(image);
  EXPECT_EQ(Pixel(110, 60), 1) << "where both overlap, the key-5 face";
  EXPECT_EQ(Pixel(95, 45), 2) << "outside it, the key -3 face";
}

TEST_F(ObjectTest, TheWorkArrayComesFromTheHeapAndGoesBack) {
  ObjectImage cube;
  for (int i = 0; i < 8; ++i) {
    cube.points.push_back({static_cast<std::int16_t>(i & 1 ? 40 : -40), static_cast<std::int16_t>(i & 2 ? 40 : -40),
                           static_cast<std::int16_t>(i & 4 ? 40 : -40)});
    cube.normals.push_back({static_cast<std::int16_t>(i & 1 ? 73 : -73), static_cast<std::int16_t>(i & 2 ? 73 : -73),
                            static_cast<std::int16_t>(i & 4 ? 73 : -73)});
  }
  // Six sides of two triangles each, every one wound with its normal (b - a) x (c - a) outward.
  cube.faces = {{1, 3, 2}, {2, 3, 4}, {5, 6, 7}, {6, 8, 7}, {1, 2, 5}, {2, 6, 5},
                {3, 7, 4}, {4, 7, 8}, {1, 5, 3}, {3, 5, 7}, {2, 4, 6}, {4, 8, 6}};
  Place(cube);
  std::uint32_t before = 0, after = 0;
  ASSERT_EQ(Run([&] {
              before = m.Rtl().MemAvail();
              for (int angle = 0; angle <= 358; angle += 7) {
                render3d::RenderObject(m, trig, *renderer, kObject, kTexture, 160, 100,
                                       static_cast<std::int16_t>(angle), static_cast<std::int16_t>(angle),
                                       static_cast<std::int16_t>(angle), 255, kPage);
              }
              after = m.Rtl().MemAvail();
            }),
            0);
  EXPECT_EQ(before, after);
  EXPECT_GT(Drawn(), 0);
}

TEST_F(ObjectTest, AHeapTooSmallForTheWorkArrayIsRunTimeError203) {
  Place(OneTriangle(1, 2, 3));
  machine::ProgramLayout layout;
  layout.heapBytes = 16;  // 3 points need 18 bytes
  EXPECT_EQ(Run([&] { render3d::RenderObject(m, trig, *renderer, kObject, kTexture, 160, 100, 0, 0, 0, 255, kPage); },
                layout),
            203);
  EXPECT_NE(m.DosServices().ConsoleText().find("Runtime error 203 at RenderObject."), std::string::npos);
}

TEST_F(ObjectTest, CheckObjectImageRefusesWhatTheRendererCannotDraw) {
  struct Case {
    const char* what;
    std::function<void(std::vector<std::uint8_t>&)> spoil;
    const char* reason;
  };
  auto setWord = [](std::vector<std::uint8_t>& b, std::size_t at, int v) {
    b[at] = static_cast<std::uint8_t>(v);
    b[at + 1] = static_cast<std::uint8_t>(v >> 8);
  };
  // The image has 3 points and 1 triangle: the triangle's corners are at 40, 42 and 44.
  const Case cases[] = {
      {"no points", [&](auto& b) { setWord(b, 0, 0); }, "0 points, not 1..2200"},
      // clang-format off
      {"too many points", [&](auto& b) { setWord(b, 0, 2201); b.resize(4 + 12 * 2201 + 6); },
       "2201 points, not 1..2200"},
      {"too many triangles", [&](auto& b) { setWord(b, 2, 2101); b.resize(4 + 36 + 6 * 2101, 1); },
       "2101 triangles, more than 2100"},
      // clang-format on
      {"short", [&](auto& b) { b.pop_back(); }, "45 bytes, and 3 points with 1 triangles need 46"},
      {"counts only", [&](auto& b) { b.resize(3); }, "shorter than its counts"},
      {"vertex 0", [&](auto& b) { setWord(b, 40, 0); }, "triangle 1 names vertex 0, not 1..3"},
      {"vertex past N", [&](auto& b) { setWord(b, 44, 4); }, "triangle 1 names vertex 4, not 1..3"},
  };
  for (const Case& c : cases) {
    std::vector<std::uint8_t> bytes = OneTriangle(1, 2, 3).Bytes();
    c.spoil(bytes);
    machine::Machine fresh(machine::MachineOptions::NoCard());
    std::copy(bytes.begin(), bytes.end(), fresh.Mem().Pointer(kObject));
    const int code = fresh.RunProgram({}, [&] {
      render3d::CheckObjectImage(fresh, kObject, static_cast<std::uint32_t>(bytes.size()), "data\\9.v4");
    });
    EXPECT_EQ(code, machine::Runtime::kDiskReadError) << c.what;
    const std::string expected = std::string("at CheckObjectImage(data\\9.v4): ") + c.reason + ".";
    EXPECT_NE(fresh.DosServices().ConsoleText().find(expected), std::string::npos)
        << c.what << ": " << fresh.DosServices().ConsoleText();
  }
}

TEST_F(ObjectTest, CheckObjectImageAcceptsAnImageAndItsLongerBuffer) {
  const std::uint32_t bytes = Place(OneTriangle(1, 2, 3));
  EXPECT_EQ(Run([&] {
              render3d::CheckObjectImage(m, kObject, bytes, "data\\9.v4");
              render3d::CheckObjectImage(m, kObject, 9000, "data\\20.v4");  // a block read into a larger buffer
            }),
            0);
}

}  // namespace
