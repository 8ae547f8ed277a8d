#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <cstddef>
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

// The shape of a WAV file written byte by byte, for what JUCE's writer will not make: any format tag, channel count,
// rate and depth. The block alignment is whole bytes per sample unless given.
struct RawWavShape
{
    int formatTag = 1; // 1 integer PCM, 3 IEEE float
    int channels = 1;
    int rate = 48000;
    int bits = 16;
    int blockAlign = 0;
};

// A RIFF file of that shape: a 16-byte format chunk, then `between` (whole chunks, if any), then a data chunk holding
// `bytes`.
inline juce::MemoryBlock rawWav(const RawWavShape& shape, const void* data, std::size_t bytes,
                                const juce::MemoryBlock& between = {})
{
    const int align = shape.blockAlign > 0 ? shape.blockAlign : shape.channels * ((shape.bits + 7) / 8);
    juce::MemoryOutputStream out;
    out.write("RIFF", 4);
    out.writeInt(static_cast<int>(4 + 24 + between.getSize() + 8 + bytes + (bytes & 1)));
    out.write("WAVE", 4);
    out.write("fmt ", 4);
    out.writeInt(16);
    out.writeShort(static_cast<short>(shape.formatTag));
    out.writeShort(static_cast<short>(shape.channels));
    out.writeInt(shape.rate);
    out.writeInt(shape.rate * align);
    out.writeShort(static_cast<short>(align));
    out.writeShort(static_cast<short>(shape.bits));
    out << between;
    out.write("data", 4);
    out.writeInt(static_cast<int>(bytes));
    out.write(data, bytes);
    if ((bytes & 1) != 0)
        out.writeByte(0);
    return out.getMemoryBlock();
}

inline bool writeBytes(const juce::File& file, const juce::MemoryBlock& bytes)
{
    return file.getParentDirectory().createDirectory().wasOk() &&
           file.replaceWithData(bytes.getData(), bytes.getSize());
}

inline bool writeRawWav(const juce::File& file, const RawWavShape& shape, const void* data, std::size_t bytes)
{
    return writeBytes(file, rawWav(shape, data, bytes));
}

} // namespace vorlan::test
