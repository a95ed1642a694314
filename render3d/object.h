// The object pipeline: an object image exactly as its file was read (point and triangle
// counts, positions, per-vertex normals, triangles as 1-based vertex numbers) is rotated,
// projected in parallel, environment-mapped through its normals, sorted back to front by
// summed depth, culled by winding and filled with a 256 x 256 texture.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "machine/machine.h"
#include "render3d/renderer.h"
#include "render3d/trig.h"

namespace render3d {

// Bytes of an image with n points and f triangles: 4 + 12n + 6f.
constexpr std::uint32_t ObjectImageBytes(std::uint32_t points, std::uint32_t faces) {
  return 4 + 12 * points + 6 * faces;
}

// What is wrong with an object image of `image.size()` bytes, or nullopt when the renderer
// can take it: a point count of 0 or above 2,200, more than 2,100 triangles, an image shorter
// than 4 + 12N + 6F bytes, or a vertex number outside 1..N.
std::optional<std::string> ObjectImageProblem(std::span<const std::uint8_t> image);

// The check the show runs on every object image after reading it (`imageBytes` of them from
// `fileName`): an ObjectImageProblem ends the program with run-time error 100 that says
// which, before the renderer ever sees the image.
void CheckObjectImage(machine::Machine& m, machine::FarPointer object, std::uint32_t imageBytes,
                      std::string_view fileName);

// Draws a checked object image into the 320 x 200 page `dest`: rotation by angleA (x axis),
// angleB (z axis), angleC (y axis), each 0..360; a rotated coordinate lands c x zoom / 255
// pixels from (centreX, centreY) in the negated direction. The projected vertices live in a
// work array taken from the heap for the call (run-time error 203 when it does not fit).
void RenderObject(machine::Machine& m, const Trig& trig, Renderer& renderer, machine::FarPointer object,
                  machine::FarPointer texture, std::int16_t centreX, std::int16_t centreY, std::int16_t angleA,
                  std::int16_t angleB, std::int16_t angleC, std::int16_t zoom, machine::FarPointer dest);

// The pipeline's steps, for RenderObject and for tests.

// Vertex i = 1..N of the image: rotated (x'', y'', z''), then sx = centreX + (x'' x zoom) /
// (-255), sy = centreY + (y'' x zoom) / (-255), depth = z'', stored as three 16-bit words
// at work + 6 (i - 1).
void TransformVertices(machine::Machine& m, const Trig& trig, machine::FarPointer object, machine::FarPointer work,
                       std::int16_t centreX, std::int16_t centreY, std::int16_t angleA, std::int16_t angleB,
                       std::int16_t angleC, std::int16_t zoom);

// TextureU/V[i] := 128 + the normal of vertex i rotated and projected at scale 255, for
// i = 1..PointCount; the normals are in the renderer's arrays.
void MapNormals(machine::Machine& m, const Trig& trig, Renderer& renderer, std::int16_t angleA, std::int16_t angleB,
                std::int16_t angleC);

// Sorts FaceKey[1..FaceCount] ascending, moving FaceOrder along: quicksort with Hoare
// partitioning and the middle key as pivot, so the order of equal keys is fixed by the input.
void SortFaces(machine::Machine& m, Renderer& renderer);

}  // namespace render3d
