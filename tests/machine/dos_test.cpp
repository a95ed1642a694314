// DOS: files under the emulated current directory, the memory-control-block chain with DOS's
// error results, the console and the environment.
#include <gtest/gtest.h>

#include <fstream>

#include "tests/machine/fixture.h"
#include "tests/scratch_folder.h"

namespace machine {
namespace {

using testing::MakeMachine;

class DosFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(folder_ / "Data");
    Write("Data/Kep.SCI", "0123456789");
    Write("zorbel2.s3m", "module");
    m_ = MakeMachine();
    m_->DosServices().SetCurrentDirectory(folder_);
  }
  void Write(const std::string& name, const std::string& text) { std::ofstream(folder_ / name) << text; }
  Dos& dos() { return m_->DosServices(); }

  test_support::ScratchFolder scratch_{"dos-files"};
  const std::filesystem::path& folder_ = scratch_.Path();
  std::unique_ptr<Machine> m_;
};

TEST_F(DosFiles, OpenErrors) {
  struct Row {
    const char* path;
    std::uint16_t error;
  };
  for (const Row& row : {Row{"data\\kep.sci", kDosOk}, Row{"DATA\\KEP.SCI", kDosOk}, Row{"data/Kep.sci", kDosOk},
                         Row{"C:\\data\\kep.sci", kDosOk}, Row{"missing.s3m", kDosFileNotFound},
                         Row{"nodir\\kep.sci", kDosPathNotFound}, Row{"..\\zorbel2.s3m", kDosPathNotFound},
                         Row{"data\\..\\ZORBEL2.S3M", kDosOk}, Row{"data", kDosAccessDenied}}) {
    const DosResult r = dos().OpenFile(row.path);
    EXPECT_EQ(r.error, row.error) << row.path;
    if (r.Ok()) {
      EXPECT_TRUE(dos().CloseFile(static_cast<std::uint16_t>(r.value)).Ok());
    }
  }
}

TEST_F(DosFiles, ReadSeekAndShortRead) {
  const DosResult open = dos().OpenFile("data\\kep.sci");
  ASSERT_TRUE(open.Ok());
  const auto handle = static_cast<std::uint16_t>(open.value);
  EXPECT_EQ(dos().SeekFile(handle, 4, 0).value, 4u);
  DosResult read = dos().ReadFile(handle, 0x20000, 100);
  ASSERT_TRUE(read.Ok());
  EXPECT_EQ(read.value, 6u);  // a short read is no error for DOS: AX says how much came
  EXPECT_EQ(m_->Mem().Read8(0x20000), '4');
  EXPECT_EQ(dos().SeekFile(handle, -3, 2).value, 7u);
  EXPECT_EQ(dos().ReadFile(handle, 0x20000, 2).value, 2u);
  EXPECT_EQ(m_->Mem().Read8(0x20001), '8');
  EXPECT_EQ(dos().SeekFile(handle, 0, 7).error, kDosInvalidFunction);
  EXPECT_TRUE(dos().CloseFile(handle).Ok());
  EXPECT_EQ(dos().CloseFile(handle).error, kDosInvalidHandle);
  EXPECT_EQ(dos().ReadFile(handle, 0, 1).error, kDosInvalidHandle);
}

