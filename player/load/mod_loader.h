// The MOD loader: a MOD module (any tag the detection knows, or the tagless 15-sample layout)
// into the song model.
#pragma once

#include "player/load/mod_layout.h"

namespace player {

class LoadContext;

// Called by the load sequence once detection has stored ChannelCount and Format; stops at
// its first failure with LoadStatus set. Reads the samples first (they follow the
// patterns) and then comes back for the patterns.
void LoadMod(LoadContext& load, ModVariant variant);

}  // namespace player
