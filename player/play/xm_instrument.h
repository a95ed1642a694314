// XM instruments on a channel: the envelope and vibrato settings an instrument number copies
// in, the per-tick auto-vibrato and volume and pan envelopes, the enveloped pan, and the
// set-envelope-position command. MOD and S3M instruments never come here.
#pragma once

#include <cstdint>

#include "player/play/playback_state.h"
#include "player/song.h"

namespace player {

// Instrument set-up from the cell start, for an XM instrument whose keymapped sample exists.
void SetUpXmInstrument(ChannelState& c, const XmEnvelopeBlock& block);

// The XM instrument's part of FinishChannelTick, after the note-off fade: auto-vibrato, then
// the volume envelope, then the pan envelope.
void StepXmInstrument(ChannelState& c);

// The pan the card hears while the pan envelope is on: PanTarget moved towards an edge by
// the envelope (32 = unchanged), by at most its distance to the nearer edge.
std::uint8_t EnvelopedPan(const ChannelState& c);

// Command 26h on tick 0: both envelopes to tick t.
void SetEnvelopePosition(ChannelState& c, std::uint8_t t);

}  // namespace player
