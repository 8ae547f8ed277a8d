#pragma once

#include <cstdint>

namespace vorlan
{

// What a sample file may be, and how much sample audio one instance holds.
inline constexpr int minSampleRate = 8000;
inline constexpr int maxSampleRate = 192000;
inline constexpr double maxSampleSeconds = 30.0;
inline constexpr std::uint64_t sampleMemoryBudget = 268435456; // 256 MiB of channel data
inline constexpr std::uint64_t bytesPerFrame = 8;              // two float channels, also for mono files

} // namespace vorlan
