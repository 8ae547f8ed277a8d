#include "processor/AcceptedSample.h"
#include "processor/Processor.h"
#include "processor/ResourceFiles.h"
#include "support/NamedPipes.h"
#include "support/OggInRiff.h"
#include "support/TemporaryFolder.h"
#include "support/TestWav.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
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

// A file may change between the header check that counts it against the budget and its decoding on another
// thread: the zone then has the shape that was counted, and no more.
TEST(SampleDecoding, AFileThatChangedAfterItsCheckFillsOnlyTheAcceptedShape)
{
    struct Case
    {
        std::int64_t acceptedFrames;
        bool acceptedStereo;
        int fileFrames;
        int fileChannels;
    };
    for (const Case c : { Case{ 100, false, 1000, 2 }, Case{ 1000, true, 50, 1 }, Case{ 200, true, 500, 2 } })
    {
        SCOPED_TRACE(testing::Message() << "accepted " << c.acceptedFrames << " frames, file " << c.fileFrames);
        test::TemporaryFolder folder;
        const auto file = folder.file("000.wav");
        std::vector<std::vector<float>> data{ testValues(c.fileFrames, 0, false) };
        if (c.fileChannels == 2)
            data.push_back(testValues(c.fileFrames, 1, false));
        ASSERT_TRUE(test::writeWav(file, data, 44100.0, 32));

        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        const std::unique_ptr<juce::AudioFormatReader> reader(formats.createReaderFor(file));
        ASSERT_NE(reader, nullptr);
        const AcceptedSample accepted{
            .file = file, .frames = c.acceptedFrames, .stereo = c.acceptedStereo, .sampleRate = 48000.0
        };
        SampleZone zone;
        accepted.decodeInto(zone, *reader);

        const auto frames = static_cast<std::size_t>(c.acceptedFrames);
        ASSERT_EQ(zone.left.size(), frames);
        ASSERT_EQ(zone.right.size(), frames);
        EXPECT_EQ(zone.sampleRate, 48000.0);
        const auto held = std::min(frames, static_cast<std::size_t>(c.fileFrames));
        for (std::size_t j = 0; j < frames; ++j)
        {
            const float left = j < held ? data[0][j] : 0.0f;
            // A mono sample sounds its one channel on both sides; a stereo one from a mono file has a silent right.
            const float right = !c.acceptedStereo ? left : (j < held && c.fileChannels == 2 ? data[1][j] : 0.0f);
            ASSERT_EQ(zone.left[j], left) << j;
            ASSERT_EQ(zone.right[j], right) << j;
        }
    }
}

// A 32-bit float WAV file of `channels` channels, each value 0.25, written byte by byte since JUCE's writer will not
// make every shape a file can have.
void writeFloatWav(const juce::File& file, int channels, int rate, int frames)
{
    const std::vector<float> values(static_cast<std::size_t>(frames * channels), 0.25f);
    ASSERT_TRUE(test::writeRawWav(file, { .formatTag = 3, .channels = channels, .rate = rate, .bits = 32 },
                                  values.data(), values.size() * sizeof(float)));
}

// A file replaced after its header check by one the check would refuse, or by something that is not a file, is not
// decoded when it is reopened: its zone stays what a missing file leaves, and the reopening returns at once.
// Thousands of channels would make JUCE's reader loop for ever, a pipe would block its open until a writer came.
TEST(SampleDecoding, AReopenedFileMustStillBeAUsableFile)
{
    using Reopened = AcceptedSample::Reopened;
    struct Case
    {
        const char* label;
        std::function<void(const juce::File&)> replace;
        Reopened expected;
    };
    const auto floats = [](int channels, int rate)
    { return [=](const juce::File& f) { writeFloatWav(f, channels, rate, 1); }; };
    const Case cases[] = {
        { "1500 channels", floats(1500, 44100), Reopened::refused },
        { "3 channels", floats(3, 44100), Reopened::refused },
        { "7999 Hz", floats(1, 7999), Reopened::refused },
        { "192001 Hz", floats(2, 192001), Reopened::refused },
        { "12 bits",
          [](const juce::File& f)
          {
              const std::uint8_t bytes[] = { 0x40, 0x41 };
              ASSERT_TRUE(test::writeRawWav(f, { .bits = 12 }, bytes, sizeof(bytes)));
          },
          Reopened::refused },
        { "an Ogg Vorbis stream behind a RIFF header",
          [](const juce::File& f)
          {
              const auto chained = test::chainedOggInRiff();
              ASSERT_TRUE(f.replaceWithData(chained.getData(), chained.getSize()));
          },
          Reopened::refused },
        { "removed", [](const juce::File& f) { ASSERT_TRUE(f.deleteFile()); }, Reopened::refused },
        { "a folder", [](const juce::File& f) { ASSERT_TRUE(f.deleteFile() && f.createDirectory()); },
          Reopened::refused },
#if defined(__linux__)
        { "a named pipe", [](const juce::File& f) { ASSERT_TRUE(test::makeNamedPipe(f)); }, Reopened::refused },
#endif
        { "stereo at 8000 Hz", floats(2, 8000), Reopened::decoded },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.label);
        test::TemporaryFolder folder;
        const auto file = folder.file("000.wav");
        ASSERT_TRUE(test::writeWav(file, { testValues(100, 0, false) }, 44100.0, 32));
        ResourceFiles files;
        auto opened = AcceptedSample::open(files, file);
        ASSERT_NE(opened.reader, nullptr);
        const auto accepted = AcceptedSample::fromHeader(file, *opened.reader);
        opened.reader.reset();

        c.replace(file);
        SampleZone zone;
        auto reopened = Reopened::notOpened;
#if defined(__linux__)
        EXPECT_TRUE(test::returnsPromptly([&] { reopened = accepted.reopenInto(zone, files); }, { file }));
#else
        reopened = accepted.reopenInto(zone, files);
#endif
        EXPECT_EQ(reopened, c.expected);
        if (c.expected == Reopened::refused)
        {
            EXPECT_TRUE(zone.left.empty());
            EXPECT_TRUE(zone.right.empty());
            EXPECT_TRUE(zone.empty());
        }
        else
        {
            // Still the accepted shape: one real frame, the rest silent, sounding on both sides.
            ASSERT_EQ(zone.left.size(), 100u);
            EXPECT_EQ(zone.left[0], 0.25f);
            EXPECT_EQ(zone.left[1], 0.0f);
            EXPECT_EQ(zone.right, zone.left);
        }
    }
}

} // namespace
} // namespace vorlan
