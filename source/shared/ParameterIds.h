#pragma once

#include <juce_core/juce_core.h>

namespace vorlan
{

// Per-sample parameter IDs carry the plain decimal index: 0_gain, 12_note.
enum class SampleParameter
{
    gain,
    pitch,
    note
};

inline juce::String sampleParameterId(int sampleIndex, SampleParameter which)
{
    static constexpr const char* suffixes[] = { "gain", "pitch", "note" };
    return juce::String(sampleIndex) + "_" + suffixes[static_cast<int>(which)];
}

} // namespace vorlan
