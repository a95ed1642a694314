// Every block read the show makes of its data files, as the show makes it (file, first
// byte, count), succeeds on the generated files and reads what they hold. A short file
// would end the show with run-time error 100 at the scene change that reads it.
#include "video/palette.h"
#include "tests/tools/show_files.h"

namespace tools_test {
namespace {

struct BlockRead {
  const char* file;
  std::int32_t position;
  std::int32_t count;  // 0: the whole file, as its size gives it
};
constexpr BlockRead kReads[] = {
    {"data1.pal", 0, 768},       {"paletta.pal", 0, 768},    {"turbina.sci", 778, 64000},
    {"bump.pal", 0, 768},        {"ss.sss", 0, 0},           {"vect4.pal", 0, 768},
    {"kep.sci", 778, 64000},     {"env1.256", 0, 65535},     {"9.v4", 0, 0},
    {"szar1.pin", 0, 64000},     {"fasz3.---", 0, 64000},    {"pal2.pal", 0, 768},
    {"k.256", 0, 0},             {"20.v4", 0, 8164},         {"code.sci", 778, 64000},
    {"pal1.pal", 0, 768},
};

class ShowReads : public ShowMachine {};

TEST_F(ShowReads, EveryBlockReadOfTheShowSucceeds) {
  for (const BlockRead& r : kReads) {
    SCOPED_TRACE(r.file);
    const Bytes file = ShowFile(std::string("data/") + r.file);
    const std::int32_t count = r.count ? r.count : static_cast<std::int32_t>(file.size());
    ASSERT_LT(count, 65536) << "the show's byte counts are 16-bit";
    Bytes read;
    const int code = RunAsShow([&] {
      const machine::FarPointer buffer = m.Rtl().GetMem(65536, "block");
      video::LoadBlock(m, std::string("data\\") + r.file, buffer, count, r.position);
      read = Read(buffer, static_cast<std::uint32_t>(count));
    });
    ASSERT_EQ(code, 0) << Console();
    ASSERT_GE(file.size(), static_cast<std::size_t>(r.position + count));
    EXPECT_TRUE(std::equal(read.begin(), read.end(), file.begin() + r.position));
  }
}

}  // namespace
}  // namespace tools_test
