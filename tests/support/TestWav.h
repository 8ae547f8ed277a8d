#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <vector>

namespace vorlan::test
{

// Writes channels (all of one length) as a WAV file; float data unless bits is 16 or 24.
inline bool writeWav(const juce::File& file, const std::vector<std::vector<float>>& channels, double rate,
                     int bits = 32)
{
    file.getParentDirectory().createDirectory();
    file.deleteFile();
    std::unique_ptr<juce::OutputStream> stream = file.createOutputStream();
    if (stream == nullptr)
        return false;
    using Options = juce::AudioFormatWriterOptions;
    juce::WavAudioFormat wav;
    auto writer = wav.createWriterFor(stream, Options{}
                                                  .withSampleRate(rate)
                                                  .withNumChannels(static_cast<int>(channels.size()))
                                                  .withBitsPerSample(bits)
                                                  .withSampleFormat(bits == 32 ? Options::SampleFormat::floatingPoint
                                                                               : Options::SampleFormat::integral));
    if (writer == nullptr)
        return false;
    const int frames = channels.empty() ? 0 : static_cast<int>(channels[0].size());
    std::vector<const float*> pointers;
    for (const auto& channel : channels)
        pointers.push_back(channel.data());
    return frames == 0 || writer->writeFromFloatArrays(pointers.data(), static_cast<int>(pointers.size()), frames);
}

} // namespace vorlan::test
