#include "processor/Processor.h"
#include "support/InstrumentFolder.h"
#include "support/NamedPipes.h"
#include "support/OggInRiff.h"
#include "support/ParameterCounts.h"
#include "support/TemporaryFolder.h"
#include "support/TestWav.h"
#include "support/ZoneFixtures.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

// The Resources folder as a hostile file system or a careless user leaves it: something other than a file in a
// file's place, WAV files that JUCE opens but cannot decode. Each is a missing file to the instrument, which is
// created promptly and plays the rest.
namespace vorlan
{
namespace
{

using test::TemporaryFolder;

using test::sampleFile;

void writeInstrument(const TemporaryFolder& resources, int samples)
{
    resources.write("instrument.json", test::instrumentOf(samples));
}

void writeTone(const TemporaryFolder& resources, int index, int frames = 2400)
{
    ASSERT_TRUE(test::writeWav(sampleFile(resources, index),
                               { fixtures::sine(frames, 220.0 + 30.0 * index, 48000, 0.5) }, 48000, 16));
}

#if defined(__linux__)
struct NonRegularCase
{
    const char* label;
    const char* path;  // relative to the Resources folder
    bool pipe;         // else a folder
    int missingSample; // -1: instrument.json is missing, so no sample is declared
};

TEST(HostileFiles, NonRegularFilesInPlaceOfResourcesCountAsMissingWithoutBlocking)
{
    const NonRegularCase cases[] = {
        { "a pipe as a sample", "samples/003.wav", true, 3 },
        { "a pipe as the first sample", "samples/000.wav", true, 0 },
        { "a pipe as instrument.json", "instrument.json", true, -1 },
        { "a folder named like a sample", "samples/002.wav", false, 2 },
    };
    for (const auto& c : cases)
    {
        for (const int threads : { 1, 4 })
        {
            SCOPED_TRACE(testing::Message() << c.label << ", " << threads << " loading threads");
            TemporaryFolder resources;
            writeInstrument(resources, 4);
            for (int i = 0; i < 4; ++i)
                writeTone(resources, i);
            const auto odd = resources.file(c.path);
            if (c.pipe)
                ASSERT_TRUE(test::makeNamedPipe(odd));
            else
                ASSERT_TRUE(odd.deleteFile() && odd.createDirectory());

            std::unique_ptr<Processor> processor;
            EXPECT_TRUE(test::returnsPromptly(
                [&] { processor = std::make_unique<Processor>(resources.folder, threads); }, { odd }))
                << "creating the instance waited on the pipe";
            ASSERT_NE(processor, nullptr);

            if (c.missingSample < 0)
            {
                EXPECT_EQ(processor->engine.sampleCount, 0);
                EXPECT_EQ(processor->getParameters().size(), test::parameterCountFor(0));
                continue;
            }
            EXPECT_EQ(processor->getParameters().size(), test::parameterCountFor(4));
            for (int i = 0; i < 4; ++i)
                EXPECT_EQ(processor->engine.zones[static_cast<std::size_t>(i)].empty(), i == c.missingSample) << i;
        }
    }
}
#endif

// JUCE's WAV reader hands a RIFF file with an Ogg Vorbis format tag to its Ogg reader, which takes a chained stream's
// first link (stereo) for the whole and reads a second channel that the mono link after it does not have. Only JUCE's
// own WAV decoding is trusted with a sample: such a file is refused like one that is not WAV.
TEST(HostileFiles, AnOggStreamBehindARiffHeaderIsRefusedLikeAFileThatIsNotWav)
{
    const auto chained = test::chainedOggInRiff();
    ASSERT_FALSE(chained.isEmpty());
    TemporaryFolder resources;
    writeInstrument(resources, 2);
    ASSERT_TRUE(sampleFile(resources, 0).getParentDirectory().createDirectory());
    ASSERT_TRUE(sampleFile(resources, 0).replaceWithData(chained.getData(), chained.getSize()));
    writeTone(resources, 1);

    // What JUCE makes of it: an Ogg reader that claims two channels at a rate the limits allow.
    {
        const std::unique_ptr<juce::AudioFormatReader> reader(
            juce::WavAudioFormat().createReaderFor(new juce::MemoryInputStream(chained, false), true));
        ASSERT_NE(reader, nullptr);
        EXPECT_NE(reader->getFormatName(), juce::WavAudioFormat().getFormatName());
        EXPECT_EQ(reader->numChannels, 2u);
        EXPECT_EQ(reader->sampleRate, 44100.0);
    }

    for (const int threads : { 1, 4 })
    {
        SCOPED_TRACE(testing::Message() << threads << " loading threads");
        Processor processor(resources.folder, threads);
        EXPECT_TRUE(processor.engine.zones[0].empty());
        EXPECT_EQ(processor.engine.zones[1].length(), 2400);
    }
}

// A WAV file of `frames` frames as JUCE's reader counts them (channels x bits / 8 bytes each, whatever the block
// alignment says), its data bytes a pattern that no depth reads as silence.
void writeShaped(const juce::File& file, const test::RawWavShape& shape, std::int64_t frames)
{
    std::vector<std::uint8_t> data(static_cast<std::size_t>(frames * (shape.channels * shape.bits / 8)));
    for (std::size_t k = 0; k < data.size(); ++k)
        data[k] = static_cast<std::uint8_t>(0x40 + (k * 37) % 64);
    ASSERT_TRUE(test::writeRawWav(file, shape, data.data(), data.size()));
}

// JUCE's WAV reader opens a file of any depth up to 32 bits but decodes only 8, 16, 24 and 32 (integer or float);
// any other reads as silence. Such a file is refused, as one that is not WAV.
TEST(HostileFiles, OnlyDepthsJuceDecodesAreTaken)
{
    struct Case
    {
        const char* label;
        test::RawWavShape shape;
        bool taken;
    };
    const Case cases[] = {
        { "12-bit mono", { .bits = 12 }, false },
        { "20-bit mono in 3 bytes", { .bits = 20, .blockAlign = 3 }, false },
        { "20-bit stereo", { .channels = 2, .bits = 20 }, false },
        { "4-bit stereo", { .channels = 2, .bits = 4 }, false },
        { "7-bit stereo", { .channels = 2, .bits = 7 }, false },
        { "64-bit float mono", { .formatTag = 3, .bits = 64 }, false },
        { "8-bit stereo", { .channels = 2, .bits = 8 }, true },
        { "24-bit mono", { .bits = 24 }, true },
        { "32-bit integer mono", { .bits = 32 }, true },
        { "32-bit float stereo", { .formatTag = 3, .channels = 2, .bits = 32 }, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.label);
        TemporaryFolder resources;
        writeInstrument(resources, 1);
        writeShaped(sampleFile(resources, 0), c.shape, 1000);
        const Processor processor(resources.folder, 1);
        const auto& zone = processor.engine.zones[0];
        EXPECT_EQ(zone.empty(), !c.taken);
        if (c.taken)
        {
            ASSERT_EQ(zone.length(), 1000);
            EXPECT_NE(zone.left[1], 0.0f);
        }
    }
}

// Files that decode to nothing are never counted against the budget: six of them that would fill it leave room for
// the real sample after them.
TEST(HostileFiles, UndecodableFilesThatWouldFillTheBudgetLeaveItToRealSamples)
{
    constexpr std::int64_t budgetFrames = 268435456 / 8;
    constexpr std::int64_t thirtySeconds = 30 * 192000;
    const test::RawWavShape shapes[] = {
        { .rate = 192000, .bits = 12 }, { .channels = 2, .rate = 192000, .bits = 4 },
        { .rate = 192000, .bits = 12 }, { .channels = 2, .rate = 192000, .bits = 7 },
        { .rate = 192000, .bits = 12 }, { .rate = 192000, .bits = 20, .blockAlign = 3 }
    };
    TemporaryFolder resources;
    writeInstrument(resources, 7);
    for (int i = 0; i < 6; ++i)
        writeShaped(sampleFile(resources, i), shapes[i], i < 5 ? thirtySeconds : budgetFrames - 5 * thirtySeconds);
    writeTone(resources, 6, 1000);

    for (const int threads : { 1, 4 })
    {
        SCOPED_TRACE(testing::Message() << threads << " loading threads");
        const Processor processor(resources.folder, threads);
        for (std::size_t i = 0; i < 6; ++i)
            EXPECT_TRUE(processor.engine.zones[i].empty()) << i;
        EXPECT_EQ(processor.engine.zones[6].length(), 1000);
    }
}

} // namespace
} // namespace vorlan
