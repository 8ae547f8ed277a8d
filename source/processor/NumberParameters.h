#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>

namespace vorlan
{

// JUCE's number parameters with their default texts, except that a text reading as not-a-number ("nan", "-nan ms")
// converts to the current value. JUCE's number parsing takes such a text as NaN: a float parameter would take NaN
// as its value, which no range brings back and a host would record, and an integer one would jump to 0. Every other
// text converts as JUCE's default parsing does, infinity included.
class FloatParameter final : public juce::AudioParameterFloat
{
public:
    FloatParameter(const juce::ParameterID& id, const juce::String& displayName, juce::NormalisableRange<float> values,
                   float initial)
        : juce::AudioParameterFloat(id, displayName, values, initial)
    {
    }

private:
    float getValueForText(const juce::String& text) const override
    {
        const float typed = text.getFloatValue();
        return convertTo0to1(std::isnan(typed) ? get() : typed);
    }
};

class IntParameter final : public juce::AudioParameterInt
{
public:
    IntParameter(const juce::ParameterID& id, const juce::String& displayName, int minimum, int maximum, int initial)
        : juce::AudioParameterInt(id, displayName, minimum, maximum, initial)
    {
    }

private:
    float getValueForText(const juce::String& text) const override
    {
        return convertTo0to1(static_cast<float>(std::isnan(text.getDoubleValue()) ? get() : text.getIntValue()));
    }
};

} // namespace vorlan
