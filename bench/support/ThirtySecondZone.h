#pragma once

#include "SampleZone.h"

namespace vorlan::bench
{

// Thirty seconds of stereo phrases at 48000 Hz: tones of changing pitch and level with short gaps, so the analysis
// meets sounding, silent and onset frames alike. Already analysed.
const SampleZone& thirtySecondZone();

} // namespace vorlan::bench
