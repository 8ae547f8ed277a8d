#pragma once

#include <juce_core/juce_core.h>

#include <optional>

namespace vorlan
{

// A key read as an integer counts only when JSON wrote it as a whole number that fits in
// 32 bits: 3.0, "3" and 3000000000 all take the key's fallback.
inline std::optional<int> readJsonInteger(const juce::var& value)
{
    if (value.isInt())
        return static_cast<int>(value);
    return std::nullopt;
}

// The number of declared samples: the first 32 entries of a "samples" array.
int declaredSampleCount(const juce::var& instrument);

// "mappedSampleCount" when 0 < v < sampleCount, else sampleCount.
int mappedSampleCount(const juce::var& instrument, int sampleCount);

// Only the exact text "keyboard" selects keyboard playback.
bool isKeyboardPlayback(const juce::var& instrument);

} // namespace vorlan
