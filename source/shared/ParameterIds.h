#pragma once

#include <juce_core/juce_core.h>

#include <iterator>

namespace vorlan
{

// Per-sample parameter IDs carry the plain decimal index: 0_gain, 12_note.
enum class SampleParameter
{
    gain,
    pitch,
    note
};

// Each declared sample has one parameter per SampleParameter.
inline constexpr int parametersPerSample = 3;

inline juce::String sampleParameterId(int sampleIndex, SampleParameter which)
{
    static constexpr const char* suffixes[] = { "gain", "pitch", "note" };
    static_assert(std::size(suffixes) == parametersPerSample);
    return juce::String(sampleIndex) + "_" + suffixes[static_cast<int>(which)];
}

} // namespace vorlan
