// The loading side of the GF1 card: the ULTRASND settings, the reset every load performs,
// where samples go in the card's 1 MB (four 256 KB banks), the two upload paths (port writes,
// or the 8237 from the scratch area) and the loop-end fix after a load.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "player/gus_config.h"
#include "player/song.h"

namespace machine {
class Machine;
}

namespace player {

class LoadContext;

// ULTRASND = port,DMA1,DMA2,IRQ1,IRQ2. ReadUltrasnd copies at most 12 characters of the value
// of the program's environment (exact, case-sensitive name) and a zero byte; an absent
// variable gives the empty text.
using UltrasndText = std::array<char, 13>;
UltrasndText ReadUltrasnd(machine::Machine& m);
std::uint16_t ParseUltrasndPort(const UltrasndText& value);
std::uint8_t ParseUltrasndDma(const UltrasndText& value);
std::uint8_t ParseUltrasndIrq(const UltrasndText& value);

// A DMA channel the upload can use: 1..7 (the controller's table has eight channels, 0 = none).
bool DmaChannelUsable(const GusConfig& gus);

// ResetCard: ActiveVoices := max(UsedChannels, 14) and the rate constant for playback; then,
// with a card configured, the reset, the latches, the voice count and every voice stopped.
void ResetCard(LoadContext& load);

// Linear placement (MOD, S3M): the sample goes after everything placed so far and may
// straddle a bank boundary. Bank placement (XM): the first bank with room; 16-bit samples
// never cross a bank and fall back to 8-bit (SampleBits 2, offsets halved) when no bank has
// room; an 8-bit sample may run on into an empty next bank.
// A sample that finds no room in the card's 1 MB is not placed: its record gets
// CardAddress 100000h (past the card), SampleEnd 0, no loop and Muted 1, so it plays silent
// and nothing is uploaded for it. Both return whether the sample was placed.
bool PlaceSampleLinear(LoadContext& load, SampleRecord& sample);
bool PlaceSampleInBank(LoadContext& load, SampleRecord& sample);
bool SamplePlaced(const SampleRecord& sample);

// Copies the first `count` bytes of the scratch area (1..65,536) to card memory at
// `cardAddress` by the path UseDmaUpload selects, inverting bit 7 of each sample when
// `convertUnsigned` (8-bit: every byte; 16-bit: every high byte). Nothing is sent without a
// configured card or for a count of 0.
void UploadBlock(LoadContext& load, std::uint32_t cardAddress, std::uint32_t count, bool sixteenBit,
                 bool convertUnsigned);
// UploadBlock of the sample's first `count` bytes to its CardAddress, when it was placed.
void UploadSample(LoadContext& load, const SampleRecord& sample, std::uint32_t count, bool sixteenBit,
                  bool convertUnsigned);

// The byte (8-bit) or two bytes (16-bit) just past every sample's SampleEnd become its loop
// start's (or its last sample's), so the card's interpolation at the end reads the right
// neighbour.
void FixLoopEnds(LoadContext& load);

}  // namespace player
