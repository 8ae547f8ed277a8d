#include "processor/Processor.h"
#include "support/TemporaryFolder.h"
#include "support/TestWav.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

// Loading decodes each file straight into its zone. What it must give is what JUCE's reader gives when asked for a
// cleared two-channel buffer (channel 1 of a stereo file, channel 0 again for a mono one), with non-finite values
// made 0: compared here bit for bit for every sample format.
namespace vorlan
{
namespace
{

struct Decoded
{
    std::vector<float> left, right;
};

Decoded throughAudioBuffer(const juce::File& file)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader(formats.createReaderFor(file));
    if (reader == nullptr)
        return {};
    const auto frames = static_cast<int>(reader->lengthInSamples);
    juce::AudioBuffer<float> buffer(2, frames);
    buffer.clear();
    reader->read(&buffer, 0, frames, 0, true, true);
    const int rightChannel = reader->numChannels == 2 ? 1 : 0;
    Decoded out{ { buffer.getReadPointer(0), buffer.getReadPointer(0) + frames },
                 { buffer.getReadPointer(rightChannel), buffer.getReadPointer(rightChannel) + frames } };
    for (auto* channel : { &out.left, &out.right })
        for (float& v : *channel)
            v = std::isfinite(v) ? v : 0.0f;
    return out;
}

std::vector<float> testValues(int frames, int seed, bool nonFinite)
{
    std::vector<float> v(static_cast<std::size_t>(frames));
    for (int i = 0; i < frames; ++i)
        v[static_cast<std::size_t>(i)] = static_cast<float>(std::sin(0.01 * i * (seed + 1)) * (i % 3 == 0 ? 1.0 : 0.3));
    v[1] = 1.0f;
    v[2] = -1.0f;
    v[3] = 1e-9f;
    if (nonFinite)
    {
        v[4] = std::numeric_limits<float>::quiet_NaN();
        v[5] = std::numeric_limits<float>::infinity();
        v[6] = -std::numeric_limits<float>::infinity();
    }
    return v;
}

bool sameBits(const std::vector<float>& a, const std::vector<float>& b)
{
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

TEST(SampleDecoding, ZonesHoldExactlyWhatTheReaderDeliversIntoABuffer)
{
    constexpr int frames = 3000;
    for (int bits : { 8, 16, 24, 32 })
    {
        for (int channels : { 1, 2 })
        {
            SCOPED_TRACE(testing::Message() << bits << " bits, " << channels << " channels");
            test::TemporaryFolder resources;
            resources.write("instrument.json", R"({"samples": [{"name": "a"}]})");
            const auto file = resources.file("samples/000.wav");
            std::vector<std::vector<float>> data{ testValues(frames, 0, bits == 32) };
            if (channels == 2)
                data.push_back(testValues(frames, 1, bits == 32));
            ASSERT_TRUE(test::writeWav(file, data, 44100.0, bits));

            const Decoded expected = throughAudioBuffer(file);
            ASSERT_EQ(expected.left.size(), static_cast<std::size_t>(frames));
            Processor processor(resources.folder);
            const SampleZone& zone = processor.engine.zones[0];
            EXPECT_TRUE(sameBits(zone.left, expected.left));
            EXPECT_TRUE(sameBits(zone.right, expected.right));
            EXPECT_EQ(zone.sampleRate, 44100.0);
            EXPECT_EQ(zone.left[4] == 0.0f, bits == 32); // a NaN in the file
        }
    }
}

} // namespace
} // namespace vorlan
