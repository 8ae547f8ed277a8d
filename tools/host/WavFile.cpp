/*
 * Saves a rendered buffer as a WAV file, and loads one back into a buffer together with its sample
 * rate, both through JUCE's WAV format.
 */
#include "WavFile.h"

namespace vorlan::host
{

juce::Result writeWav(const juce::File& file, const juce::AudioBuffer<float>& audio, double sampleRate)
{
    // JUCE's file output stream appends to an existing file, so the old file is removed first.
    file.deleteFile();
    std::unique_ptr<juce::OutputStream> stream = file.createOutputStream();
    if (stream == nullptr)
        return juce::Result::fail("cannot write " + file.getFullPathName());
    juce::WavAudioFormat wav;
    auto writer =
        wav.createWriterFor(stream, juce::AudioFormatWriterOptions{}
                                        .withSampleRate(sampleRate)
                                        .withNumChannels(audio.getNumChannels())
                                        .withBitsPerSample(32)
                                        .withSampleFormat(juce::AudioFormatWriterOptions::SampleFormat::floatingPoint));
    if (writer == nullptr)
        return juce::Result::fail("no WAV writer for these settings");
    if (!writer->writeFromAudioSampleBuffer(audio, 0, audio.getNumSamples()))
        return juce::Result::fail("writing failed");
    return juce::Result::ok();
}

juce::Result readWav(const juce::File& file, juce::AudioBuffer<float>& audio, double& sampleRate)
{
    juce::WavAudioFormat wav;
    // The true flag has the stream deleted even when it cannot be opened as WAV.
    std::unique_ptr<juce::AudioFormatReader> reader(wav.createReaderFor(file.createInputStream().release(), true));
    if (reader == nullptr)
        return juce::Result::fail("cannot read " + file.getFullPathName());
    // The buffer is sized to the file's channel count and length before reading; the length is
    // cast to int.
    audio.setSize(static_cast<int>(reader->numChannels), static_cast<int>(reader->lengthInSamples));
    // Reads the whole file, from its first sample, into the start of the buffer.
    reader->read(&audio, 0, audio.getNumSamples(), 0, true, true);
    sampleRate = reader->sampleRate;
    return juce::Result::ok();
}

} // namespace vorlan::host
