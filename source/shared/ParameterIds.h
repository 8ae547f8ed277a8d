#pragma once

#include <juce_core/juce_core.h>

#include <iterator>

namespace vorlan
{

// The sample selector: 0 plays the key map, k + 1 sample k alone.
inline constexpr const char* sampleChoiceId = "sample";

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
