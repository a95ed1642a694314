// The 8237 pair on its own: the port protocol (flip-flop, read-back, status cleared by its
// read, masks) and block moves to and from a device, including auto-initialise and decrement.
#include <gtest/gtest.h>

#include <vector>

#include "machine/dma.h"

namespace machine {
namespace {

struct FakeDevice : DmaDevice {
  std::vector<std::uint8_t> received;
  std::uint8_t fill = 0;
  int terminalCounts = 0;
  void DmaReceive(std::span<const std::uint8_t> data) override {
    received.insert(received.end(), data.begin(), data.end());
  }
  void DmaSend(std::span<std::uint8_t> data) override {
    for (std::uint8_t& b : data) b = fill++;
  }
  void DmaTerminalCount() override { ++terminalCounts; }
};

struct DmaFixture {
  Memory memory;
  Dma8237Pair dma{memory};
  FakeDevice device;

  // Channel 1: address, count (transfers - 1) and page, low byte then high byte.
  void Program(std::uint8_t mode, std::uint16_t address, std::uint16_t count, std::uint8_t page) {
    dma.OutByte(0x0A, 0x05);
    dma.OutByte(0x0C, 0x00);
    dma.OutByte(0x0B, mode);
    dma.OutByte(0x02, static_cast<std::uint8_t>(address));
    dma.OutByte(0x02, static_cast<std::uint8_t>(address >> 8));
    dma.OutByte(0x03, static_cast<std::uint8_t>(count));
    dma.OutByte(0x03, static_cast<std::uint8_t>(count >> 8));
    dma.OutByte(0x83, page);
  }
};

TEST(Dma8237, FlipFlopOrdersLowThenHighOnWriteAndRead) {
  DmaFixture f;
  f.Program(0x49, 0x1234, 0x0ABC, 0x05);
  EXPECT_EQ(f.dma.CurrentAddress(1), 0x1234);
  EXPECT_EQ(f.dma.CurrentCount(1), 0x0ABC);
  f.dma.OutByte(0x0C, 0);
  EXPECT_EQ(f.dma.InByte(0x02), 0x34);
  EXPECT_EQ(f.dma.InByte(0x02), 0x12);
  EXPECT_EQ(f.dma.InByte(0x83), 0x05);
  EXPECT_EQ(f.dma.CurrentLinear(1), 0x51234u);
}

TEST(Dma8237, ReadTransferMovesTheBlockMasksAndLatchesTerminalCount) {
  DmaFixture f;
  for (int i = 0; i < 16; ++i) f.memory.Write8(0x90000 + i, static_cast<std::uint8_t>(0xA0 + i));
  f.dma.Connect(1, &f.device);
  f.Program(0x49, 0x0000, 9, 0x09);
  f.dma.SetRequest(1, true);
  EXPECT_TRUE(f.device.received.empty()) << "masked: nothing moves";
  f.dma.OutByte(0x0A, 0x01);
  ASSERT_EQ(f.device.received.size(), 10u);
  EXPECT_EQ(f.device.received.front(), 0xA0);
  EXPECT_EQ(f.device.received.back(), 0xA9);
  EXPECT_EQ(f.device.terminalCounts, 1);
  EXPECT_TRUE(f.dma.Masked(1)) << "without auto-initialise the channel masks itself";
  EXPECT_EQ(f.dma.CurrentCount(1), 0xFFFF);
  const std::uint8_t status = f.dma.InByte(0x08);
  EXPECT_EQ(status & 0x0F, 0x02);
  EXPECT_EQ(f.dma.InByte(0x08) & 0x0F, 0x00);
}

TEST(Dma8237, AutoInitialiseReloadsAndDecrementWalksDown) {
  DmaFixture f;
  for (int i = 0; i < 4; ++i) f.memory.Write8(0x20010 + i, static_cast<std::uint8_t>(i + 1));
  f.dma.Connect(1, &f.device);
  f.Program(0x49 | 0x10 | 0x20, 0x0013, 3, 0x02);  // auto-init, decrement from 20013h
  f.dma.OutByte(0x0A, 0x01);
  f.dma.SetRequest(1, true);
  EXPECT_EQ(f.device.received, (std::vector<std::uint8_t>{4, 3, 2, 1}));
  EXPECT_FALSE(f.dma.Masked(1));
  EXPECT_EQ(f.dma.CurrentAddress(1), 0x0013);
  EXPECT_EQ(f.dma.CurrentCount(1), 3);
}

TEST(Dma8237, WriteTransferFillsMemoryAndSixteenBitChannelsCountWords) {
  DmaFixture f;
  f.dma.Connect(6, &f.device);
  // Channel 6 (ports C8h/CAh, page 89h): 4 words to 90000h, address given in words.
  f.dma.OutByte(0xD4, 0x06);
  f.dma.OutByte(0xD8, 0);
  f.dma.OutByte(0xD6, 0x46);  // single, write to memory, channel 6 (2)
  f.dma.OutByte(0xC8, 0x00);
  f.dma.OutByte(0xC8, 0x80);
  f.dma.OutByte(0xCA, 0x03);
  f.dma.OutByte(0xCA, 0x00);
  f.dma.OutByte(0x89, 0x09);
  f.dma.OutByte(0xD4, 0x02);
  f.dma.SetRequest(6, true);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(f.memory.Read8(0x90000 + i), i) << i;
  EXPECT_EQ(f.memory.Read8(0x90008), 0);
  EXPECT_EQ(f.dma.InByte(0xD0) & 0x0F, 0x04);
}

TEST(Dma8237, AddressWrapsInsideItsPage) {
  DmaFixture f;
  f.memory.Write8(0x3FFFF, 0x11);
  f.memory.Write8(0x30000, 0x22);
  f.memory.Write8(0x40000, 0x33);
  f.dma.Connect(1, &f.device);
  f.Program(0x49, 0xFFFF, 1, 0x03);
  f.dma.OutByte(0x0A, 0x01);
  f.dma.SetRequest(1, true);
  EXPECT_EQ(f.device.received, (std::vector<std::uint8_t>{0x11, 0x22}));
}

TEST(Dma8237, MasterClearMasksEveryChannel) {
  DmaFixture f;
  f.dma.OutByte(0x0E, 0);  // clear all masks, on both controllers
  f.dma.OutByte(0xDC, 0);
  for (int c = 0; c < 4; ++c) EXPECT_FALSE(f.dma.Masked(c));
  f.dma.OutByte(0x0D, 0);
  for (int c = 0; c < 4; ++c) EXPECT_TRUE(f.dma.Masked(c));
  EXPECT_FALSE(f.dma.Masked(5)) << "the other controller is untouched";
}

}  // namespace
}  // namespace machine
