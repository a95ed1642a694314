// The XM loader: an XM module (signature "Extended Module:") into the song model, with full
// instrument records, variable pattern lengths, delta-coded sample data of any length and
// placement bank by bank.
#pragma once

namespace player {

class LoadContext;

// Called by the load sequence once the signature has been found and Format stored; stops at
// its first failure with LoadStatus set.
void LoadXm(LoadContext& load);

}  // namespace player
