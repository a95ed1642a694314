// The renderer module's state, one instance reused by every call: the row-offset and edge
// tables of the triangle filler, and the per-vertex and per-face arrays of the object
// pipeline. Arrays indexed by vertex or face number are 1-based, as the object images are.
#pragma once

#include <array>
#include <cstdint>

#include "machine/page_geometry.h"

namespace render3d {

constexpr int kScreenRows = machine::kPageHeight;
constexpr std::int32_t kClipLeft = 0;
constexpr std::int32_t kClipRight = 319;
constexpr std::int32_t kClipTop = 0;
constexpr std::int32_t kClipBottom = 199;
constexpr int kMaxPoints = 2200;
constexpr int kMaxFaces = 2100;

struct Renderer {
  // The triangle filler. RowOffset[y] = y x 320 once InitRenderer has run. The edge tables
  // hold whole pixels and whole texel coordinates per screen row; each triangle resets the
  // X entries only, so U and V keep what earlier triangles left where no edge passed.
  std::array<std::int32_t, kScreenRows> RowOffset{};
  std::array<std::int32_t, kScreenRows> LeftX{};
  std::array<std::int32_t, kScreenRows> LeftU{};
  std::array<std::int32_t, kScreenRows> LeftV{};
  std::array<std::int32_t, kScreenRows> RightX{};
  std::array<std::int32_t, kScreenRows> RightU{};
  std::array<std::int32_t, kScreenRows> RightV{};
  std::int32_t FirstRow = 0;
  std::int32_t LastRow = 0;

  // The object pipeline, filled from the image at each call (entries 1..N and 1..F).
  std::array<std::int16_t, kMaxPoints + 1> NormalX{};
  std::array<std::int16_t, kMaxPoints + 1> NormalY{};
  std::array<std::int16_t, kMaxPoints + 1> NormalZ{};
  std::array<std::int16_t, kMaxPoints + 1> TextureU{};
  std::array<std::int16_t, kMaxPoints + 1> TextureV{};
  std::array<std::int16_t, kMaxFaces + 1> FaceKey{};
  std::array<std::int16_t, kMaxFaces + 1> FaceOrder{};
  std::uint16_t PointCount = 0;
  std::uint16_t FaceCount = 0;
  // The three vertex numbers of each face, copied from the image per call.
  std::array<std::uint16_t, kMaxFaces + 1> FaceFirst{};
  std::array<std::uint16_t, kMaxFaces + 1> FaceSecond{};
  std::array<std::uint16_t, kMaxFaces + 1> FaceThird{};
};

}  // namespace render3d
