// The program's run-time support, run inside Machine::RunProgram: heap with mark/release,
// numbered run-time errors with the devices put back first, checked reads, Random.
#include <gtest/gtest.h>

#include <fstream>

#include "tests/machine/fixture.h"
#include "tests/scratch_folder.h"

namespace machine {
namespace {

using testing::MakeMachine;

class RuntimeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_ = MakeMachine();
    m_->DosServices().SetConsole(nullptr);
  }
  // Runs `body` as a program with the show's layout and returns its exit code.
  int Run(const std::function<void()>& body) { return m_->RunProgram(ProgramLayout{}, body); }
  Runtime& rtl() { return m_->Rtl(); }
  std::unique_ptr<Machine> m_;
};

TEST_F(RuntimeTest, HeapIsFirstFitWithMarkAndRelease) {
  const int code = Run([&] {
    const std::uint32_t mark = rtl().Mark();
    const FarPointer a = rtl().GetMem(64000, "a");
    const FarPointer b = rtl().GetMem(100, "b");
    const FarPointer c = rtl().GetMem(64000, "c");
    EXPECT_EQ(b.ToLinear(), a.ToLinear() + 64000);
    EXPECT_EQ(c.ToLinear(), b.ToLinear() + 104);  // sizes are rounded up to 8 bytes
    rtl().FreeMem(a, 64000);
    // First fit: a small block goes into the hole `a` left, a large one too.
    EXPECT_EQ(rtl().GetMem(16, "d").ToLinear(), a.ToLinear());
    EXPECT_EQ(rtl().MaxAvail(), 389'824u - 64000 - 104 - 64000);
    rtl().Release(mark);
    EXPECT_EQ(rtl().MemAvail(), 389'824u);
    EXPECT_EQ(rtl().GetMem(8, "e").ToLinear(), a.ToLinear());
  });
  EXPECT_EQ(code, 0);
}

TEST_F(RuntimeTest, FreedNeighboursMergeAndTheTopReturnsToTheHeapPointer) {
  const int code = Run([&] {
    const FarPointer a = rtl().GetMem(1000, "a");
    const FarPointer b = rtl().GetMem(1000, "b");
    const FarPointer c = rtl().GetMem(1000, "c");
    rtl().GetMem(8, "keeps the top");
    rtl().FreeMem(a, 1000);
    rtl().FreeMem(c, 1000);
    rtl().FreeMem(b, 1000);
    // One hole of 3,000 bytes, so a block of that size fits where `a` was.
    EXPECT_EQ(rtl().GetMem(3000, "d").ToLinear(), a.ToLinear());
    const std::uint32_t top = rtl().Mark();
    const FarPointer e = rtl().GetMem(500, "e");
    rtl().FreeMem(e, 500);
    EXPECT_EQ(rtl().Mark(), top) << "freeing the top block lowers the heap pointer";
    rtl().FreeMem(FarPointer{0, 0x9000}, 16);
    ADD_FAILURE() << "a block outside the heap is an invalid pointer";
  });
  EXPECT_EQ(code, Runtime::kInvalidPointer);
}

TEST_F(RuntimeTest, HeapOverflowIsRuntimeError203) {
  const int code = Run([&] {
    for (int i = 0; i < 7; ++i) rtl().GetMem(64000, "InitPages (demo/startup)");
    ADD_FAILURE() << "a seventh page does not fit in 389,824 bytes";
  });
  EXPECT_EQ(code, 203);
  EXPECT_EQ(m_->DosServices().ConsoleText(), "Runtime error 203 at InitPages (demo/startup).\n");
}

TEST_F(RuntimeTest, FileErrorsEndTheProgramWithTheirNumbers) {
  const test_support::ScratchFolder scratch("runtime-files");
  const std::filesystem::path& folder = scratch.Path();
  std::ofstream(folder / "short.pal") << std::string(700, 'x');
  m_->DosServices().SetCurrentDirectory(folder);
  struct Row {
    const char* path;
    std::uint32_t count;
    std::uint32_t position;
    int code;
  };
  for (const Row& row : {Row{"short.pal", 700, 0, 0}, Row{"SHORT.PAL", 768, 0, 100}, Row{"short.pal", 10, 695, 100},
                         Row{"missing.pal", 768, 0, 2}, Row{"nodir\\x.pal", 768, 0, 3}}) {
    const int code = Run([&] { rtl().ReadFileOrDie(row.path, 0x30000, row.count, row.position, "LoadBlock"); });
    EXPECT_EQ(code, row.code) << row.path << " " << row.count;
    EXPECT_EQ(m_->DosServices().OpenFileCount(), 0u);
  }
  EXPECT_NE(m_->DosServices().ConsoleText().find("Runtime error 100 at LoadBlock.\nRuntime error 100 at LoadBlock.\n"
                                                 "Runtime error 2 at LoadBlock.\nRuntime error 3 at LoadBlock.\n"),
            std::string::npos)
      << m_->DosServices().ConsoleText();
  std::array<std::uint8_t, 768> palette{};
  EXPECT_EQ(Run([&] { rtl().ReadFileOrDie("short.pal", palette, 0, "LoadBlock"); }), 100);
  EXPECT_EQ(palette[699], 'x');
}

TEST_F(RuntimeTest, RuntimeErrorPutsTheDevicesBackBeforeItReports) {
  const FarPointer boot8 = m_->Processor().GetVector(8);
  std::string consoleAtExit;
  const int code = Run([&] {
    m_->BiosServices().VideoService(0x0013);
    testing::SetTimerDivisor(*m_, 1193);
    m_->Processor().SetVector(8, m_->Processor().RegisterHandler("show timer", [] {}));
    m_->Processor().SetVector(9, m_->Processor().RegisterHandler("show keyboard", [] {}));
    rtl().RunError(100, "LoadPicture (pictures/picture)");
  });
  EXPECT_EQ(code, 100);
  EXPECT_FALSE(m_->Video().InGraphicsMode());
  EXPECT_EQ(m_->Pit().Divisor(), 65536u);
  EXPECT_EQ(m_->Processor().GetVector(8), boot8);
  EXPECT_EQ(m_->Processor().GetVector(9), m_->BiosServices().KeyboardHandler());
  EXPECT_EQ(m_->DosServices().ConsoleText(), "Runtime error 100 at LoadPicture (pictures/picture).\n");
}

TEST_F(RuntimeTest, ErrorInsideAnInterruptHandlerStillEndsCleanly) {
  const int code = Run([&] {
    m_->Processor().SetVector(8, m_->Processor().RegisterHandler("failing tick", [&] { rtl().RunError(204, "tick"); }));
    m_->ChargeNanoseconds(100 * kMillisecond);
  });
  EXPECT_EQ(code, 204);
  EXPECT_EQ(m_->Processor().InterruptDepth(), 0u);
  EXPECT_TRUE(m_->Processor().InterruptsEnabled());
}

TEST_F(RuntimeTest, ExitCodeAndDosCleanUp) {
  std::uint16_t block = 0;
  const int code = Run([&] {
    block = static_cast<std::uint16_t>(m_->DosServices().AllocateMemory(0x100).value);
    m_->DosServices().Exit(7);
  });
  EXPECT_EQ(code, 7);
  EXPECT_NE(block, 0);
  EXPECT_EQ(m_->DosServices().LargestFreeBlock(), Dos::kTopParagraph - Dos::kFirstFreeParagraph - 1);
}

TEST_F(RuntimeTest, RandomIsTheLinearCongruentialGenerator) {
  rtl().Randomize(0);
  // RandSeed: 0 -> 1 -> 134775814 -> ...; Random(n) = high half of RandSeed x n.
  EXPECT_EQ(rtl().Random(255), 0);
  EXPECT_EQ(rtl().RandSeed(), 1u);
  EXPECT_EQ(rtl().Random(255), static_cast<std::uint16_t>((134'775'814ull * 255) >> 32));
  rtl().Randomize(12345);
  for (int i = 0; i < 10'000; ++i) EXPECT_LT(rtl().Random(255), 255);
}

// The fixed memory map: what the player finds free below its ceiling at paragraph 9000h.
TEST(ProgramLayoutTest, RoomLeftBelowTheStorageCeiling) {
  struct Row {
    const char* program;
    std::uint32_t heapBytes;
    std::uint32_t freeBytesBelow9000;
  };
  for (const Row& row : {Row{"show", 389'824, 92'784}, Row{"gf1play", 65'536, 417'072}}) {
    auto m = MakeMachine();
    std::uint32_t freeBelow = 0, heapStart = 0;
    ProgramLayout layout;
    layout.heapBytes = row.heapBytes;
    m->RunProgram(layout, [&] {
      freeBelow = m->DosServices().FreeParagraphsBelow(0x9000) * 16;
      heapStart = m->Rtl().Mark();
    });
    EXPECT_EQ(freeBelow, row.freeBytesBelow9000) << row.program;
    // PSP at 0801h, 48 KB image, 25,000-byte stack (1,563 paragraphs), then the heap.
    EXPECT_EQ(heapStart, (0x0801u + 16 + 3072 + 1563) * 16) << row.program;
  }
}

}  // namespace
}  // namespace machine
