#include "SampleEngine.h"
#include "support/ZoneFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace vorlan
{

using fixtures::monoZone;
using fixtures::sine;

// A keyed voice as a start leaves it.
static Voice freshVoice(const SampleZone& zone)
{
    Voice voice;
    voice.sample = 0;
    voice.note = 60;
    voice.channel = 1;
    voice.nextSplice = zone.hop;
    return voice;
}

static std::vector<float> ramp(int count)
{
    std::vector<float> values(static_cast<std::size_t>(count));
    for (int k = 0; k < count; ++k)
        values[static_cast<std::size_t>(k)] = static_cast<float>(k);
    return values;
}

// Lag between minLag and maxLag with the highest normalised correlation over the window.
static int dominantPeriod(const std::vector<double>& signal, int begin, int window, int minLag, int maxLag)
{
    int best = 0;
    double bestScore = -2.0;
    for (int lag = minLag; lag <= maxLag; ++lag)
    {
        double cross = 0.0;
        double e0 = 0.0;
        double e1 = 0.0;
        for (int i = begin; i < begin + window; ++i)
        {
            const double a = signal[static_cast<std::size_t>(i)];
            const double b = signal[static_cast<std::size_t>(i + lag)];
            cross += a * b;
            e0 += a * a;
            e1 += b * b;
        }
        const double score = cross / std::sqrt(e0 * e1);
        if (score > bestScore)
        {
            bestScore = score;
            best = lag;
        }
    }
    return best;
}

class PitchShiftedReading : public ::testing::Test
{
protected:
    std::unique_ptr<SampleEngine> engine = std::make_unique<SampleEngine>();
    // One second of a steady 220 Hz tone at 48000 Hz: onsets {0}, every frame sounding.
    SampleZone tone = monoZone(sine(48000, 220.0, 48000.0, 0.5), 48000.0);

    // Reads frames until the voice's age reaches `age`, as the render loop would.
    void runTo(Voice& voice, const SampleZone& zone, double step, int age)
    {
        while (voice.age < age)
        {
            engine->readPitchShifted(voice, zone, step);
            ++voice.age;
        }
    }
};

TEST_F(PitchShiftedReading, StepOfOneAtEqualRatesReturnsTheSamples)
{
    const SampleZone zone =
        fixtures::stereoZone(sine(3000, 330.0, 48000.0, 0.7), sine(3000, 97.0, 48000.0, 0.2), 48000.0);
    Voice voice = freshVoice(zone);
    for (int k = 0; k < zone.length(); ++k)
    {
        const WideFrame out = engine->readPitchShifted(voice, zone, 1.0);
        ASSERT_EQ(out.left, zone.left[static_cast<std::size_t>(k)]) << k;
        ASSERT_EQ(out.right, zone.right[static_cast<std::size_t>(k)]) << k;
        ++voice.age;
    }
    EXPECT_EQ(voice.fadeLeft, 0.0);
    EXPECT_EQ(voice.onsetIndex, 0);
}

TEST_F(PitchShiftedReading, StepsUpToOneReadPlainlyAndRunOutToSilence)
{
    struct Case
    {
        double zoneRate;
        double hostRate;
        double step;
        double increment; // zone samples per host frame
    };
    const Case cases[] = { { 48000, 48000, 0.75, 0.75 }, { 24000, 48000, 1.0, 0.5 }, { 96000, 48000, 0.25, 0.5 } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.zoneRate);
        engine->hostRate = c.hostRate;
        SampleZone zone;
        zone.left = ramp(100);
        zone.right = zone.left;
        for (float& v : zone.right)
            v = -v;
        zone.sampleRate = c.zoneRate;
        zone.analyse();

        Voice voice = freshVoice(zone);
        voice.fadeLeft = 5.0; // a plain read cancels a crossfade
        const double nextSplice = voice.nextSplice;
        for (int t = 0; t < 250; ++t)
        {
            const double position = t * c.increment;
            const WideFrame out = engine->readPitchShifted(voice, zone, c.step);
            // The ramp's value is its position; the last sample is held, then silence.
            const double expected = position < 100.0 ? std::min(position, 99.0) : 0.0;
            ASSERT_EQ(out.left, expected) << t;
            ASSERT_EQ(out.right, -expected) << t;
            ++voice.age;
        }
        EXPECT_EQ(voice.fadeLeft, 0.0);
        EXPECT_EQ(voice.nextSplice, nextSplice);
        EXPECT_EQ(voice.onsetIndex, 0);
    }
}

