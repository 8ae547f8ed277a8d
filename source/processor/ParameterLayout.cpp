/*
 * Builds the plugin's parameter list from the instrument: a gain, pitch and note parameter per
 * declared sample, one choice between the key map and each sample, then one parameter per global
 * row. The instrument's values become defaults only.
 */
#include "ParameterIds.h"
#include "processor/InstrumentKeys.h"
#include "processor/NumberParameters.h"
#include "processor/Processor.h"

#include <algorithm>
#include <cmath>

namespace vorlan
{

namespace
{
// The entry's "note" as the note parameter's default: a fraction is cut off, and a number beyond
// 0..127 is held at the nearer end. A huge number would not even convert to an int, and a
// fresh instance would hold a note its own parameter's range does not have.
int noteDefault(const juce::var& entry, int fallback)
{
    const auto note = entry.getProperty("note", fallback);
    // A fractional or 64-bit number takes this path: 60.9 gives 60, 1e20 gives 127, and
    // not-a-number gives the fallback.
    if (note.isDouble() || note.isInt64())
    {
        const auto value = static_cast<double>(note);
        return std::isnan(value) ? fallback : static_cast<int>(std::clamp(std::trunc(value), 0.0, 127.0));
    }
    // Plain ints are clamped: 200 gives 127.
    return std::clamp(static_cast<int>(note), 0, 127);
}
} // namespace

juce::AudioProcessorValueTreeState::ParameterLayout Processor::createParameterLayout(const juce::var& instrument)
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    const auto samples = instrument["samples"];
    const int declared = std::min(samples.size(), maxSamples);

    juce::StringArray choices{ "Key map" };
    for (int i = 0; i < declared; ++i)
    {
        const auto& entry = samples[i];
        const auto prefix = juce::String(i) + "_";
        choices.add(entry["name"].toString());

        layout.add(std::make_unique<FloatParameter>(
            juce::ParameterID{ sampleParameterId(i, SampleParameter::gain), 1 }, prefix + "dB",
            juce::NormalisableRange<float>(sampleGainRange.getStart(), sampleGainRange.getEnd(), 0.1f, 1.0f),
            static_cast<float>(entry.getProperty("gain", 0.0f))));
        layout.add(std::make_unique<FloatParameter>(
            juce::ParameterID{ sampleParameterId(i, SampleParameter::pitch), 1 }, prefix + "st",
            juce::NormalisableRange<float>(samplePitchRange.getStart(), samplePitchRange.getEnd(), 0.01f, 1.0f),
            static_cast<float>(entry.getProperty("pitch", 0.0f))));
        // Without a "note", sample i defaults to key 36 + i: sample 0 to 36.
        layout.add(std::make_unique<IntParameter>(juce::ParameterID{ sampleParameterId(i, SampleParameter::note), 1 },
                                                  prefix + "MIDI", 0, 127, noteDefault(entry, 36 + i)));
    }

    // With no sample declared the choice still gets a second entry, "-".
    if (samples.size() == 0)
        choices.add("-");
    // A repeated name gets a number appended to each later copy, the first keeping its text, so
    // every entry differs.
    choices.appendNumbersToDuplicates(false, false);

    int defaultChoice = 0;
    const auto selected = readJsonInteger(instrument.getProperty("selectedSample", -1));
    // The unsigned compare rejects negatives too: with 5 declared, 2 selects choice 3, while -1, 5
    // or 2.0 leave the Key map.
    if (selected && static_cast<unsigned>(*selected) < static_cast<unsigned>(declared))
        defaultChoice = *selected + 1;
    layout.add(std::make_unique<juce::AudioParameterChoice>(juce::ParameterID{ sampleChoiceId, 2 }, "Sample", choices,
                                                            defaultChoice));

    // Global ranges are continuous, with no step.
    for (const auto& spec : globalParameterSpecs)
        layout.add(std::make_unique<FloatParameter>(
            juce::ParameterID{ spec.id, 3 }, spec.name,
            juce::NormalisableRange<float>(spec.minimum, spec.maximum, 0.0f, 1.0f), spec.defaultValue));

    return layout;
}

} // namespace vorlan
