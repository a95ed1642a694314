// The real modules of the installed module packages, as the build listed them
// (scripts/installed-modules at configure time), for the tests and benchmarks that load
// them. They are never committed; a test that finds none skips.
#pragma once

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace real_modules {

// The listed files whose extension is one of `extensions` (".s3m"), sorted.
inline std::vector<std::filesystem::path> Installed(std::initializer_list<std::string_view> extensions) {
  std::vector<std::filesystem::path> files;
  std::ifstream list(ZORBELINE_MODULE_LIST);
  for (std::string line; std::getline(list, line);) {
    const std::filesystem::path path = line;
    for (std::string_view extension : extensions) {
      if (path.extension() == extension) files.push_back(path);
    }
  }
  return files;
}

// The listed module with this file name ("stage1.s3m"), or an empty path.
inline std::filesystem::path Named(std::string_view fileName) {
  for (const std::filesystem::path& path : Installed({std::filesystem::path(fileName).extension().string()})) {
    if (path.filename() == fileName) return path;
  }
  return {};
}

// What a skip says when no module is installed.
inline constexpr const char* kHowToInstall = "install them with: scripts/install-deps modules";

}  // namespace real_modules