TEST_F(PitchShiftedReading, OctaveUpKeepsDurationAndDoublesThePitch)
{
    // At equal rates the note lasts the zone's 48000 samples.
    Voice voice = freshVoice(tone);
    std::vector<double> output;
    std::vector<int> spliceAges;
    double firstSpliceFrom = 0.0;
    while (voice.age < tone.length())
    {
        const double before = voice.readPos;
        output.push_back(engine->readPitchShifted(voice, tone, 2.0).left);
        // A splice sets a half-hop crossfade, which has run one frame when the call returns.
        if (voice.fadeLeft == 287.0)
        {
            if (spliceAges.empty())
                firstSpliceFrom = before;
            spliceAges.push_back(voice.age);
        }
        if (voice.age == 576)
        {
            EXPECT_EQ(voice.readPos, 578.0);
        }
        ++voice.age;
    }

    ASSERT_EQ(spliceAges.size(), 83u);
    for (std::size_t i = 0; i < spliceAges.size(); ++i)
        EXPECT_EQ(spliceAges[i], 576 * static_cast<int>(i + 1));
    EXPECT_EQ(firstSpliceFrom, 1152.0);

    // 440 Hz is a period of 109.1 output frames, everywhere in the note.
    for (int begin = 0; begin + 2048 + 150 <= static_cast<int>(output.size()); begin += 4000)
    {
        SCOPED_TRACE(begin);
        const int period = dominantPeriod(output, begin, 2048, 60, 150);
        EXPECT_GE(period, 108);
        EXPECT_LE(period, 110);
    }
}

TEST_F(PitchShiftedReading, SpliceAlignsToWholePeriodsUnlessThereIsNone)
{
    // At the second splice the read position is 1728 and the nominal one 1152.
    Voice aligned = freshVoice(tone);
    runTo(aligned, tone, 2.0, 1152);
    ASSERT_EQ(aligned.readPos, 1728.0);
    engine->readPitchShifted(aligned, tone, 2.0);
    const double moved = aligned.fadePos - 2.0 - (aligned.readPos - 2.0);
    const double period = tone.frames[2].period;
    EXPECT_NEAR(std::remainder(moved, period), 0.0, 1e-9);
    EXPECT_LE(std::abs(aligned.readPos - 2.0 - 1152.0), period / 2);
    EXPECT_NE(aligned.readPos - 2.0, 1152.0);

    SampleZone unpitched = tone;
    for (FrameAnalysis& frame : unpitched.frames)
        frame.period = 0.0;
    Voice plain = freshVoice(unpitched);
    runTo(plain, unpitched, 2.0, 1153);
    EXPECT_EQ(plain.readPos, 1154.0);
    EXPECT_EQ(plain.fadePos, 1730.0);
}

TEST_F(PitchShiftedReading, CrossfadeFollowsASmoothstepFromOldToNew)
{
    struct Point
    {
        int framesIntoFade;
        double oldWeight;
    };
    // Half a hop is 288 frames at b = 1: u = 1, 0.75, 0.5, 0.25.
    const Point points[] = { { 0, 1.0 }, { 72, 0.84375 }, { 144, 0.5 }, { 216, 0.15625 } };
    for (const Point& point : points)
    {
        SCOPED_TRACE(point.framesIntoFade);
        Voice voice = freshVoice(tone);
        runTo(voice, tone, 2.0, 576 + point.framesIntoFade);
        double oldPos = voice.readPos;
        double newPos = voice.readPos;
        if (point.framesIntoFade > 0)
            oldPos = voice.fadePos;
        else
            newPos = 576.0; // the splice happens inside this call
        const double oldValue = tone.left[static_cast<std::size_t>(oldPos)];
        const double newValue = tone.left[static_cast<std::size_t>(newPos)];
        const WideFrame out = engine->readPitchShifted(voice, tone, 2.0);
        EXPECT_NEAR(out.left, newValue + point.oldWeight * (oldValue - newValue), 1e-12);
    }
}

