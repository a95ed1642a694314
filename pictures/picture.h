// The picture format of every full-screen picture, logo sheet, text sheet and height field:
// a 10-byte header, a 768-byte palette and uncompressed pixels, one colour index a byte, row
// after row. LoadPicture reads one into a caller's buffer; SetPictureDac sends a palette.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "machine/machine.h"
#include "video/palette.h"

namespace pictures {

// Offsets inside a picture file; other readers (the timeline) rely on them too.
constexpr std::uint32_t kHeaderBytes = 10;
constexpr std::uint32_t kPaletteOffset = 10;
constexpr std::uint32_t kPixelOffset = 778;

// The header as the file holds it, little-endian. Only the width and height are used.
struct PictureFileHeader {
  std::array<std::uint8_t, 4> Signature{};
  std::uint16_t Width = 0;
  std::uint16_t Height = 0;
  std::uint8_t PaletteType = 0;
  std::uint8_t StorageType = 0;

  static PictureFileHeader Decode(std::span<const std::uint8_t, kHeaderBytes> bytes);
};

// The loader's state: header and palette of the last picture read, valid until the next
// LoadPicture (undefined, here zero, before the first).
struct PictureLoader {
  PictureFileHeader PictureHeader;
  video::Palette PicturePalette{};
};

// The picture's pixels, width x height, in full (up to 65,535 x 65,535).
std::uint32_t PixelProduct(const PictureFileHeader& header);

// How many pixel bytes the loader reads for a header: (width x height - 1), the product and
// the difference each taken as unsigned 16-bit. 320 x 200 gives 63,999 and 256 x 256 gives
// 65,535, so the bottom-right pixel is never read and its byte keeps what the buffer held.
std::uint16_t PixelCount(const PictureFileHeader& header);

// Why the loader refuses a header for a buffer of `destBytes`, or nullopt when it takes it:
// a width or height of 0, or a picture whose full product less its last pixel is larger than
// the buffer. For every header it takes, PixelCount is what it reads.
std::optional<std::string> PictureHeaderProblem(const PictureFileHeader& header, std::uint32_t destBytes);

// Reads `fileName` (a DOS path): header and palette into `loader`, then PixelCount bytes
// into `dest` in one read, then the palette to the DAC if `setPalette`. `destBytes` is the
// size of the buffer at `dest`: a header PictureHeaderProblem refuses ends the program with
// run-time error 100 and the reason before any pixel is read. A missing
// or short file ends it with the run-time error of the failed read.
void LoadPicture(machine::Machine& m, PictureLoader& loader, std::string_view fileName, machine::FarPointer dest,
                 std::uint32_t destBytes, bool setPalette);

// All 256 DAC entries from `palette`, entry 0 first, without waiting for the retrace.
void SetPictureDac(machine::Machine& m, const video::Palette& palette);

}  // namespace pictures
