/*
 * Reads three settings of the parsed instrument: the declared sample count, how many samples the
 * key map uses, and whether it plays as a keyboard.
 */
#include "processor/InstrumentKeys.h"

#include "GlobalParameters.h"

#include <algorithm>

namespace vorlan
{

int declaredSampleCount(const juce::var& instrument)
{
    return std::min(instrument["samples"].size(), maxSamples);
}

int mappedSampleCount(const juce::var& instrument, int sampleCount)
{
    const auto value = readJsonInteger(instrument["mappedSampleCount"]);
    if (value && *value > 0 && *value < sampleCount)
        return *value;
    return sampleCount;
}

bool isKeyboardPlayback(const juce::var& instrument)
{
    return instrument["playback"].toString() == "keyboard";
}

} // namespace vorlan
