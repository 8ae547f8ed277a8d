#pragma once

#include <cstdint>

namespace vorlan
{

// Polyphonic sample player. Filled in with the voices and zones.
class SampleEngine
{
public:
    std::int32_t sampleCount = 0;
    std::int32_t mappedCount = 32;
    double hostRate = 48000.0;
    bool keyboardMode = false;
};

} // namespace vorlan
