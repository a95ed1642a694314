// The MOD loader: a 31-sample MOD module (any tag the detection knows) into the song model.
#pragma once

namespace player {

class LoadContext;

// Called by the load sequence once detection has stored ChannelCount and Format; stops at
// its first failure with LoadStatus set. Reads the samples first (they follow the
// patterns) and then comes back for the patterns.
void LoadMod(LoadContext& load);

}  // namespace player
