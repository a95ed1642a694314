// The show folder's check before the machine starts: the built folder passes; each kind of
// read's rule finds its damage, in one line naming the file; names are found as DOS finds
// them; a folder without data\ is one line.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "host/show_check.h"
#include "tests/scratch_folder.h"

namespace host {
namespace {

const std::filesystem::path kBuiltShow = ZORBELINE_SHOW_DIR;

bool BuiltShowPresent() { return std::filesystem::exists(kBuiltShow / "data" / "pal1.pal"); }

// A copy of the built show folder, its files linked, for one test to damage.
class ShowCopy {
 public:
  ShowCopy() {
    std::filesystem::create_directories(path_ / "data");
    std::filesystem::create_symlink(kBuiltShow / "zorbel2.s3m", path_ / "zorbel2.s3m");
    for (const auto& entry : std::filesystem::directory_iterator(kBuiltShow / "data")) {
      std::filesystem::create_symlink(entry.path(), path_ / "data" / entry.path().filename());
    }
  }
  const std::filesystem::path& Path() const { return path_; }
  std::filesystem::path Data(const std::string& name) const { return path_ / "data" / name; }

  // Replaces a file by `bytes` and returns its host path.
  std::filesystem::path Replace(const std::string& name, std::vector<std::uint8_t> bytes) {
    std::filesystem::remove(Data(name));
    std::ofstream(Data(name), std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return Data(name);
  }
  std::vector<std::uint8_t> Built(const std::string& name) const {
    std::ifstream in(kBuiltShow / "data" / name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }

 private:
  test_support::ScratchFolder folder_{"zorbeline-check"};
  const std::filesystem::path& path_ = folder_.Path();
};

TEST(ShowCheck, TheBuiltFolderPasses) {
  if (!BuiltShowPresent()) GTEST_SKIP() << "the generated show folder is not built";
  EXPECT_EQ(CheckShowFolder(kBuiltShow), std::vector<std::string>{});
}

TEST(ShowCheck, EachReadsRuleFindsItsDamageInOneLine) {
  if (!BuiltShowPresent()) GTEST_SKIP() << "the generated show folder is not built";
  struct Case {
    const char* what;
    const char* file;
    std::function<std::vector<std::uint8_t>(std::vector<std::uint8_t>)> damage;
    const char* reason;
  };
  auto cut = [](std::size_t size) {
    return [size](std::vector<std::uint8_t> b) {
      b.resize(size);
      return b;
    };
  };
  auto setWord = [](std::size_t at, std::uint16_t value) {
    return [at, value](std::vector<std::uint8_t> b) {
      b[at] = static_cast<std::uint8_t>(value);
      b[at + 1] = static_cast<std::uint8_t>(value >> 8);
      return b;
    };
  };
  const Case cases[] = {
      {"a block one byte short", "pal1.pal", cut(767), "767 bytes, where the show reads 768 from byte 0"},
      {"pixels alone, short", "code.sci", cut(64'000), "64000 bytes, where the show reads 64000 from byte 778"},
      {"a picture whose header is past its buffer", "3.sci", setWord(6, 201),
       "a 320 x 201 picture (64319 pixel bytes) does not fit a 64000-byte buffer"},
      {"a picture short of its pixels", "hatter5.sci", cut(60'000),
       "60000 bytes, where a 256 x 256 picture takes 66313"},
      {"a picture without its palette", "1.sci", cut(500), "500 bytes, where a picture's header and palette take 778"},
      {"a light map short of its rows", "ss.sss", cut(32'896), "32896 bytes, where at least 32897 are needed"},
      {"an object naming a vertex it lacks", "20.v4", setWord(4 + 12 * 340, 999),
       "triangle 1 names vertex 999, not 1..340"},
      {"an object with more points than its size", "9.v4", setWord(0, 2000),
       "25204 bytes, and 2000 points with 2100 triangles need 36604"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ShowCopy show;
    const auto path = show.Replace(c.file, c.damage(show.Built(c.file)));
    EXPECT_EQ(CheckShowFolder(show.Path()), std::vector<std::string>{path.string() + ": " + c.reason});
  }
}

TEST(ShowCheck, NamesAreFoundAsDosFindsThemAndMissingOnesNamedAsTheShowSpellsThem) {
  if (!BuiltShowPresent()) GTEST_SKIP() << "the generated show folder is not built";
  ShowCopy show;
  std::filesystem::rename(show.Data("pal1.pal"), show.Data("PAL1.PAL"));
  std::filesystem::remove(show.Data("k.256"));
  EXPECT_EQ(CheckShowFolder(show.Path()), std::vector<std::string>{show.Data("k.256").string() + ": no such file"});
}

TEST(ShowCheck, AFolderWithoutDataIsOneLineAndSpecialFilesAreNotOpened) {
  if (!BuiltShowPresent()) GTEST_SKIP() << "the generated show folder is not built";
  ShowCopy show;
  // A pipe would block a reader that opened it; the check only looks at what it is.
  std::filesystem::remove(show.Data("bump.pal"));
  ASSERT_EQ(::mkfifo(show.Data("bump.pal").c_str(), 0600), 0);
  EXPECT_EQ(CheckShowFolder(show.Path()),
            std::vector<std::string>{show.Data("bump.pal").string() + ": not a regular file"});
  std::filesystem::remove_all(show.Path() / "data");
  EXPECT_EQ(CheckShowFolder(show.Path()),
            std::vector<std::string>{(show.Path() / "data").string() + ": no such folder"});
}

}  // namespace
}  // namespace host
