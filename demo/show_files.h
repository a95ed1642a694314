// The files the show reads, by the DOS names it opens them with (the module in the current
// directory, everything else under "data\"), in the order of their first read. This is the
// one list of the show's files: the asset generator writes these names, the build lists them
// as its outputs, and the tests iterate them. What each read needs of its file is in
// demo/show_reads.h.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace demo::files {

inline constexpr std::string_view kModule = "zorbel2.s3m";
inline constexpr std::string_view kStartPalette = "data\\data1.pal";
inline constexpr std::string_view kScalePalette = "data\\paletta.pal";
inline constexpr std::string_view kBackdrop = "data\\kep.sci";  // read twice
inline constexpr std::string_view kFirstLogo = "data\\3.sci";
inline constexpr std::string_view kFirstOverlay = "data\\1.sci";
inline constexpr std::string_view kSecondLogo = "data\\2.sci";
inline constexpr std::string_view kTitle = "data\\zorbelin.sci";
inline constexpr std::string_view kThirdLogo = "data\\toocool.sci";
inline constexpr std::string_view kHeightField = "data\\turbina.sci";
inline constexpr std::string_view kBumpPalette = "data\\bump.pal";
inline constexpr std::string_view kLightMap = "data\\ss.sss";
inline constexpr std::string_view kObjectPalette = "data\\vect4.pal";
inline constexpr std::string_view kEnvTexture = "data\\env1.256";
inline constexpr std::string_view kFirstObject = "data\\9.v4";
inline constexpr std::string_view kWarpColumns = "data\\szar1.pin";
inline constexpr std::string_view kWarpRows = "data\\fasz3.---";
inline constexpr std::string_view kWarpTexture = "data\\hatter5.sci";
inline constexpr std::string_view kFont = "data\\chars2.dat";
inline constexpr std::string_view kTextPalette = "data\\pal2.pal";
inline constexpr std::string_view kObjectTexture = "data\\k.256";
inline constexpr std::string_view kSecondObject = "data\\20.v4";
inline constexpr std::string_view kScrollPicture = "data\\code.sci";
inline constexpr std::string_view kLastPalette = "data\\pal1.pal";

// Every file above, the module first, then the 23 data files in the order of their first read.
inline constexpr std::array kAll = {
    kModule,    kStartPalette, kScalePalette, kBackdrop,    kFirstLogo,     kFirstOverlay, kSecondLogo,    kTitle,
    kThirdLogo, kHeightField,  kBumpPalette,  kLightMap,    kObjectPalette, kEnvTexture,   kFirstObject,   kWarpColumns,
    kWarpRows,  kWarpTexture,  kFont,         kTextPalette, kObjectTexture, kSecondObject, kScrollPicture, kLastPalette,
};

// A file's name as a path relative to the show folder on the host ("data/kep.sci").
inline std::string HostPath(std::string_view dosName) {
  std::string path(dosName);
  for (char& c : path) {
    if (c == '\\') c = '/';
  }
  return path;
}

}  // namespace demo::files
