#pragma once

#include "TestWav.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <numbers>
#include <vector>

namespace vorlan::test
{

// One complete Ogg Vorbis stream of a short tone, by JUCE's own writer; empty if the writer refuses the shape.
inline juce::MemoryBlock oggVorbisTone(int channels, double rate, int frames)
{
    juce::MemoryBlock block;
    std::unique_ptr<juce::OutputStream> stream = std::make_unique<juce::MemoryOutputStream>(block, false);
    auto writer = juce::OggVorbisAudioFormat().createWriterFor(
        stream, juce::AudioFormatWriterOptions{}.withSampleRate(rate).withNumChannels(channels).withBitsPerSample(16));
    if (writer == nullptr)
        return {};
    std::vector<std::vector<float>> tone(static_cast<std::size_t>(channels),
                                         std::vector<float>(static_cast<std::size_t>(frames)));
    std::vector<const float*> pointers;
    for (std::size_t c = 0; c < tone.size(); ++c)
    {
        for (std::size_t n = 0; n < tone[c].size(); ++n)
            tone[c][n] = static_cast<float>(
                0.4 * std::sin(2.0 * std::numbers::pi * (330.0 + 110.0 * c) * static_cast<double>(n) / rate));
        pointers.push_back(tone[c].data());
    }
    if (!writer->writeFromFloatArrays(pointers.data(), channels, frames))
        return {};
    writer.reset(); // ends the stream and trims the block to what was written
    return block;
}

// A chained Ogg Vorbis stream behind a RIFF header whose fmt chunk carries an Ogg Vorbis format tag (0x674f): a
// stereo link at 44.1 kHz followed by a mono one, then nothing. JUCE's WAV reader hands such a file to its Ogg reader,
// which takes the channel count of the first link for the whole chain.
inline juce::MemoryBlock chainedOggInRiff()
{
    constexpr int rate = 44100;
    juce::MemoryBlock ogg = oggVorbisTone(2, rate, rate / 10);
    const juce::MemoryBlock mono = oggVorbisTone(1, rate, rate / 10);
    if (ogg.isEmpty() || mono.isEmpty())
        return {};
    ogg.append(mono.getData(), mono.getSize());

    // The header of a 16-bit stereo file, but for its format tag.
    return rawWav({ .formatTag = 0x674f, .channels = 2, .rate = rate, .bits = 16 }, ogg.getData(), ogg.getSize());
}

} // namespace vorlan::test
