/*
 * Checks SampleZone's analysis. After analyse, a zone holds a hop size taken from its sample rate
 * and one FrameAnalysis per hop, each with a sounding flag and a pitch period in samples. It also
 * holds a list of onset sample positions, which starts at 0 in every case here. The fixtures build
 * mono or stereo zones from generated sines and constants, so expected periods follow from rate /
 * frequency, for example 48000 / 220 = 218.18 samples. The free functions analysisHop,
 * decimationFactor, pitchWindowMax and longestLag give the sizes the analysis works with and are
 * checked against a table.
 */
#include "SampleZone.h"
#include "support/ZoneFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace vorlan
{

using fixtures::constant;
using fixtures::joined;
using fixtures::monoZone;
using fixtures::sine;
using fixtures::stereoZone;

TEST(SampleZone, UnloadedZoneIsEmptyAndUnanalysed)
{
    // Before analyse, a default zone has rate 48000 but a hop of 1, not the 576 that analyse sets
    // for that rate.
    const SampleZone zone;
    EXPECT_TRUE(zone.empty());
    EXPECT_TRUE(zone.right.empty());
    EXPECT_EQ(zone.sampleRate, 48000.0);
    EXPECT_EQ(zone.hop, 1);
    EXPECT_TRUE(zone.frames.empty());
    EXPECT_TRUE(zone.onsets.empty());
}

TEST(SampleZone, AnalysingNothingGivesHopAndLeadingOnsetOnly)
{
    SampleZone zone;
    zone.sampleRate = 44100.0;
    // Even with no samples, analyse sets the hop for 44100 Hz and records the leading onset 0.
    zone.analyse();
    EXPECT_EQ(zone.hop, 529);
    EXPECT_TRUE(zone.frames.empty());
    EXPECT_EQ(zone.onsets, std::vector<int>{ 0 });
}

struct RateSizes
{
    double rate;
    int hop;
    int decimation;
    int windowMax;
    int lags;
};

TEST(SampleZone, DerivedSizesAtCommonRates)
{
    // Each hop equals rate × 0.012 rounded to the nearest sample. For example, 44100 gives 529.2,
    // rounded to 529, and 22050 gives 264.6, rounded to 265.
    const RateSizes table[] = {
        { 8000, 96, 2, 72, 95 },      { 11025, 132, 2, 99, 131 }, { 22050, 265, 5, 79, 105 },
        { 44100, 529, 11, 72, 95 },   { 48000, 576, 12, 71, 95 }, { 96000, 1152, 24, 71, 95 },
        { 192000, 2304, 48, 71, 95 },
    };
    for (const RateSizes& row : table)
    {
        SCOPED_TRACE(row.rate);
        EXPECT_EQ(analysisHop(row.rate), row.hop);
        const int decimation = decimationFactor(row.rate);
        EXPECT_EQ(decimation, row.decimation);
        EXPECT_EQ(pitchWindowMax(row.rate, decimation), row.windowMax);
        EXPECT_EQ(longestLag(row.rate, decimation), row.lags);

        // A tenth of a second at that rate: one frame per hop, the last one short.
        const int n = static_cast<int>(row.rate / 10) + 1;
        const SampleZone zone = monoZone(sine(n, 220.0, row.rate, 0.5), row.rate);
        EXPECT_EQ(zone.hop, row.hop);
        // At 48000 Hz, n is 4801, and (4801 + 575) / 576 = 9 frames: eight full hops plus one of
        // 193 samples.
        EXPECT_EQ(zone.frames.size(), static_cast<std::size_t>((n + row.hop - 1) / row.hop));
    }
}

TEST(SampleZone, SteadyToneHasItsPeriodInEveryFrame)
{
    const SampleZone zone = monoZone(sine(48000, 220.0, 48000.0, 0.5), 48000.0);
    EXPECT_EQ(zone.hop, 576);
    // 48000 / 576 = 83.3, rounded up to 84 frames. The expected period 48000 / 220 = 218.18 must
    // fall between the bounds in every frame, the short last one included.
    ASSERT_EQ(zone.frames.size(), 84u);
    for (std::size_t j = 0; j < zone.frames.size(); ++j)
    {
        SCOPED_TRACE(j);
        EXPECT_TRUE(zone.frames[j].sounding);
        EXPECT_GT(zone.frames[j].period, 218.0);
        EXPECT_LT(zone.frames[j].period, 218.3);
    }
    EXPECT_EQ(zone.onsets, std::vector<int>{ 0 });
}

TEST(SampleZone, OnsetAfterSilenceSitsAtTheFirstAudibleSample)
{
    const SampleZone zone = monoZone(joined(constant(1000, 0.0f), sine(48000, 220.0, 48000.0, 0.5)), 48000.0);
    EXPECT_FALSE(zone.frames[0].sounding);
    EXPECT_EQ(zone.frames[0].period, 0.0);
    EXPECT_TRUE(zone.frames[1].sounding);
    // Frame 0 covers samples 0 to 575, all zero, and frame 1 covers 576 to 1151. An onset at 1001
    // rather than 576 shows that onsets are placed on a sample, not on the start of the frame
    // where sound begins.
    EXPECT_EQ(zone.onsets, (std::vector<int>{ 0, 1001 }));
}

TEST(SampleZone, SuddenRiseInLevelIsAnOnset)
{
    const std::vector<float> quiet = sine(10000, 220.0, 48000.0, 0.01);
    const std::vector<float> loud = sine(38000, 220.0, 48000.0, 0.5, 10000);
    const SampleZone zone = monoZone(joined(quiet, loud), 48000.0);
    // Amplitude rises fiftyfold, 2500 times in energy, at sample 10000. That sample lies inside
    // frame 17 (9792 to 10367), yet the onset is reported at 10000 itself.
    EXPECT_EQ(zone.onsets, (std::vector<int>{ 0, 10000 }));
}

// Levels per hop frame of a constant signal, so every onset lands on the first sample of its frame.
static SampleZone levelsZone(const std::vector<float>& levels)
{
    // Frame k starts at sample k × 576, so an onset in frame 4 reads 2304, frame 5 reads 2880, and
    // frame 8 reads 4608.
    std::vector<float> samples;
    for (float level : levels)
        samples = joined(samples, constant(576, level));
    return monoZone(samples, 48000.0);
}

TEST(SampleZone, EnergyJumpsNeedSpacingButSoundAfterSilenceDoesNot)
{
    struct Case
    {
        const char* name;
        std::vector<float> levels;
        std::vector<int> onsets;
    };
    const float base = 0.01f;
    // A jump from 0.01 to 0.1 is 100 times in energy. A second jump three hops after an onset
    // (frames 4 and 7) is dropped, while four hops (frames 4 and 8) is accepted. A jump in frame 3
    // is too close to the leading 0. Scaling by sqrt(11) and sqrt(13) multiplies energy by 11 and
    // 13, which puts the rise threshold between them. Sound after a silent frame needs neither
    // spacing nor a rise: 3456 is two hops after 2304, and 0.001 is quieter than 0.5.
    const Case cases[] = {
        { "second jump three hops after the first", { base, base, base, base, 0.1f, 0.1f, 0.1f, 1.0f }, { 0, 2304 } },
        { "second jump four hops after the first",
          { base, base, base, base, 0.1f, 0.1f, 0.1f, 0.1f, 1.0f },
          { 0, 2304, 4608 } },
        { "jump too early after the start", { base, base, base, 0.1f }, { 0 } },
        { "rise of eleven times", { base, base, base, base, base, base * std::sqrt(11.0f) }, { 0 } },
        { "rise of thirteen times", { base, base, base, base, base, base * std::sqrt(13.0f) }, { 0, 2880 } },
        { "sound one hop after a silent frame", { base, base, base, base, 0.1f, 0.0f, 0.1f }, { 0, 2304, 3456 } },
        { "quieter sound after silence", { 0.5f, 0.0f, 0.001f }, { 0, 1152 } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(levelsZone(c.levels).onsets, c.onsets);
    }
}

TEST(SampleZone, ShortZoneSoundsWithoutPeriod)
{
    // At 48000 Hz the decimated signal needs 16 + 95 values for a window; 1320 samples give 110.
    const SampleZone shortZone = monoZone(sine(1320, 220.0, 48000.0, 0.5), 48000.0);
    // 1320 samples make three frames, two full hops and 168 samples. All sound, but none gets a
    // period. At 2400 samples the decimated signal has 200 values, enough for a window, so frame 0
    // finds about 48000 / 220.
    ASSERT_EQ(shortZone.frames.size(), 3u);
    for (const FrameAnalysis& frame : shortZone.frames)
    {
        EXPECT_TRUE(frame.sounding);
        EXPECT_EQ(frame.period, 0.0);
    }

    const SampleZone longerZone = monoZone(sine(2400, 220.0, 48000.0, 0.5), 48000.0);
    EXPECT_NEAR(longerZone.frames[0].period, 218.18, 0.5);
}

TEST(SampleZone, SteadyLevelHasNoPeriod)
{
    // Every lag correlates equally, so no lag rises above its neighbour.
    const SampleZone zone = monoZone(constant(9600, 0.25f), 48000.0);
    // 9600 samples give 17 frames, each sounding because the level is nonzero.
    for (const FrameAnalysis& frame : zone.frames)
    {
        EXPECT_TRUE(frame.sounding);
        EXPECT_EQ(frame.period, 0.0);
    }
}

TEST(SampleZone, NearSilenceIsSilent)
{
    // Each sample squares to about 9.8e-13. With no frame sounding, the onset list keeps only its
    // leading 0.
    const SampleZone zone = stereoZone(constant(4800, 0.99e-6f), constant(4800, -0.99e-6f), 48000.0);
    for (const FrameAnalysis& frame : zone.frames)
    {
        EXPECT_FALSE(frame.sounding);
        EXPECT_EQ(frame.period, 0.0);
    }
    EXPECT_EQ(zone.onsets, std::vector<int>{ 0 });
}

TEST(SampleZone, PitchFollowsTheLouderChannelAndTheLeftOnATie)
{
    // The rectified tone has exactly the same energy but half the period.
    const std::vector<float> tone = sine(9600, 220.0, 48000.0, 0.5);
    std::vector<float> rectified = tone;
    for (float& v : rectified)
        v = std::fabs(v);

    const SampleZone tie = stereoZone(tone, rectified, 48000.0);
    // With equal energy on both sides, the left tone decides, giving 48000 / 220 ≈ 218.18.
    EXPECT_NEAR(tie.frames[4].period, 218.18, 0.5);

    std::vector<float> louder = rectified;
    for (float& v : louder)
        v *= 1.001f;
    const SampleZone rightWins = stereoZone(tone, louder, 48000.0);
    // Scaling the right channel by 1.001 makes it louder, and its half period of 109.09 wins.
    EXPECT_NEAR(rightWins.frames[4].period, 109.09, 0.5);

    const SampleZone leftLouder = stereoZone(louder, tone, 48000.0);
    // Swapping the sides shows that loudness, not the side, picks the channel.
    EXPECT_NEAR(leftLouder.frames[4].period, 109.09, 0.5);
}

TEST(SampleZone, ShortLastFrameAveragesOverItsOwnLength)
{
    // Ten samples at 2e-6: loud enough over ten samples, silent if spread over a whole hop.
    const SampleZone zone = monoZone(joined(constant(576, 0.0f), constant(10, 2e-6f)), 48000.0);
    ASSERT_EQ(zone.frames.size(), 2u);
    EXPECT_FALSE(zone.frames[0].sounding);
    EXPECT_TRUE(zone.frames[1].sounding);
    EXPECT_EQ(zone.onsets, (std::vector<int>{ 0, 576 }));
}

TEST(SampleZone, AnalysisOfMixedMaterialKeepsItsGuarantees)
{
    // Bursts of different pitches, levels and lengths with gaps, at a rate whose hop is not a multiple of D.
    const double rate = 44100.0;
    std::vector<float> samples;
    const double pitches[] = { 110.0, 440.0, 95.0, 800.0, 330.0 };
    int length = 3000;
    for (double pitch : pitches)
    {
        samples = joined(samples, sine(length, pitch, rate, 0.3));
        samples = joined(samples, sine(length / 2, pitch * 1.5, rate, 0.9));
        samples = joined(samples, constant(length / 3, 0.0f));
        // Burst lengths grow as 3000, 5100, 7200, 9300 and 11400. Each burst is a tone, then a
        // louder tone at 1.5 times the pitch for half as long, then a gap a third as long.
        length += 2100;
    }
    const SampleZone zone = monoZone(samples, rate);
    const int n = zone.length();
    const double decimation = decimationFactor(rate);
    const double lags = longestLag(rate, decimationFactor(rate));

    ASSERT_EQ(zone.frames.size(), static_cast<std::size_t>((n + zone.hop - 1) / zone.hop));
    int periods = 0;
    for (const FrameAnalysis& frame : zone.frames)
    {
        if (frame.period == 0.0)
            continue;
        ++periods;
        EXPECT_TRUE(frame.sounding);
        // At 44100 Hz the decimation is 11 and longestLag is 95. Every period found must therefore
        // exceed 16.5 samples and stay at or below 94.5 × 11 = 1039.5.
        EXPECT_GT(frame.period, 1.5 * decimation);
        EXPECT_LE(frame.period, (lags - 0.5) * decimation);
    }
    EXPECT_GT(periods, 0);

    // With five separated bursts, at least five onsets are expected.
    ASSERT_GE(zone.onsets.size(), 5u);
    EXPECT_EQ(zone.onsets[0], 0);
    for (std::size_t i = 1; i < zone.onsets.size(); ++i)
    {
        const int onset = zone.onsets[i];
        // Consecutive onsets must be at least one hop (529 here) apart, lie inside the zone, and
        // fall in a sounding frame.
        EXPECT_GE(onset - zone.onsets[i - 1], zone.hop);
        ASSERT_LT(onset, n);
        EXPECT_TRUE(zone.frames[static_cast<std::size_t>(onset / zone.hop)].sounding);
    }
}

} // namespace vorlan
