#pragma once

// The exports of the probe DLL: the platform code's Windows answers, seen from inside a loaded module.

#include "platform/HighContrastWin.h"
#include "platform/RegularFileWin.h"

#include <cstddef>
#include <cstdint>

namespace vorlan::platform_test
{

// Copies the module path (cut to fit, always terminated) and returns its full length.
using ProbeModulePath = std::size_t (*)(wchar_t* out, std::size_t capacity);
using ProbeHighContrastOn = bool (*)();
using ProbeSystemColour = platform::SystemRgb (*)(platform::SystemColour which);

// A resource file opened through the platform code and, only when it opened, read once.
struct ProbedFile
{
    platform::FileOpening opening = platform::FileOpening::failed;
    std::int64_t size = 0;
    std::int64_t read = -1; // what windowsReadAt returned
};
// Opens the path, reads up to `bytes` from `position` into `out` when it opened, and closes it again.
using ProbeReadFile = ProbedFile (*)(const wchar_t* path, std::int64_t position, void* out, std::size_t bytes);

inline constexpr const char* probeModulePathName = "vorlanProbeModulePath";
inline constexpr const char* probeHighContrastOnName = "vorlanProbeHighContrastOn";
inline constexpr const char* probeSystemColourName = "vorlanProbeSystemColour";
inline constexpr const char* probeReadFileName = "vorlanProbeReadFile";

} // namespace vorlan::platform_test
