// "zorbel2.s3m": the show's music, composed here and written as an S3M module.
#pragma once

#include "assetgen/bytes.h"
#include "assetgen/s3m.h"

namespace assetgen {

// The song's timeline, which the show's scenes follow (order positions):
//   0 intro (the chord swells in)      1-2 hats and arpeggio    3-4 build, snare roll
//   5-6 the drop                       7 breakdown, half time   8-9 groove with the lead
//   10-11 driving, 11 winds down       12-14 stabs every 4 rows 15 title chords
//   16-19 calm, at speed 4             20-24 finale             25 the last chord
// Channels the show reads: 2 (brightness, object size, the colour-42 pulse), 13 (the
// beat), 8 (warp direction), 0/1/3/4 (strip jitter), 11/12 (pair strip places).
s3m::Module ComposeSong();
Bytes MakeModule();

}  // namespace assetgen
