/*
 * Builds a Processor over a temporary resource folder that holds an instrument.json and WAV files
 * written by each test, then checks which samples reach engine.zones and with what contents. The
 * cases cover a missing file, limits on rate, length and channel count, mono duplicated to stereo,
 * non-finite values, a shared memory budget and damaged files. In each case a refused or missing
 * file leaves only its own zone empty, and the instrument keeps its full set of per-sample
 * parameters.
 */
#include "processor/Processor.h"
#include "support/InstrumentFolder.h"
#include "support/ParameterCounts.h"
#include "support/TemporaryFolder.h"
#include "support/TestWav.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace vorlan
{
namespace
{

using test::TemporaryFolder;

using test::instrumentOf;
using test::sampleFile;

// Sawtooth that repeats every 1000 samples: sample i is (i % 1000) * scale. With the default
// 1/65536, sample 1234 holds 234/65536 and the peak is 999/65536, about 0.0152. Passing another
// scale gives a second channel of the same length with distinct values.
std::vector<float> ramp(int frames, float scale = 1.0f / 65536.0f)
{
    std::vector<float> v(static_cast<std::size_t>(frames));
    for (int i = 0; i < frames; ++i)
        v[static_cast<std::size_t>(i)] = static_cast<float>(i % 1000) * scale;
    return v;
}

TEST(SampleLoading, MissingMiddleFileLeavesItsSampleDeclaredAndSilent)
{
    TemporaryFolder resources;
    resources.write("instrument.json", instrumentOf(3));
    // Files 000 and 002 are written at different rates and 001 never exists. Zone 2 keeping 44100
    // shows that each zone records its own file's rate.
    ASSERT_TRUE(test::writeWav(sampleFile(resources, 0), { ramp(100) }, 48000));
    ASSERT_TRUE(test::writeWav(sampleFile(resources, 2), { ramp(200) }, 44100));
    Processor p(resources.folder);

    EXPECT_EQ(p.engine.zones[0].length(), 100);
    EXPECT_TRUE(p.engine.zones[1].empty());
    EXPECT_EQ(p.engine.zones[2].length(), 200);
    EXPECT_EQ(p.engine.zones[2].sampleRate, 44100.0);
    EXPECT_EQ(p.getParameters().size(), test::parameterCountFor(3));
    // Sample 1 still gets gain, pitch and note pointers, and they are the same objects the tree
    // hands out for "1_gain", "1_pitch" and "1_note". A silent sample's controls therefore stay
    // bound.
    for (const auto& pointers : { p.sampleValues[0], p.sampleValues[1], p.sampleValues[2] })
        for (auto* pointer : { pointers.gain, pointers.pitch, pointers.note })
            EXPECT_NE(pointer, nullptr);
    EXPECT_EQ(p.sampleValues[1].gain, p.parameters.getRawParameterValue("1_gain"));
    EXPECT_EQ(p.sampleValues[1].pitch, p.parameters.getRawParameterValue("1_pitch"));
    EXPECT_EQ(p.sampleValues[1].note, p.parameters.getRawParameterValue("1_note"));
}

struct FileCase
{
    const char* label;
    int channels;
    double rate;
    int frames;
    bool accepted;
};

class SampleFileLimits : public ::testing::TestWithParam<FileCase>
{
};

TEST_P(SampleFileLimits, AcceptOrRefuse)
{
    const auto& c = GetParam();
    TemporaryFolder resources;
    resources.write("instrument.json", instrumentOf(1));
    // Every channel gets the same ramp; only the frame count, channel count and rate vary between
    // cases.
    std::vector<std::vector<float>> channels(static_cast<std::size_t>(c.channels), ramp(c.frames));
    ASSERT_TRUE(test::writeWav(sampleFile(resources, 0), channels, c.rate, 16));
    Processor p(resources.folder);
    EXPECT_EQ(!p.engine.zones[0].empty(), c.accepted);
    if (c.accepted)
    {
        EXPECT_EQ(p.engine.zones[0].length(), c.frames);
    }
}

// Each limit is tried on both sides. Rates of 8000 and 192000 Hz pass, and one hertz beyond either
// end fails. 240000 frames at 8000 Hz is exactly 30 s and passes, while one more frame fails. An
// empty file fails, and so does a three-channel file. The label becomes the test name.
INSTANTIATE_TEST_SUITE_P(
    Processor, SampleFileLimits,
    ::testing::Values(FileCase{ "rate8000", 1, 8000, 100, true }, FileCase{ "rate7999", 1, 7999, 100, false },
                      FileCase{ "rate192000", 2, 192000, 100, true }, FileCase{ "rate192001", 2, 192001, 100, false },
                      FileCase{ "thirtySeconds", 1, 8000, 240000, true },
                      FileCase{ "thirtySecondsAndAFrame", 1, 8000, 240001, false },
                      FileCase{ "noFrames", 1, 48000, 0, false }, FileCase{ "threeChannels", 3, 48000, 100, false }),
    [](const auto& testInfo) { return std::string(testInfo.param.label); });

TEST(SampleLoading, MonoSoundsOnBothSidesStereoKeepsItsChannels)
{
    TemporaryFolder resources;
    resources.write("instrument.json", instrumentOf(2));
    // right uses a larger, negative scale, so at sample 1 it is -1/4096 while left is 1/65536. A
    // swapped or duplicated channel would show.
    const auto left = ramp(64), right = ramp(64, -1.0f / 4096.0f);
    ASSERT_TRUE(test::writeWav(sampleFile(resources, 0), { left }, 48000));
    ASSERT_TRUE(test::writeWav(sampleFile(resources, 1), { left, right }, 48000));
    Processor p(resources.folder);
    EXPECT_EQ(p.engine.zones[0].left, left);
    EXPECT_EQ(p.engine.zones[0].right, left);
    EXPECT_EQ(p.engine.zones[1].left, left);
    EXPECT_EQ(p.engine.zones[1].right, right);
}

TEST(SampleLoading, NonFiniteValuesReadAsZero)
{
    TemporaryFolder resources;
    resources.write("instrument.json", instrumentOf(1));
    std::vector<float> values{ 0.5f,
                               std::numeric_limits<float>::quiet_NaN(),
                               std::numeric_limits<float>::infinity(),
                               -std::numeric_limits<float>::infinity(),
                               1.0e-40f,
                               -0.25f };
    ASSERT_TRUE(test::writeWav(sampleFile(resources, 0), { values }, 48000));
    Processor p(resources.folder);
    // NaN and both infinities become 0, and the subnormal 1.0e-40 passes through unchanged. The
    // mono file puts the same cleaned values on both sides.
    const std::vector<float> expected{ 0.5f, 0.0f, 0.0f, 0.0f, 1.0e-40f, -0.25f };
    EXPECT_EQ(p.engine.zones[0].left, expected);
    EXPECT_EQ(p.engine.zones[0].right, expected);
}

TEST(SampleLoading, BudgetRefusesWhatNoLongerFitsButTakesALaterSmallFile)
{
    // Five 30 s files at 192 kHz use 5 x 46080000 of the 268435456 bytes; a sixth does not fit.
    TemporaryFolder resources;
    resources.write("instrument.json", instrumentOf(7));
    // 30 s at 192 kHz is 5760000 frames, and 46080000 bytes is that many frames at 8 bytes each.
    // After five files, 268435456 - 230400000 = 38035456 bytes remain. That is too few for a sixth
    // full file but ample for file 6's 1000 frames, so a refusal does not stop later loading.
    const int full = 30 * 192000;
    const std::vector<float> silence(static_cast<std::size_t>(full), 0.0f);
    for (int i = 0; i < 6; ++i)
        ASSERT_TRUE(test::writeWav(sampleFile(resources, i), { silence }, 192000, 16));
    ASSERT_TRUE(test::writeWav(sampleFile(resources, 6), { ramp(1000) }, 48000, 16));
    Processor p(resources.folder);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(p.engine.zones[static_cast<std::size_t>(i)].length(), full) << i;
    EXPECT_TRUE(p.engine.zones[5].empty());
    EXPECT_EQ(p.engine.zones[6].length(), 1000);
}

TEST(SampleLoading, BrokenFilesLeaveTheRestOfTheInstrumentPlaying)
{
    TemporaryFolder resources;
    resources.write("instrument.json", instrumentOf(4));
    // 000: a text file; 001: truncated in its header; 002: claims more frames than it holds; 003: fine.
    sampleFile(resources, 0).getParentDirectory().createDirectory();
    sampleFile(resources, 0).replaceWithText("this is not a sound");
    // File 003 is written first because files 001 and 002 are cut from its bytes.
    ASSERT_TRUE(test::writeWav(sampleFile(resources, 3), { ramp(4800) }, 48000, 16));
    juce::MemoryBlock whole;
    ASSERT_TRUE(sampleFile(resources, 3).loadFileAsData(whole));
    // Keeps only the first 30 bytes, which ends inside the WAV header.
    sampleFile(resources, 1).replaceWithData(whole.getData(), 30);
    // Dropping the last 4000 bytes of 16-bit mono data removes 2000 of the 4800 frames, while the
    // intact header still declares 4800.
    sampleFile(resources, 2).replaceWithData(whole.getData(), whole.getSize() - 4000);

    Processor p(resources.folder);
    EXPECT_TRUE(p.engine.zones[0].empty());
    EXPECT_TRUE(p.engine.zones[1].empty());
    EXPECT_EQ(p.engine.zones[3].length(), 4800);
    // The short file either is refused or keeps its declared length with zeros where data is missing.
    if (!p.engine.zones[2].empty())
    {
        EXPECT_EQ(p.engine.zones[2].length(), 4800);
        EXPECT_EQ(p.engine.zones[2].left.back(), 0.0f);
    }
    // Broken files still count toward the parameters: four samples give four parameter sets.
    EXPECT_EQ(p.getParameters().size(), test::parameterCountFor(4));
}

} // namespace
} // namespace vorlan
