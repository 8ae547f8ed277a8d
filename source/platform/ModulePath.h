#pragma once

#include <juce_core/juce_core.h>

namespace vorlan::platform
{

// The full path of the module (shared object or DLL) this code is linked into.
// An empty File when the lookup fails; callers then find nothing beside it.
juce::File moduleFile();

} // namespace vorlan::platform
