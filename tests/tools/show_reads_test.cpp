// Every block read the show makes of its data files, as the show makes it (file, first
// byte, count), succeeds on the generated files and reads what they hold. A short file
// would end the show with run-time error 100 at the scene change that reads it.
#include <set>

#include "tests/tools/show_files.h"
#include "video/palette.h"

namespace tools_test {
namespace {

namespace files = demo::files;

struct BlockRead {
  std::string_view file;
  std::int32_t position;
  std::int32_t count;  // 0: the whole file, as its size gives it
};
constexpr BlockRead kReads[] = {
    {files::kStartPalette, 0, 768},  {files::kScalePalette, 0, 768},  {files::kHeightField, 778, 64000},
    {files::kBumpPalette, 0, 768},   {files::kLightMap, 0, 0},        {files::kObjectPalette, 0, 768},
    {files::kBackdrop, 778, 64000},  {files::kEnvTexture, 0, 65535},  {files::kFirstObject, 0, 0},
    {files::kWarpColumns, 0, 64000}, {files::kWarpRows, 0, 64000},    {files::kTextPalette, 0, 768},
    {files::kObjectTexture, 0, 0},   {files::kSecondObject, 0, 8164}, {files::kScrollPicture, 778, 64000},
    {files::kLastPalette, 0, 768},
};

class ShowReads : public ShowMachine {};

// The generator writes the show's list of its files, no file more and none less.
TEST_F(ShowReads, TheShowFolderHoldsTheShowsListOfFiles) {
  std::set<std::string> expected, found;
  for (std::string_view name : files::kAll) expected.insert(files::HostPath(name));
  for (const auto& entry : std::filesystem::recursive_directory_iterator(ShowFolder())) {
    if (entry.is_regular_file()) found.insert(entry.path().lexically_relative(ShowFolder()).generic_string());
  }
  EXPECT_EQ(found, expected);
}

TEST_F(ShowReads, EveryBlockReadOfTheShowSucceeds) {
  for (const BlockRead& r : kReads) {
    SCOPED_TRACE(r.file);
    const Bytes file = ShowFile(r.file);
    const std::int32_t count = r.count ? r.count : static_cast<std::int32_t>(file.size());
    ASSERT_LT(count, 65536) << "the show's byte counts are 16-bit";
    Bytes read;
    const int code = RunAsShow([&] {
      const machine::FarPointer buffer = m.Rtl().GetMem(65536, "block");
      video::LoadBlock(m, r.file, buffer, count, r.position);
      read = Read(buffer, static_cast<std::uint32_t>(count));
    });
    ASSERT_EQ(code, 0) << Console();
    ASSERT_GE(file.size(), static_cast<std::size_t>(r.position + count));
    EXPECT_TRUE(std::equal(read.begin(), read.end(), file.begin() + r.position));
  }
}

}  // namespace
}  // namespace tools_test