TEST_F(DosFiles, AFileLargerThanDosCanAddressDoesNotOpen) {
  // Sparse files: the sizes cost no disk. One byte past 4 GiB - 1 is access denied, not a
  // file whose size wraps to a byte; 4 GiB - 1 itself is the largest DOS can seek to the end of.
  struct Row {
    std::uint64_t size;
    std::uint16_t error;
  };
  for (const Row& row :
       {Row{Dos::kLargestFileBytes + 1, kDosAccessDenied}, Row{(std::uint64_t{1} << 32) + 25'204, kDosAccessDenied},
        Row{Dos::kLargestFileBytes, kDosOk}}) {
    std::filesystem::resize_file(folder_ / "Data/Kep.SCI", row.size);
    const DosResult open = dos().OpenFile("data\\kep.sci");
    EXPECT_EQ(open.error, row.error) << row.size;
    if (!open.Ok()) continue;
    const auto handle = static_cast<std::uint16_t>(open.value);
    EXPECT_EQ(dos().SeekFile(handle, 0, 2).value, 0xFFFF'FFFFu);
    EXPECT_EQ(dos().SeekFile(handle, -10, 2).value, 0xFFFF'FFF5u);
    EXPECT_TRUE(dos().CloseFile(handle).Ok());
  }
}

TEST_F(DosFiles, ReadNeverWritesPastTheAddressSpace) {
  const auto handle = static_cast<std::uint16_t>(dos().OpenFile("data\\kep.sci").value);
  const DosResult read = dos().ReadFile(handle, kAddressSpaceBytes - 3, 10);
  EXPECT_EQ(read.value, 3u);
  EXPECT_EQ(m_->Mem().Read8(kAddressSpaceBytes - 1), '2');
  EXPECT_EQ(m_->Mem().Read8(0), 0);  // nothing wrapped round to the vector table
}

TEST_F(DosFiles, TwentyHandlesPerProgram) {
  int opened = 0;
  DosResult r;
  while ((r = dos().OpenFile("zorbel2.s3m")).Ok()) ++opened;
  EXPECT_EQ(opened, 15);  // handles 5 to 19; 0 to 4 are the standard devices
  EXPECT_EQ(r.error, kDosTooManyOpenFiles);
  dos().CloseAllFiles();
  EXPECT_TRUE(dos().OpenFile("zorbel2.s3m").Ok());
}

TEST(DosMemory, AllocateFreeResizeWithDosErrors) {
  auto m = MakeMachine();
  Dos& dos = m->DosServices();
  const std::uint16_t all = dos.LargestFreeBlock();
  EXPECT_EQ(all, Dos::kTopParagraph - Dos::kFirstFreeParagraph - 1);
  // Asking for FFFFh paragraphs is how a program learns the largest free block.
  DosResult r = dos.AllocateMemory(0xFFFF);
  EXPECT_EQ(r.error, kDosInsufficientMemory);
  EXPECT_EQ(r.value, all);

  const DosResult a = dos.AllocateMemory(0x100);
  const DosResult b = dos.AllocateMemory(0x200);
  ASSERT_TRUE(a.Ok() && b.Ok());
  EXPECT_EQ(a.value, Dos::kFirstFreeParagraph + 1u);
  EXPECT_EQ(b.value, a.value + 0x101u);  // each block is preceded by its control block
  EXPECT_EQ(dos.AllocateMemory(0xFFFF).value, all - 0x100u - 0x200u - 2u);

  // Growing `a` fails: `b` is in the way; DOS says how far it could grow.
  r = dos.ResizeMemory(static_cast<std::uint16_t>(a.value), 0x101);
  EXPECT_EQ(r.error, kDosInsufficientMemory);
  EXPECT_EQ(r.value, 0x100u);
  // Freed, `b`'s room (with its control block) is `a`'s to take.
  EXPECT_TRUE(dos.FreeMemory(static_cast<std::uint16_t>(b.value)).Ok());
  EXPECT_TRUE(dos.ResizeMemory(static_cast<std::uint16_t>(a.value), 0x301).Ok());
  EXPECT_TRUE(dos.ResizeMemory(static_cast<std::uint16_t>(a.value), 0x10).Ok());
  EXPECT_EQ(dos.LargestFreeBlock(), all - 0x10u - 1u);

  EXPECT_EQ(dos.FreeMemory(static_cast<std::uint16_t>(a.value + 1)).error, kDosInvalidBlock);
  EXPECT_EQ(dos.ResizeMemory(0x1234, 1).error, kDosInvalidBlock);
  EXPECT_TRUE(dos.FreeMemory(static_cast<std::uint16_t>(a.value)).Ok());
  EXPECT_EQ(dos.LargestFreeBlock(), all);
}

TEST(DosMemory, FirstFitReusesAFreedHole) {
  auto m = MakeMachine();
  Dos& dos = m->DosServices();
  const auto a = static_cast<std::uint16_t>(dos.AllocateMemory(0x100).value);
  dos.AllocateMemory(0x100);
  dos.FreeMemory(a);
  EXPECT_EQ(dos.AllocateMemory(0x80).value, a);
}

TEST(DosMemory, BrokenChainIsReported) {
  auto m = MakeMachine();
  const auto a = static_cast<std::uint16_t>(m->DosServices().AllocateMemory(0x100).value);
  m->Mem().Write8(std::uint32_t{a - 1u} * 16, 'X');  // the program wrote over the control block
  EXPECT_EQ(m->DosServices().AllocateMemory(1).error, kDosMcbDestroyed);
}

TEST(DosConsole, CarriageReturnLineFeedBecomesLineFeed) {
  auto m = MakeMachine();
  m->DosServices().SetConsole(nullptr);
  m->DosServices().WriteConsole("eat mem/calc\r\nnext\r");
  m->DosServices().WriteConsole("\nlone\rcr\r\n");
  EXPECT_EQ(m->DosServices().ConsoleText(), "eat mem/calc\nnext\nlonecr\n");
}

TEST(DosEnvironment, UltrasndDefaultsAndNoCardWhenEmpty) {
  auto withDefault = std::make_unique<Machine>();
  EXPECT_EQ(withDefault->DosServices().GetEnvironment("ULTRASND"), std::optional<std::string>("220,1,1,11,11"));
  EXPECT_NE(withDefault->Card(), nullptr);

  auto noCard = MakeMachine(std::string{});
  EXPECT_EQ(noCard->DosServices().GetEnvironment("ULTRASND"), std::nullopt);
  EXPECT_EQ(noCard->Card(), nullptr);

  MachineOptions options;
  options.ultrasnd = "240,5,5,7,7";
  options.extraEnvironment = {{"blaster", "A220"}};
  Machine other(options);
  EXPECT_EQ(other.DosServices().GetEnvironment("ultrasnd"), std::optional<std::string>("240,5,5,7,7"));
  EXPECT_EQ(other.DosServices().GetEnvironment("BLASTER"), std::optional<std::string>("A220"));
  EXPECT_NE(other.Card(), nullptr);
}

}  // namespace
}  // namespace machine
