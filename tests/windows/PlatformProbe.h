#pragma once

// The exports of the probe DLL: the platform code's Windows answers, seen from inside a loaded module.

#include "platform/HighContrastWin.h"

#include <cstddef>

namespace vorlan::platform_test
{

// Copies the module path (cut to fit, always terminated) and returns its full length.
using ProbeModulePath = std::size_t (*)(wchar_t* out, std::size_t capacity);
using ProbeHighContrastOn = bool (*)();
using ProbeSystemColour = platform::SystemRgb (*)(platform::SystemColour which);

inline constexpr const char* probeModulePathName = "vorlanProbeModulePath";
inline constexpr const char* probeHighContrastOnName = "vorlanProbeHighContrastOn";
inline constexpr const char* probeSystemColourName = "vorlanProbeSystemColour";

} // namespace vorlan::platform_test
