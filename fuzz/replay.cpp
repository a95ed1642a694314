// Replays inputs through a fuzz target's entry point once each, without libFuzzer, so the
// committed seeds and findings run in every test build and a regression fails the tests.
//   replay_<target> [FILE | FOLDER | @LIST]...
// A folder gives its files, @LIST the paths listed in LIST one a line. A missing file or
// folder is an error; no inputs at all exits 77 (skipped).
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

namespace fs = std::filesystem;

bool AddInputs(const std::string& argument, std::vector<fs::path>& inputs) {
  if (!argument.empty() && argument[0] == '@') {
    std::ifstream list(argument.substr(1));
    if (!list) return false;
    for (std::string line; std::getline(list, line);) {
      if (!line.empty()) inputs.emplace_back(line);
    }
    return true;
  }
  std::error_code error;
  if (fs::is_directory(argument, error)) {
    std::vector<fs::path> files;
    for (const fs::directory_entry& entry : fs::directory_iterator(argument, error)) {
      if (entry.is_regular_file()) files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    inputs.insert(inputs.end(), files.begin(), files.end());
    return !error;
  }
  if (!fs::is_regular_file(argument, error)) return false;
  inputs.emplace_back(argument);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<fs::path> inputs;
  for (int i = 1; i < argc; ++i) {
    if (!AddInputs(argv[i], inputs)) {
      std::fprintf(stderr, "%s: cannot read %s\n", argv[0], argv[i]);
      return 1;
    }
  }
  if (inputs.empty()) {
    std::printf("no inputs to replay\n");
    return 77;
  }
  for (const fs::path& input : inputs) {
    std::ifstream in(input, std::ios::binary);
    if (!in) {
      std::fprintf(stderr, "%s: cannot read %s\n", argv[0], input.c_str());
      return 1;
    }
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::printf("%s (%zu bytes)\n", input.c_str(), bytes.size());
    std::fflush(stdout);
    LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
  }
  std::printf("replayed %zu inputs\n", inputs.size());
  return 0;
}
