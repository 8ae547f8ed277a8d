/*
 * Pins down LinearRamp, a per-frame linear glide from current to target. setLength fixes the frame
 * count, snap jumps, retarget starts a full-length ramp from wherever current stands, and advance
 * steps one frame and lands exactly on target at the last. The final test runs the ramp beside
 * juce::SmoothedValue through the same random operations and demands identical bits, so the other
 * tests here also describe that reference.
 */
#include "LinearRamp.h"

#include <gtest/gtest.h>
#include <juce_audio_basics/juce_audio_basics.h>

#include <bit>
#include <cmath>
#include <limits>
#include <random>

namespace vorlan
{

// The length must be set before retarget, since without one retarget jumps instead of ramping (see
// WithoutLengthRetargetJumps).
static LinearRamp runningRamp(float from, float to, std::int32_t length)
{
    LinearRamp ramp;
    ramp.setLength(length);
    ramp.snap(from);
    ramp.retarget(to);
    return ramp;
}

TEST(LinearRamp, LandsExactlyOnTargetAtItsLastFrame)
{
    LinearRamp ramp = runningRamp(0.0f, 0.7f, 7);
    // Compared exactly because both sides compute the step the same way, 0.7f divided by 7 frames.
    EXPECT_EQ(ramp.increment, 0.7f / 7.0f);

    float expected = 0.0f;
    for (int frame = 1; frame < 7; ++frame)
    {
        expected += ramp.increment;
        EXPECT_EQ(ramp.advance(), expected) << "frame " << frame;
        EXPECT_EQ(ramp.stepsLeft, 7 - frame);
    }
    // Six float additions of the step leave the sum just off 0.7, so the last frame must set
    // current to target rather than add once more.
    EXPECT_NE(expected + ramp.increment, 0.7f) << "the sum alone would miss the target";
    EXPECT_EQ(ramp.advance(), 0.7f);
    EXPECT_EQ(ramp.stepsLeft, 0);
    EXPECT_EQ(ramp.current, 0.7f);

    // Settled: returns the target and changes nothing.
    EXPECT_EQ(ramp.advance(), 0.7f);
    EXPECT_EQ(ramp.stepsLeft, 0);
}

TEST(LinearRamp, RetargetMidwayStartsAFullRampFromTheValueReached)
{
    LinearRamp ramp = runningRamp(0.0f, 1.0f, 10);
    for (int frame = 0; frame < 4; ++frame)
        ramp.advance();
    const float reached = ramp.current;

    // Four frames in, current is about 0.4. The new ramp covers the way to -1 in a full 10 frames,
    // not in the 6 that were left.
    ramp.retarget(-1.0f);
    EXPECT_EQ(ramp.current, reached);
    EXPECT_EQ(ramp.target, -1.0f);
    EXPECT_EQ(ramp.stepsLeft, 10);
    EXPECT_EQ(ramp.increment, (-1.0f - reached) / 10.0f);
}

TEST(LinearRamp, WithoutLengthRetargetJumps)
{
    LinearRamp ramp;
    ramp.retarget(0.7f);
    EXPECT_EQ(ramp.current, 0.7f);
    EXPECT_EQ(ramp.target, 0.7f);
    EXPECT_EQ(ramp.stepsLeft, 0);
    EXPECT_EQ(ramp.advance(), 0.7f);
}

TEST(LinearRamp, SnapJumpsAndKeepsTheIncrement)
{
    LinearRamp ramp = runningRamp(0.0f, 1.0f, 4);
    ramp.advance();
    ramp.snap(0.2f);
    EXPECT_EQ(ramp.current, 0.2f);
    EXPECT_EQ(ramp.target, 0.2f);
    EXPECT_EQ(ramp.stepsLeft, 0);
    EXPECT_EQ(ramp.increment, 0.25f);
}

TEST(LinearRamp, SetLengthJumpsToTheTargetItHad)
{
    LinearRamp ramp = runningRamp(0.0f, 1.0f, 4);
    ramp.advance();
    // Changing the length abandons the ramp under way: current goes straight to 1, the target it
    // was heading for.
    ramp.setLength(576);
    EXPECT_EQ(ramp.length, 576);
    EXPECT_EQ(ramp.current, 1.0f);
    EXPECT_EQ(ramp.stepsLeft, 0);
}

TEST(LinearRamp, RetargetWithinToleranceLeavesARunningRampAlone)
{
    constexpr float inf = std::numeric_limits<float>::infinity();
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        const char* what;
        float target;
        float value;
        bool disturbs;
    };
    const Case cases[] = {
        { "same value", 0.5f, 0.5f, false },
        { "one bit above", 0.5f, std::nextafter(0.5f, 1.0f), false },
        { "one bit below", 0.5f, std::nextafter(0.5f, 0.0f), false },
        { "two bits above", 0.5f, std::nextafter(std::nextafter(0.5f, 1.0f), 1.0f), true },
        { "subnormal distance from 0", 0.0f, 1.0e-39f, false },
        { "just above FLT_MIN from 0", 0.0f, 2.0e-38f, true },
        { "infinity onto infinity", inf, inf, false },
        { "finite onto infinity", inf, 1.0f, true },
        { "NaN onto NaN", nan, nan, true },
        { "NaN onto finite", 0.5f, nan, true },
    };
    for (const Case& c : cases)
    {
        LinearRamp ramp;
        ramp.setLength(8);
        ramp.snap(-3.0f);
        // The fields are set by hand to fake a ramp partway towards c.target, with current at -3
        // and 5 of 8 steps left, so any retarget that restarts it shows.
        ramp.target = c.target; // a ramp running towards c.target
        ramp.stepsLeft = 5;
        ramp.increment = 0.125f;

        ramp.retarget(c.value);
        // A retarget counts as ignored only if all three running fields are unchanged. One bit off
        // 0.5 and subnormal distances from 0 are tolerated, equal infinities match, and NaN never
        // matches, not even NaN.
        const bool untouched = ramp.stepsLeft == 5 && ramp.increment == 0.125f && ramp.current == -3.0f;
        EXPECT_EQ(!untouched, c.disturbs) << c.what;
        if (c.disturbs)
        {
            EXPECT_EQ(ramp.stepsLeft, 8) << c.what;
        }
    }
}

