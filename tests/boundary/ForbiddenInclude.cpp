// Compiled as a DSP file is, on the DSP library's include folders alone; VORLAN_FORBIDDEN_HEADER names a header
// outside them, and the compile must stop there. The DSP's own headers come first: a probe that could not find
// those would stop on them instead, and its test would fail.
#include "EffectChain.h"
#include "GlobalParameters.h"
#include "ParameterIds.h"
#include "SampleEngine.h"

#include VORLAN_FORBIDDEN_HEADER
