#pragma once

#include "SampleZone.h"

#include <cmath>
#include <numbers>
#include <utility>
#include <vector>

// Generated sample material for the engine's tests and benchmarks.
namespace vorlan::fixtures
{

// amplitude x sin(2 pi f k / rate) for k = first .. first + count - 1, so a tone can continue with the same phase.
inline std::vector<float> sine(int count, double frequency, double rate, double amplitude, int first = 0)
{
    std::vector<float> out(static_cast<std::size_t>(count));
    for (int k = 0; k < count; ++k)
        out[static_cast<std::size_t>(k)] =
            static_cast<float>(amplitude * std::sin(2.0 * std::numbers::pi * frequency * (first + k) / rate));
    return out;
}

inline std::vector<float> constant(int count, float value)
{
    return std::vector<float>(static_cast<std::size_t>(count), value);
}

inline std::vector<float> joined(std::vector<float> a, const std::vector<float>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// A zone as loading leaves it: both channels and the rate set, then analysed.
inline SampleZone stereoZone(std::vector<float> left, std::vector<float> right, double rate)
{
    SampleZone zone;
    zone.left = std::move(left);
    zone.right = std::move(right);
    zone.sampleRate = rate;
    zone.analyse();
    return zone;
}

inline SampleZone monoZone(const std::vector<float>& samples, double rate)
{
    return stereoZone(samples, samples, rate);
}

} // namespace vorlan::fixtures
