// The two objects: within the renderer's limits, accepted by the show's check, their
// normals unit vectors of length 128, their triangles wound so that the renderer draws the
// outside, and sized for the zoom their scene gives them.
#include <cmath>

#include "render3d/object.h"
#include "render3d/triangle.h"
#include "render3d/trig.h"
#include "tests/tools/show_files.h"

namespace tools_test {
namespace {

struct Vec {
  double x, y, z;
};

struct Object {
  unsigned points = 0, faces = 0;
  std::vector<Vec> position, normal;
  std::vector<std::array<unsigned, 3>> face;  // 1-based
};

Object Decode(const Bytes& f) {
  Object o;
  o.points = Word(f, 0);
  o.faces = Word(f, 2);
  if (f.size() < 4 + 12u * o.points + 6u * o.faces) return o;
  for (unsigned i = 0; i < o.points; ++i) {
    o.position.push_back(
        {double(SignedWord(f, 4 + 6 * i)), double(SignedWord(f, 6 + 6 * i)), double(SignedWord(f, 8 + 6 * i))});
    const std::size_t n = 4 + 6 * std::size_t{o.points} + 2 * i;
    o.normal.push_back(
        {double(SignedWord(f, n)), double(SignedWord(f, n + 2 * o.points)), double(SignedWord(f, n + 4 * o.points))});
  }
  const std::size_t t = 4 + 12 * std::size_t{o.points};
  for (unsigned k = 0; k < o.faces; ++k)
    o.face.push_back({Word(f, t + 2 * k), Word(f, t + 2 * (o.faces + k)), Word(f, t + 2 * (2 * o.faces + k))});
  return o;
}

struct ObjectCase {
  const char* file;
  std::uint32_t bytesRead;  // what the show reads; 0: the whole file
  int zoomLow, zoomHigh;    // the zoom its scene passes
};
constexpr ObjectCase kObjects[] = {{"data/9.v4", 0, 40, 67}, {"data/20.v4", 8164, 15, 19}};

TEST(Objects, FitTheRendererAndTheirScenes) {
  for (const ObjectCase& c : kObjects) {
    SCOPED_TRACE(c.file);
    const Bytes f = ShowFile(c.file);
    ASSERT_GE(f.size(), 4u);
    const Object o = Decode(f);
    EXPECT_GE(o.points, 1u);
    EXPECT_LE(o.points, 2200u);
    EXPECT_LE(o.faces, 2100u);
    const std::size_t image = 4 + 12 * std::size_t{o.points} + 6 * o.faces;
    if (c.bytesRead == 0) {
      EXPECT_EQ(f.size(), image);
    } else {
      EXPECT_EQ(image, c.bytesRead) << "the first 8,164 bytes hold the whole object";
    }
    ASSERT_EQ(o.face.size(), o.faces);
    double reach = 0;
    for (const Vec& p : o.position) reach = std::max(reach, std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z));
    EXPECT_GE(reach * c.zoomLow / 255, 45) << "pixels from the centre at the smallest zoom";
    EXPECT_LE(reach * c.zoomHigh / 255, 120) << "pixels from the centre at the largest zoom";
    for (const Vec& n : o.normal) {
      ASSERT_LE(std::max({std::abs(n.x), std::abs(n.y), std::abs(n.z)}), 128);
      ASSERT_NEAR(std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z), 128, 2);
    }
    for (const auto& t : o.face) {
      for (unsigned v : t) ASSERT_TRUE(v >= 1 && v <= o.points) << "vertex number " << v;
      const Vec a = o.position[t[0] - 1], b = o.position[t[1] - 1], d = o.position[t[2] - 1];
      const Vec e1{b.x - a.x, b.y - a.y, b.z - a.z}, e2{d.x - a.x, d.y - a.y, d.z - a.z};
      const Vec cross{e1.y * e2.z - e1.z * e2.y, e1.z * e2.x - e1.x * e2.z, e1.x * e2.y - e1.y * e2.x};
      const Vec& na = o.normal[t[0] - 1];
      const Vec& nb = o.normal[t[1] - 1];
      const Vec& nc = o.normal[t[2] - 1];
      const double facing =
          cross.x * (na.x + nb.x + nc.x) + cross.y * (na.y + nb.y + nc.y) + cross.z * (na.z + nb.z + nc.z);
      ASSERT_GT(facing, 0) << "triangle " << t[0] << "," << t[1] << "," << t[2] << " faces inwards";
    }
  }
}

class ObjectRender : public ShowMachine {};

// Through the show's check and renderer, at its scene's zoom, each object covers a good part
// of the screen at every angle of a turn.
TEST_F(ObjectRender, TheShowsRendererDrawsEachObjectLarge) {
  for (const ObjectCase& c : kObjects) {
    SCOPED_TRACE(c.file);
    const Bytes f = ShowFile(c.file);
    const std::uint32_t size = c.bytesRead ? c.bytesRead : static_cast<std::uint32_t>(f.size());
    ASSERT_GE(f.size(), size);
    std::vector<double> covered;
    const int code = RunAsShow([&] {
      render3d::Trig trig;
      render3d::InitTrig(m, trig);
      auto renderer = std::make_unique<render3d::Renderer>();
      render3d::InitRenderer(*renderer);
      const machine::FarPointer object = m.Rtl().GetMem(size, "object");
      Write(object, Bytes(f.begin(), f.begin() + size));
      render3d::CheckObjectImage(m, object, size, c.file);
      const machine::FarPointer texture = m.Rtl().GetMem(65536, "texture");
      Write(texture, Bytes(65536, 1));
      const machine::FarPointer page = m.Rtl().GetMem(64000, "page");
      const int zoom = (c.zoomLow + c.zoomHigh) / 2;
      for (int angle = 1; angle < 359; angle += 37) {
        Write(page, Bytes(64000, 0));
        render3d::RenderObject(m, trig, *renderer, object, texture, 160, 100, static_cast<std::int16_t>(angle),
                               static_cast<std::int16_t>(angle), static_cast<std::int16_t>(angle),
                               static_cast<std::int16_t>(zoom), page);
        const Bytes drawn = Read(page, 64000);
        covered.push_back(std::count(drawn.begin(), drawn.end(), 1) / 64000.0);
      }
    });
    ASSERT_EQ(code, 0) << Console();
    for (double share : covered) {
      EXPECT_GE(share, 0.05);
      EXPECT_LE(share, 0.6);
    }
  }
}

}  // namespace
}  // namespace tools_test
