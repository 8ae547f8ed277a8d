#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

namespace vorlan::host
{

// 32-bit float WAV, so renders compare exactly.
juce::Result writeWav(const juce::File& file, const juce::AudioBuffer<float>& audio, double sampleRate);
juce::Result readWav(const juce::File& file, juce::AudioBuffer<float>& audio, double& sampleRate);

} // namespace vorlan::host
