// The timer and keyboard hooks: installing, chaining and restoring vector 8, and the keyboard
// handler that records held keys from IRQ 1 and keeps them from the BIOS.
#include <gtest/gtest.h>

#include "video/video.h"

namespace video {
namespace {

using machine::FarPointer;
using machine::Machine;

class Hooks : public ::testing::Test {
 protected:
  void SetUp() override {
    machine::MachineOptions options;
    options.ultrasnd = "";
    m_ = std::make_unique<Machine>(options);
    services_ = std::make_unique<Services>(*m_);
  }
  // A frame-timer handler that counts its calls and chains on, as the show's handlers do.
  FarPointer CountingTimerHandler(int& calls) {
    return m_->Processor().RegisterHandler("counting tick", [this, &calls] {
      ++calls;
      services_->ChainTimer();
    });
  }
  std::uint32_t BiosTicks() { return m_->BiosServices().TickCount(); }
  void RunFor(machine::Nanoseconds t) { m_->Time().AdvanceTo(m_->Now() + t); }

  std::unique_ptr<Machine> m_;
  std::unique_ptr<Services> services_;
};

TEST_F(Hooks, InitialisationLeavesTheTimerUnhooked) { EXPECT_FALSE(services_->TimerHooked); }

TEST_F(Hooks, InstalledTimerHandlerChainsToTheBiosAndIsRestored) {
  const FarPointer bios = m_->Processor().GetVector(8);
  int calls = 0;
  services_->InstallTimer(CountingTimerHandler(calls));
  EXPECT_TRUE(services_->TimerHooked);
  EXPECT_EQ(services_->SavedTimerVector, bios);
  RunFor(1 * machine::kSecond);
  EXPECT_EQ(calls, 18);
  EXPECT_EQ(BiosTicks(), 18u) << "the BIOS handler ran under ours and sent the EOI";
  services_->RestoreTimer();
  EXPECT_FALSE(services_->TimerHooked);
  EXPECT_EQ(m_->Processor().GetVector(8), bios);
  RunFor(1 * machine::kSecond);
  EXPECT_EQ(calls, 18);
  EXPECT_EQ(BiosTicks(), 36u);
}

TEST_F(Hooks, InstalledOverAnotherHandlerChainsToThatOne) {
  // Another handler took vector 8 first (as the player does), chaining to the BIOS itself.
  const FarPointer bios = m_->Processor().GetVector(8);
  int playerCalls = 0;
  const FarPointer player = m_->Processor().RegisterHandler("player tick", [&] {
    ++playerCalls;
    m_->Processor().CallAsInterrupt(bios);
  });
  m_->Processor().SetVector(8, player);
  int demoCalls = 0;
  services_->InstallTimer(CountingTimerHandler(demoCalls));
  EXPECT_EQ(services_->SavedTimerVector, player);
  RunFor(1 * machine::kSecond);
  EXPECT_EQ(demoCalls, 18);
  EXPECT_EQ(playerCalls, 18);
  EXPECT_EQ(BiosTicks(), 18u);
  services_->RestoreTimer();
  EXPECT_EQ(m_->Processor().GetVector(8), player);
}

TEST_F(Hooks, RestoreThenInstallAnotherLeavesOneDemoHandler) {
  int spin = 0, scene = 0;
  services_->InstallTimer(CountingTimerHandler(spin));
  RunFor(1 * machine::kSecond);
  services_->RestoreTimer();
  services_->InstallTimer(CountingTimerHandler(scene));
  EXPECT_TRUE(services_->TimerHooked);
  RunFor(1 * machine::kSecond);
  EXPECT_EQ(spin, 18);
  EXPECT_EQ(scene, 18);
  EXPECT_EQ(BiosTicks(), 36u) << "each interrupt reached the BIOS exactly once";
}

TEST_F(Hooks, EscapePressAndReleaseReachKeyDownThroughIrq1) {
  services_->InstallKeyboard();
  EXPECT_EQ(m_->Processor().GetVector(9), services_->KeyboardHandlerPointer());
  m_->Keyboard().PressKey(machine::KeyboardController::kEscape);
  RunFor(10 * machine::kMillisecond);
  EXPECT_EQ(services_->KeyDown[1], 1);
  RunFor(500 * machine::kMillisecond);
  EXPECT_EQ(services_->KeyDown[1], 1) << "held";
  m_->Keyboard().ReleaseKey(machine::KeyboardController::kEscape);
  RunFor(10 * machine::kMillisecond);
  EXPECT_EQ(services_->KeyDown[1], 0);
  EXPECT_TRUE(m_->BiosServices().KeyBuffer().empty()) << "no keystroke reaches the BIOS";
  EXPECT_EQ(m_->Pic().MasterInService(), 0) << "the handler sent its EOI";
}

TEST_F(Hooks, KeyboardHandlerPulsesPort61AndTreatsPrefixesAsCodes) {
  services_->InstallKeyboard();
  m_->OutByte(0x61, 0x03);
  // Cursor up: E0 48 pressed, E0 C8 released. E0 has bit 7 set, so it reads as a release of
  // code 60h, and the arrow itself as code 48h.
  for (std::uint8_t code : {0xE0, 0x48}) m_->Keyboard().SendCode(code);
  RunFor(10 * machine::kMillisecond);
  EXPECT_EQ(services_->KeyDown[0x48], 1);
  EXPECT_EQ(services_->KeyDown[0x60], 0);
  for (std::uint8_t code : {0xE0, 0xC8}) m_->Keyboard().SendCode(code);
  RunFor(10 * machine::kMillisecond);
  EXPECT_EQ(services_->KeyDown[0x48], 0);
  EXPECT_EQ(m_->InByte(0x61), 0x03) << "port 61h is left as it was read";
}

TEST_F(Hooks, InstallKeyboardClearsKeyDownAndRestoreGivesKeysBackToTheBios) {
  services_->KeyDown[0x1E] = 1;
  services_->InstallKeyboard();
  EXPECT_EQ(services_->KeyDown[0x1E], 0);
  m_->Keyboard().PressKey(0x1E);
  RunFor(10 * machine::kMillisecond);
  services_->RestoreKeyboard();
  EXPECT_EQ(m_->Processor().GetVector(9), m_->BiosServices().KeyboardHandler());
  m_->Keyboard().ReleaseKey(0x1E);
  m_->Keyboard().PressKey(0x30);
  RunFor(10 * machine::kMillisecond);
  const auto& buffer = m_->BiosServices().KeyBuffer();
  EXPECT_EQ(std::vector<std::uint8_t>(buffer.begin(), buffer.end()), (std::vector<std::uint8_t>{0x9E, 0x30}));
}

}  // namespace
}  // namespace video