TEST_F(PitchShiftedReading, RisingAboveOneSplicesAtOnceWhenTheTestIsOverdue)
{
    Voice voice = freshVoice(tone);
    runTo(voice, tone, 1.0, 1000);
    ASSERT_EQ(voice.nextSplice, 576.0);
    runTo(voice, tone, 2.0, 1001);
    EXPECT_EQ(voice.fadeLeft, 287.0);
    EXPECT_EQ(voice.nextSplice, 1576.0); // a hop after the nominal position, not after the missed test
    EXPECT_EQ(voice.readPos, 1002.0);
}

TEST_F(PitchShiftedReading, SilentFrameDefersTheSpliceByAHop)
{
    SampleZone zone = tone;
    zone.frames[1].sounding = false;
    Voice voice = freshVoice(zone);
    runTo(voice, zone, 2.0, 577);
    EXPECT_EQ(voice.readPos, 1154.0); // read straight on
    EXPECT_EQ(voice.fadeLeft, 0.0);
    EXPECT_EQ(voice.nextSplice, 1152.0);

    runTo(voice, zone, 2.0, 1153);
    EXPECT_EQ(voice.fadeLeft, 287.0);
}

TEST_F(PitchShiftedReading, PassingAnOnsetJumpsThereAndStopsTheCrossfade)
{
    SampleZone zone = tone;
    zone.onsets = { 0, 700 };
    Voice voice = freshVoice(zone);
    runTo(voice, zone, 2.0, 700);
    ASSERT_GT(voice.fadeLeft, 0.0); // the splice at 576 is still fading

    const WideFrame out = engine->readPitchShifted(voice, zone, 2.0);
    EXPECT_EQ(out.left, zone.left[700]);
    EXPECT_EQ(voice.fadeLeft, 0.0);
    EXPECT_EQ(voice.onsetIndex, 1);
    EXPECT_EQ(voice.readPos, 702.0);
    EXPECT_EQ(voice.nextSplice, 1276.0);

    // Several onsets passed at once: the reading lands on the last of them.
    zone.onsets = { 0, 100, 200, 300, 5000 };
    Voice late = freshVoice(zone);
    late.age = 350;
    EXPECT_EQ(engine->readPitchShifted(late, zone, 2.0).left, zone.left[300]);
    EXPECT_EQ(late.onsetIndex, 3);
}

TEST_F(PitchShiftedReading, SegmentEndHoldsItsLastSampleAndReadsSilenceBeyond)
{
    SampleZone zone;
    zone.left = ramp(2000);
    zone.right = zone.left;
    zone.analyse();
    zone.onsets = { 0, 1000 };

    EXPECT_EQ(zone.readAt(1999.5, 2000).left, 1999.0);
    EXPECT_EQ(zone.readAt(2000.0, 2000).left, 0.0);
    EXPECT_EQ(zone.readAt(-0.25, 2000).left, 0.0);

    Voice voice = freshVoice(zone);
    voice.age = 10;
    voice.nextSplice = 1e9;
    voice.readPos = 999.5;
    EXPECT_EQ(engine->readPitchShifted(voice, zone, 2.0).left, 999.0);
    ++voice.age;
    EXPECT_EQ(engine->readPitchShifted(voice, zone, 2.0).left, 0.0);

    // The faded-out side reads silence once it is past the segment too.
    voice.readPos = 500.0;
    voice.fadePos = 1000.0;
    voice.fadeLeft = zone.hop * spliceFadeHops;
    EXPECT_EQ(engine->readPitchShifted(voice, zone, 2.0).left, 0.0);
}

} // namespace vorlan
