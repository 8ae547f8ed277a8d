#include "processor/InstrumentKeys.h"
#include "processor/Processor.h"
#include "shared/ParameterIds.h"

namespace vorlan
{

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

        layout.add(std::make_unique<juce::AudioParameterFloat>(
            juce::ParameterID{ sampleParameterId(i, SampleParameter::gain), 1 }, prefix + "dB",
            juce::NormalisableRange<float>(-60.0f, 6.0f, 0.1f, 1.0f),
            static_cast<float>(entry.getProperty("gain", 0.0f))));
        layout.add(std::make_unique<juce::AudioParameterFloat>(
            juce::ParameterID{ sampleParameterId(i, SampleParameter::pitch), 1 }, prefix + "st",
            juce::NormalisableRange<float>(-24.0f, 24.0f, 0.01f, 1.0f),
            static_cast<float>(entry.getProperty("pitch", 0.0f))));
        layout.add(std::make_unique<juce::AudioParameterInt>(
            juce::ParameterID{ sampleParameterId(i, SampleParameter::note), 1 }, prefix + "MIDI", 0, 127,
            static_cast<int>(entry.getProperty("note", 36 + i))));
    }

    if (samples.size() == 0)
        choices.add("-");
    choices.appendNumbersToDuplicates(false, false);

    int defaultChoice = 0;
    const auto selected = readJsonInteger(instrument.getProperty("selectedSample", -1));
    if (selected && static_cast<unsigned>(*selected) < static_cast<unsigned>(declared))
        defaultChoice = *selected + 1;
    layout.add(std::make_unique<juce::AudioParameterChoice>(juce::ParameterID{ sampleChoiceId, 2 }, "Sample", choices,
                                                            defaultChoice));

    for (const auto& spec : globalParameterSpecs)
        layout.add(std::make_unique<juce::AudioParameterFloat>(
            juce::ParameterID{ spec.id, 3 }, spec.name,
            juce::NormalisableRange<float>(spec.minimum, spec.maximum, 0.0f, 1.0f), spec.defaultValue));

    return layout;
}

} // namespace vorlan