// The ramp stands in for JUCE's linear SmoothedValue of float: every operation must match it bit for bit.
TEST(LinearRamp, MatchesJuceSmoothedValueBitForBit)
{
    std::mt19937 random(20240611);
    std::uniform_int_distribution<int> operation(0, 9);
    std::uniform_real_distribution<float> value(-2.0f, 2.0f);
    const float repeats[] = { 0.25f, 1.0f, 0.0f, -0.75f };
    const double rates[] = { 8000.0, 44100.0, 48000.0, 96000.0, 192000.0 };

    LinearRamp ramp;
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> reference;
    for (int step = 0; step < 200000; ++step)
    {
        const int op = operation(random);
        if (op == 0)
        {
            const double rate = rates[static_cast<std::size_t>(step) % std::size(rates)];
            // floor(rate * 0.012) mirrors the frame count reset(rate, 0.012) gives the reference,
            // for example 576 at 48000.
            ramp.setLength(static_cast<std::int32_t>(std::floor(rate * 0.012)));
            reference.reset(rate, 0.012);
        }
        else if (op == 1)
        {
            const float v = repeats[static_cast<std::size_t>(step) % std::size(repeats)];
            ramp.snap(v);
            reference.setCurrentAndTargetValue(v);
        }
        else if (op <= 3)
        {
            // Repeated targets exercise the tolerance test, fresh ones the ramp start.
            const float v = op == 2 ? repeats[static_cast<std::size_t>(step) % std::size(repeats)] : value(random);
            ramp.retarget(v);
            reference.setTargetValue(v);
        }
        else
        {
            const float ours = ramp.advance();
            const float theirs = reference.getNextValue();
            ASSERT_EQ(std::bit_cast<std::uint32_t>(ours), std::bit_cast<std::uint32_t>(theirs)) << "step " << step;
        }
        // State is compared after every operation, not only after advance, so a mismatch is
        // reported at the step that caused it.
        ASSERT_EQ(ramp.current, reference.getCurrentValue()) << "step " << step;
        ASSERT_EQ(ramp.target, reference.getTargetValue()) << "step " << step;
        ASSERT_EQ(ramp.stepsLeft, reference.getNumSamplesToReachTarget()) << "step " << step;
    }
}

} // namespace vorlan
