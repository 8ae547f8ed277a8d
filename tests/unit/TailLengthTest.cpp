/*
 * Tests Processor::getTailLengthSeconds against instruments whose zones hold silent buffers of a
 * chosen length and rate, so only durations, playback mode, note, pitch, release and effect
 * settings shape the tail. TailFixture writes instrument.json into a temporary folder, builds the
 * Processor from it, and then fills the zones in declaration order. Its set method changes
 * parameters through the host path, in each parameter's own units. The cases fix the release rule
 * for a selected sample, pitch scaling in pads and keyboard playback, the empty instrument, the
 * reverb and echo sums, and the reading of NaN values.
 */
#include "GlobalParameters.h"
#include "processor/Processor.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace vorlan
{
namespace
{

using test::TemporaryFolder;

// An instrument whose zones are filled in place: the tail reads only lengths and rates.
class TailFixture : public ::testing::Test
{
protected:
    // Zones are filled by index from 0 in the order given, so each pair must match a declared
    // sample. seconds * rate is truncated to a frame count: 2.0 s at 48000 Hz gives 96000 frames.
    // The right channel copies the left.
    void load(const char* json, std::initializer_list<std::pair<double, double>> zones)
    {
        resources.write("instrument.json", json);
        processor = std::make_unique<Processor>(resources.folder);
        std::size_t i = 0;
        for (const auto& [seconds, rate] : zones)
        {
            auto& zone = processor->engine.zones[i++];
            zone.sampleRate = rate;
            zone.left.assign(static_cast<std::size_t>(seconds * rate), 0.0f);
            zone.right = zone.left;
        }
    }

    // Converts value from the parameter's own range to 0..1 first, so callers pass seconds,
    // semitones or note numbers directly.
    void set(const char* id, float value)
    {
        auto* parameter = processor->parameters.getParameter(id);
        parameter->setValueNotifyingHost(parameter->convertTo0to1(value));
    }

    TemporaryFolder resources;
    std::unique_ptr<Processor> processor;
};

TEST_F(TailFixture, OneSampleSelectedLastsTheReleaseAtMostItsDuration)
{
    load(R"({"samples": [{"note": 60}], "selectedSample": 0})", { { 2.0, 48000 } });
    // At the default release the tail is 0.005 s, 240 frames at 48000 Hz. After release is set to
    // 3 s, cutting the zone to 72000 frames (1.5 s) caps the tail at the sample's duration.
    EXPECT_DOUBLE_EQ(processor->getTailLengthSeconds(), 0.005);
    EXPECT_EQ(juce::roundToIntAccurate(processor->getTailLengthSeconds() * 48000.0), 240);
    set("release", 3.0f);
    processor->engine.zones[0].left.resize(72000);
    EXPECT_DOUBLE_EQ(processor->getTailLengthSeconds(), 1.5);
}

TEST_F(TailFixture, PadsPlaybackTakesEachSampleAtItsOwnRoot)
{
    load(R"({"samples": [{"note": 60}]})", { { 1.0, 44100 } });
    // One second at its root: +12 semitones doubles the playback rate and halves the tail to 0.5
    // s, while -12 halves the rate and doubles it to 2 s.
    EXPECT_DOUBLE_EQ(processor->getTailLengthSeconds(), 1.0);
    set("0_pitch", 12.0f);
    EXPECT_DOUBLE_EQ(processor->getTailLengthSeconds(), 0.5);
    set("0_pitch", -12.0f);
    EXPECT_DOUBLE_EQ(processor->getTailLengthSeconds(), 2.0);
}

TEST_F(TailFixture, KeyboardPlaybackTakesEachSampleDownToItsLowestKey)
{
    load(R"({"samples": [{"note": 48}, {"note": 60}], "playback": "keyboard"})", { { 1.0, 48000 }, { 1.0, 48000 } });
    // The zone at note 48, played down to key 0, is 48 semitones low and lasts 2^4 = 16 times
    // longer: 16 s. Once that zone is empty, the zone at note 60 played down to key 0 gives 2^5 =
    // 32 s.
    EXPECT_DOUBLE_EQ(processor->getTailLengthSeconds(), 16.0);
    processor->engine.zones[0].left.clear(); // an empty zone takes no part
    EXPECT_DOUBLE_EQ(processor->getTailLengthSeconds(), std::exp2(60.0 / 12.0));
}

TEST_F(TailFixture, NoDeclaredSampleHasNoSamplePart)
{
    load("{}", {});
    EXPECT_EQ(processor->getTailLengthSeconds(), 0.0);
    set("sample", 1.0f);
    EXPECT_EQ(processor->getTailLengthSeconds(), 0.0);
}

TEST_F(TailFixture, EffectsAddTheReverbAndTheEchoRepeats)
{
    load("{}", {});
    struct Case
    {
        float space, echo, feedback, time;
        double expected;
    };
    // tap is the echo's delay for a time of 0.233, computed from the float the parameter stores:
    // 1.13 times the time, plus an offset that puts 0.233 at 0.317 s. Feedback multiplies it: 0
    // gives one tap, 0.36 gives 11 and 0.85 gives 58. Any space above 0 adds a fixed 3.5 s.
    const double tap = 1.13 * static_cast<double>(0.233f) + (0.317 - 1.13 * 0.233);
    const Case cases[] = {
        { 0.3f, 0.0f, 0.36f, 0.233f, 3.5 },
        { 1.0f, 0.0f, 0.85f, 1.5f, 3.5 },
        { 0.0f, 0.0f, 0.85f, 1.5f, 0.0 },
        { 0.0f, 0.5f, 0.0f, 0.233f, tap },
        { 0.0f, 0.5f, 0.36f, 0.233f, 11 * tap },
        { 0.0f, 1.0f, 0.85f, 1.5f, 58 * (1.13 * 1.5 + (0.317 - 1.13 * 0.233)) },
        { 0.2f, 0.5f, 0.0f, 0.233f, 3.5 + tap },
    };
    for (const auto& c : cases)
    {
        set("space", c.space);
        set("echo", c.echo);
        set("feedback", c.feedback);
        set("time", c.time);
        EXPECT_NEAR(processor->getTailLengthSeconds(), c.expected, 1e-9)
            << c.space << " " << c.echo << " " << c.feedback << " " << c.time;
    }
    // Eleven taps of about 0.317 s come to about 3.487 s, just under the reverb's 3.5 s.
    EXPECT_NEAR(11 * tap, 3.487, 0.001);
}

// A value that is not a number counts as the voices and the effects read it: the release as its default, a note or
// a pitch as 0. The tail stays a finite duration, which the wrapper would otherwise report as no tail at all.
TEST_F(TailFixture, AValueThatIsNotANumberCountsAsTheVoicesReadIt)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    load(R"({"samples": [{"note": 48}, {"note": 60}], "playback": "keyboard", "selectedSample": 0})",
         { { 2.0, 48000 }, { 1.0, 48000 } });
    set("echo", 0.5f);
    set("space", 0.2f);
    // Taken with release at its default, which a NaN release must reproduce exactly.
    const double atDefault = processor->getTailLengthSeconds();
    processor->globalValues[releaseIndex]->store(nan);
    EXPECT_EQ(processor->getTailLengthSeconds(), atDefault);

    // Key map: sample 1 at note 0 is the lowest sample, so sample 0 now reaches down only to halfway.
    set("sample", 0.0f);
    set("1_note", 0.0f);
    const double noteZero = processor->getTailLengthSeconds();
    set("1_note", 60.0f);
    // The two notes must give different tails, or the NaN check below could pass without the note
    // being read as 0.
    ASSERT_NE(processor->getTailLengthSeconds(), noteZero);
    processor->sampleValues[1].note->store(nan);
    EXPECT_EQ(processor->getTailLengthSeconds(), noteZero);

    processor->sampleValues[1].note->store(60.0f);
    // Measured before sample 0's pitch is touched, so the NaN pitch must leave the tail exactly as
    // measured here.
    const double pitchZero = processor->getTailLengthSeconds();
    processor->sampleValues[0].pitch->store(nan);
    EXPECT_EQ(processor->getTailLengthSeconds(), pitchZero);
}

} // namespace
} // namespace vorlan
