// Every read the show makes of its files, and what each needs of its file: the table the
// folder's check before start-up goes by, and the whole-file reads, whose size is the file's.
#pragma once

#include <cstdint>
#include <string_view>

#include "demo/show_files.h"
#include "machine/machine.h"
#include "machine/page_geometry.h"
#include "pictures/font.h"
#include "pictures/picture.h"

namespace demo::files {

// What the reads of the show need of their files, beyond the sizes the other modules own.
inline constexpr std::uint32_t kPaletteBytes = 768;
// The light map is the whole of "data\ss.sss", in a buffer of 65,535 bytes; the bump light
// reads its rows and columns 0..128 at 256 bytes a row, so the file must hold 128 x 256 + 129.
inline constexpr std::uint32_t kLightMapBytes = 65'535;
inline constexpr std::uint32_t kLightMapFewest = 128 * 256 + 129;
// The second object's image: the first 8,164 bytes of "data\20.v4", into a 9,000-byte block.
inline constexpr std::uint32_t kSecondObjectImageBytes = 8'164;
inline constexpr std::uint32_t kSecondObjectBytes = 9'000;
// The largest count of one read: 16 bits.
inline constexpr std::uint32_t kLargestRead = 0xFFFF;

// How the show reads a file, and so what the file must hold.
enum class ReadKind : std::uint8_t {
  kModule,     // LoadModule: the player's own load decides
  kBlock,      // `bytes` bytes from byte `position` (LoadBlock, LoadFont, a picture's pixels alone)
  kPicture,    // LoadPicture into a buffer of `bytes`: the header says how many pixels follow
  kWholeFile,  // as many bytes as the file's size, from `fewest` to `bytes`, in one read
};

struct ShowRead {
  std::string_view file;
  ReadKind kind = ReadKind::kBlock;
  std::uint32_t position = 0;
  std::uint32_t bytes = 0;
  std::uint32_t fewest = 0;
  bool object = false;  // the bytes read are an object image, checked before it is drawn
};

// The three whole-file reads. The object texture goes into a 65,536-byte page whose last byte
// the page's allocation sets to 0, so the 65,535 bytes the count allows are all it needs; the
// first object's block is allocated at the file's size, and the object check says what an
// image of that size lacks.
inline constexpr ShowRead kLightMapRead{kLightMap, ReadKind::kWholeFile, 0, kLightMapBytes, kLightMapFewest};
inline constexpr ShowRead kFirstObjectRead{kFirstObject, ReadKind::kWholeFile, 0, kLargestRead, 0, true};
inline constexpr ShowRead kObjectTextureRead{kObjectTexture, ReadKind::kWholeFile, 0, kLargestRead, kLargestRead};

// Every read of the show, in the order of the timeline. The module and 23 data files, with
// "data\kep.sci" read twice: whole at start-up and its pixels alone before scene 3.
inline constexpr ShowRead kShowReads[] = {
    {kModule, ReadKind::kModule},
    {kStartPalette, ReadKind::kBlock, 0, kPaletteBytes},
    {kScalePalette, ReadKind::kBlock, 0, kPaletteBytes},
    {kBackdrop, ReadKind::kPicture, 0, machine::kPageBytes},
    {kFirstLogo, ReadKind::kPicture, 0, machine::kPageBytes},
    {kFirstOverlay, ReadKind::kPicture, 0, machine::kPageBytes},
    {kSecondLogo, ReadKind::kPicture, 0, machine::kPageBytes},
    {kTitle, ReadKind::kPicture, 0, machine::kPageBytes},
    {kThirdLogo, ReadKind::kPicture, 0, machine::kPageBytes},
    {kHeightField, ReadKind::kBlock, pictures::kPixelOffset, machine::kPageBytes},
    {kBumpPalette, ReadKind::kBlock, 0, kPaletteBytes},
    kLightMapRead,
    {kObjectPalette, ReadKind::kBlock, 0, kPaletteBytes},
    {kBackdrop, ReadKind::kBlock, pictures::kPixelOffset, machine::kPageBytes},
    // The environment map fills all but the texture page's last byte.
    {kEnvTexture, ReadKind::kBlock, 0, machine::kTexturePageBytes - 1},
    kFirstObjectRead,
    {kWarpColumns, ReadKind::kBlock, 0, machine::kPageBytes},
    {kWarpRows, ReadKind::kBlock, 0, machine::kPageBytes},
    {kWarpTexture, ReadKind::kPicture, 0, machine::kTexturePageBytes},
    {kFont, ReadKind::kBlock, 0, pictures::kFontBytes},
    {kTextPalette, ReadKind::kBlock, 0, kPaletteBytes},
    kObjectTextureRead,
    {kSecondObject, ReadKind::kBlock, 0, kSecondObjectImageBytes, 0, true},
    {kScrollPicture, ReadKind::kBlock, pictures::kPixelOffset, machine::kPageBytes},
    {kLastPalette, ReadKind::kBlock, 0, kPaletteBytes},
};

// The size of a file, or the run-time error of the failed open or seek.
std::uint32_t FileSizeOrDie(machine::Machine& m, std::string_view fileName);

// The size of a whole-file read's file, checked against what the read takes: one outside
// `fewest`..`bytes` is run-time error 100 naming the file, its size and the limit, before any
// buffer is made for it. Other failures are the run-time errors of the DOS calls.
std::uint16_t WholeFileSizeOrDie(machine::Machine& m, const ShowRead& read);

// Reads all of the file into `dest` in one read of as many bytes as its size, after the
// checks of WholeFileSizeOrDie; returns the size. `dest` holds at least `read.bytes`.
std::uint16_t ReadWholeFile(machine::Machine& m, const ShowRead& read, machine::FarPointer dest);

}  // namespace demo::files
