/*
 * Unit tests for EffectChain's per-frame path. The chain is prepared, then updated, and then fed
 * hand-picked StereoFrames through processFrame, with the active flag saying whether a voice is
 * sounding. Each test checks either the output samples or the chain's internal state against
 * hand-derived values: the per-channel filter memory, the echo line's index and fill count, and
 * the ramps. The order prepare, update, processFrame is kept throughout, and a reset is followed
 * by an update before more frames are processed.
 */
#include "EffectChain.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <memory>
#include <numbers>
#include <vector>

namespace vorlan
{

// A prepared chain after its first (snapping) update, so every ramp sits on its target.
static std::unique_ptr<EffectChain> settledChain(const GlobalValues& values, double rate = 48000.0)
{
    auto chain = std::make_unique<EffectChain>();
    // Preparing first matters: the update that follows is the first after prepare, so it jumps
    // every ramp to its target instead of ramping.
    chain->prepare(rate);
    chain->update(values);
    return chain;
}

// Echo on makes the chain non-neutral while leaving the voice stage as plain as it gets;
// its taps read 0 until the line holds as many frames as the delay.
static GlobalValues plainEcho(float echo = 1.0f, float feedback = 0.0f)
{
    // Starting from the defaults means only the echo level and feedback differ from the neutral
    // settings.
    GlobalValues values = defaultGlobalValues();
    values.echo = echo;
    values.feedback = feedback;
    return values;
}

static bool sameBits(float a, float b)
{
    // Comparing bit patterns tells 0.0 from -0.0 and lets a NaN match itself, which plain float
    // equality cannot do.
    return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b);
}

TEST(EffectChainFrame, NeutralPassesFramesBitForBitAndChangesNothing)
{
    auto chain = settledChain(defaultGlobalValues());
    GlobalValues values = defaultGlobalValues();
    // A vibrato change starts a 576-step ramp but leaves the chain neutral, so the bypass below is
    // tested with a ramp mid-flight.
    values.vibrato = 0.8f; // keeps a ramp running that frame processing must not advance
    chain->update(values);
    ASSERT_TRUE(chain->neutral);
    // Planted state values: if a bypassed frame ran any filter or echo code, these would move.
    chain->filters[0].f1Band = 0.25f; // memory a bypassed frame must not move
    chain->echo.writeIndex = 17;
    chain->echo.filled = 17;
    const LinearRamp drive = chain->ramps.drive;
    const LinearRamp vibrato = chain->ramps.vibrato;

    // Signed zeros, a denormal and a NaN would all be altered by almost any arithmetic, so a
    // bit-exact return shows the sample was never touched.
    const float inputs[] = { 0.0f, -0.0f, 1.0f, -1.0f, 0.999f, 1.0e-40f, std::numeric_limits<float>::quiet_NaN() };
    for (float x : inputs)
    {
        for (bool active : { true, false })
        {
            const StereoFrame out = chain->processFrame({ x, -x }, active);
            EXPECT_TRUE(sameBits(out.left, x)) << x;
            EXPECT_TRUE(sameBits(out.right, -x)) << x;
        }
    }
    EXPECT_EQ(chain->filters[0].f1Band, 0.25f);
    EXPECT_EQ(chain->echo.writeIndex, 17u);
    EXPECT_EQ(chain->echo.filled, 17u);
    // The ramps must still be where update left them, meaning processFrame does not advance them
    // while neutral.
    EXPECT_EQ(chain->ramps.drive.stepsLeft, drive.stepsLeft);
    EXPECT_EQ(chain->ramps.vibrato.stepsLeft, vibrato.stepsLeft);
    EXPECT_EQ(chain->ramps.vibrato.current, vibrato.current);
}

TEST(EffectChainFrame, ZeroMixPassesTheVowelStageWhileResonatorsRun)
{
    // With the default voice and vowel the formant mix is 0, and the echo's 11184-frame delay is
    // far beyond 1000 frames, so the output must equal the input exactly.
    auto chain = settledChain(plainEcho());
    for (int frame = 0; frame < 1000; ++frame)
    {
        const float x = 0.6f * std::sin(0.05f * static_cast<float>(frame));
        const StereoFrame out = chain->processFrame({ x, 0.5f * x }, true);
        ASSERT_EQ(out.left, x) << frame;
        ASSERT_EQ(out.right, 0.5f * x) << frame;
        // Tone sits at 1 here, so the tone filter is skipped, yet its memory still tracks the
        // input sample for sample.
        ASSERT_EQ(chain->filters[0].toneState, x) << "the tone memory follows the signal";
    }
    // The resonators keep integrating although their mix is zero, so raising the mix later starts
    // from a running state.
    EXPECT_NE(chain->filters[0].f1Band, 0.0f);
    EXPECT_NE(chain->filters[1].f2Low, 0.0f);
}

// A resonator's band output at its centre frequency has a gain of 1 / damping.
TEST(EffectChainFrame, ResonatorsPeakAtTheirFormantsWithTheirDamping)
{
    struct Case
    {
        const char* what;
        double hz;
        // This is a pointer-to-member, so one loop can read either the first or the second
        // resonator's band output.
        float ChannelFilterState::*band;
        float damping;
    };
    const Case cases[] = {
        { "first formant", 750.0, &ChannelFilterState::f1Band, 0.65f },
        { "second formant", 1815.0, &ChannelFilterState::f2Band, 0.7f },
    };
    for (const Case& c : cases)
    {
        auto chain = settledChain(plainEcho());
        float peak = 0.0f;
        for (int frame = 0; frame < 10000; ++frame)
        {
            // This is a 0.5-amplitude sine at the formant's own frequency, sampled at 48 kHz.
            const auto x = static_cast<float>(0.5 * std::sin(2.0 * std::numbers::pi * c.hz * frame / 48000.0));
            chain->processFrame({ x, x }, true);
            // The first 5000 frames are skipped so the start-up transient does not count toward
            // the peak.
            if (frame > 5000)
                peak = std::max(peak, std::abs(chain->filters[0].*c.band));
        }
        // The expected peak is the input amplitude times 1/damping. For example, 0.5 / 0.65 ≈
        // 0.769 for the first formant.
        EXPECT_NEAR(peak, 0.5f / c.damping, 0.002f) << c.what;
        // Both channels get identical input, so their resonator states must match exactly.
        EXPECT_EQ(chain->filters[1].*c.band, chain->filters[0].*c.band) << c.what;
    }
}

TEST(EffectChainFrame, VowelStageShapesTheSignal)
{
    GlobalValues values = plainEcho();
    values.vowel = 0.95f; // full mix
    auto chain = settledChain(values);
    const float c1 = chain->ramps.formant1.current;
    const float c2 = chain->ramps.formant2.current;

    // By hand for a step input: both resonators' first frames, full blend.
    const float x = 0.5f;
    const float f1Low = 0.0f;
    // On the first frame the low-pass memory is still 0, so each band output is just its
    // coefficient times the input.
    const float f1Band = c1 * (x - f1Low);
    const float f2Band = c2 * x;
    const StereoFrame out = chain->processFrame({ x, x }, true);
    // The expected value blends the two bands and the dry input with weights 0.45, 0.32 and 0.55.
    EXPECT_FLOAT_EQ(out.left, 0.45f * f1Band + 0.32f * f2Band + 0.55f * x);
    EXPECT_EQ(out.left, out.right);

    const StereoFrame second = chain->processFrame({ x, x }, true);
    EXPECT_NE(second.left, out.left);
    // After the second frame, the first resonator's low state holds its coefficient times the band
    // value from the first frame.
    EXPECT_EQ(chain->filters[0].f1Low, c1 * f1Band);
}

TEST(EffectChainFrame, ToneFilterAppliesUntilItsRampLandsOnOne)
{
    GlobalValues values = plainEcho();
    values.tone = 0.5f;
    auto chain = settledChain(values);
    values.tone = 1.0f;
    chain->update(values);
    // 576 is the ramp length at 48 kHz, that is, 12 ms of frames.
    ASSERT_EQ(chain->ramps.tone.stepsLeft, 576);

    for (int frame = 0; frame < 700; ++frame)
    {
        // A signal alternating ±0.5 sits at the highest frequency, so any active low-pass alters
        // it.
        const float x = frame % 2 == 0 ? 0.5f : -0.5f;
        const StereoFrame out = chain->processFrame({ x, x }, true);
        // Frame 575 is the first one passed unchanged. This pins the exact frame on which the ramp
        // reaching 1 switches the filter off.
        if (frame < 575)
            ASSERT_NE(out.left, x) << frame;
        else
            ASSERT_EQ(out.left, x) << frame;
    }
}

TEST(EffectChainFrame, SaturationAtFullDriveIsTanhOfNineTimes)
{
    GlobalValues values = plainEcho();
    values.drive = 1.0f;
    auto chain = settledChain(values);
    for (float x : { 0.05f, 0.2f, -0.3f })
    {
        // Clearing the filters keeps each probe independent of the one before it.
        chain->filters = {}; // a fresh tone memory each time; tone 1 skips the filter anyway
        const StereoFrame out = chain->processFrame({ x, x }, true);
        // At drive 1 the stage computes tanh(9·x) and then passes it through softClip. For
        // example, x = 0.2 gives softClip(tanh(1.8)).
        EXPECT_FLOAT_EQ(out.left, softClip(std::tanh(9.0f * x))) << x;
    }
}

TEST(EffectChainFrame, SilentVoicesLeaveOnlyTheTails)
{
    GlobalValues values = plainEcho(0.7f, 0.5f);
    values.space = 0.6f;
    values.vowel = 0.2f;
    values.gain = 0.9f;
    // Two identical chains fed identical frames end up in identical states, so any later
    // difference can only come from their inputs.
    auto withInput = settledChain(values);
    auto withSilence = settledChain(values);
    for (int frame = 0; frame < 3000; ++frame)
    {
        const float x = 0.4f * std::sin(0.03f * static_cast<float>(frame));
        withInput->processFrame({ x, -x }, true);
        withSilence->processFrame({ x, -x }, true);
    }

    // With no voice sounding, the input is ignored and the echo and reverb keep ringing.
    float tail = 0.0f;
    for (int frame = 0; frame < 20000; ++frame)
    {
        // Both frames are inactive. One chain gets a loud input and the other gets silence, so
        // bit-identical outputs show the input is dropped.
        const StereoFrame a = withInput->processFrame({ 0.9f, -0.9f }, false);
        const StereoFrame b = withSilence->processFrame({ 0.0f, 0.0f }, false);
        ASSERT_TRUE(sameBits(a.left, b.left) && sameBits(a.right, b.right)) << frame;
        ASSERT_LE(std::abs(a.left), 1.0f);
        tail += std::abs(a.left) + std::abs(a.right);
        // While inactive, every formant and tone state is held at exactly zero.
        for (const ChannelFilterState& state : withInput->filters)
        {
            ASSERT_EQ(state.f1Low, 0.0f);
            ASSERT_EQ(state.f1Band, 0.0f);
            ASSERT_EQ(state.f2Low, 0.0f);
            ASSERT_EQ(state.f2Band, 0.0f);
            ASSERT_EQ(state.toneState, 0.0f);
        }
    }
    // A summed magnitude above 1 over 20000 frames shows the echo and reverb tails kept sounding.
    EXPECT_GT(tail, 1.0f);
}

TEST(EffectChainFrame, EchoTapsPingPongOnAnImpulse)
{
    constexpr float e = 0.5f;
    constexpr float fb = 0.5f;
    constexpr float impulse = 0.5f;
    auto chain = settledChain(plainEcho(e, fb));
    // The default echo time of 0.233 s at 48 kHz gives 0.233 × 48000 = 11184 frames.
    ASSERT_EQ(chain->ramps.delay.current, 11184.0f);
    // The right line's delay is the left delay scaled by echoRightTimeFactor plus a fixed offset
    // in seconds, which comes to 15216 frames here.
    ASSERT_EQ(static_cast<float>(echoRightTimeFactor) * 11184.0f + static_cast<float>(48000.0 * echoRightOffsetSeconds),
              15216.0f);

    // The echo's return is scaled by 0.72 times the echo level.
    const float wet = e * 0.72f;
    const float firstLeft = impulse * e;      // the impulse as written into the left line
    const float firstRight = fb * firstLeft;  // that return fed into the right line
    const float secondLeft = fb * firstRight; // and back into the left line
    // The expected timeline is as follows: the dry impulse at frame 0, the left return after 11184
    // frames, that return fed into the right line after another 15216 frames, and then back into
    // the left line after another 11184.
    const std::vector<std::pair<int, StereoFrame>> returns = {
        { 0, { impulse, 0.0f } },
        { 11184, { firstLeft * wet, 0.0f } },
        { 11184 + 15216, { 0.0f, firstRight * wet } },
        { 11184 + 15216 + 11184, { secondLeft * wet, 0.0f } },
    };

    std::size_t next = 0;
    for (int frame = 0; frame <= 11184 + 15216 + 11184 + 100; ++frame)
    {
        // Only frame 0 is active, so every later output comes from the echo alone.
        const StereoFrame out = chain->processFrame({ frame == 0 ? impulse : 0.0f, 0.0f }, frame == 0);
        if (next < returns.size() && returns[next].first == frame)
        {
            EXPECT_FLOAT_EQ(out.left, returns[next].second.left) << frame;
            EXPECT_FLOAT_EQ(out.right, returns[next].second.right) << frame;
            ++next;
        }
        else
        {
            // Between the listed returns, every output must be exactly 0, so no extra taps or
            // leakage are allowed.
            ASSERT_EQ(out.left, 0.0f) << frame;
            ASSERT_EQ(out.right, 0.0f) << frame;
        }
    }
    EXPECT_EQ(next, returns.size());
}

TEST(EffectChainFrame, EmptiedLineIsNeverHeardAgain)
{
    GlobalValues on = plainEcho(0.8f, 0.8f);
    auto chain = settledChain(on);
    for (int frame = 0; frame < 40000; ++frame)
        chain->processFrame({ 0.5f, -0.5f }, true);

    GlobalValues off = on;
    // Setting echo to 0 empties the line at once. The drive setting keeps this from being the
    // neutral snap instead.
    off.echo = 0.0f;
    off.drive = 0.1f; // keeps the chain out of neutral
    chain->update(off);
    // Turning the echo back on ramps the echo level up from 0 rather than jumping.
    chain->update(on);
    ASSERT_GT(chain->ramps.echo.stepsLeft, 0) << "turning back on ramps from silence";

    // Voices silent: anything heard now would be the old line.
    for (int frame = 0; frame < 40000; ++frame)
    {
        // The voices are silent and the input is zero, so any nonzero output could only come from
        // samples left in the old line.
        const StereoFrame out = chain->processFrame({ 0.0f, 0.0f }, false);
        ASSERT_EQ(out.left, 0.0f) << frame;
        ASSERT_EQ(out.right, 0.0f) << frame;
    }
}

TEST(EffectChainFrame, FirstFractionalTapCountsOnlyTheNewerFrame)
{
    // 0.233 s at 44100 Hz is a fractional number of frames.
    const GlobalValues values = plainEcho(1.0f, 0.0f);
    auto chain = settledChain(values, 44100.0);
    const float delay = chain->ramps.delay.current;
    const auto whole = static_cast<int>(delay);
    const float fraction = delay - static_cast<float>(whole);
    ASSERT_GT(fraction, 0.1f);

    // Old content in every slot of the line, then emptied.
    for (std::size_t frame = 0; frame < chain->echo.buffer.size() + 10; ++frame)
        chain->processFrame({ 0.9f, 0.9f }, true);
    // Reset marks the line empty without erasing its samples. The update that follows snaps the
    // ramps again.
    chain->reset();
    chain->update(values);

    constexpr float x = 0.5f;
    std::vector<float> left;
    for (int frame = 0; frame <= whole + 1; ++frame)
        left.push_back(chain->processFrame({ x, x }, true).left);

    // At frame whole − 1, the tap reaches back further than anything written since the reset, so
    // only the dry input is heard.
    EXPECT_EQ(left[static_cast<std::size_t>(whole) - 1], x) << "nothing to read yet";
    // The tap interpolates between the newest frame and the older one. The older one is not yet
    // filled and counts as 0, leaving weight 1 − fraction on x, scaled by 0.72.
    EXPECT_FLOAT_EQ(left[static_cast<std::size_t>(whole)], x + x * (1.0f - fraction) * 0.72f);
    // One frame later, both frames under the tap hold x, so the full x × 0.72 returns.
    EXPECT_FLOAT_EQ(left[static_cast<std::size_t>(whole) + 1], x + x * 0.72f);
}

TEST(EffectChainFrame, SoftClip)
{
    struct Case
    {
        float in;
        float out;
        float tolerance;
    };
    const Case cases[] = {
        { 0.98f, 0.98f, 0.0f },      { 0.5f, 0.5f, 0.0f }, { 0.99f, 0.98924f, 1e-5f }, { 1.0f, 0.99523f, 1e-5f },
        { -1.0f, -0.99523f, 1e-5f }, { 2.0f, 1.0f, 0.0f }, { -2.0f, -1.0f, 0.0f },
    };
    for (const Case& c : cases)
    {
        // Through the chain: the first frame after prepare, where the echo taps still read 0.
        auto chain = settledChain(plainEcho());
        const StereoFrame out = chain->processFrame({ c.in, -c.in }, true);
        // A zero tolerance marks the cases that must come out exactly.
        if (c.tolerance == 0.0f)
        {
            EXPECT_EQ(out.left, c.out) << c.in;
            EXPECT_EQ(out.right, -c.out) << c.in;
        }
        else
        {
            EXPECT_NEAR(out.left, c.out, c.tolerance) << c.in;
            EXPECT_NEAR(out.right, -c.out, c.tolerance) << c.in;
        }
    }

    float previous = 0.0f;
    // This sweeps from 0.9 to 100 in 0.01% steps and checks that the curve never exceeds 1, never
    // falls, and is odd-symmetric.
    for (float level = 0.9f; level < 100.0f; level *= 1.0001f)
    {
        const float clipped = softClip(level);
        ASSERT_LE(clipped, 1.0f) << level;
        ASSERT_GE(clipped, previous) << level;
        ASSERT_EQ(softClip(-level), -clipped) << level;
        previous = clipped;
    }
    // Infinity is also held at 1 rather than producing NaN.
    EXPECT_EQ(softClip(std::numeric_limits<float>::infinity()), 1.0f);
}

TEST(EffectChainFrame, ZeroGainSilencesWhileEchoAndReverbRun)
{
    GlobalValues values = plainEcho(0.7f, 0.6f);
    values.space = 0.8f;
    values.gain = 0.0f;
    // A gain of 0 silences the output, but the effects upstream still run.
    auto chain = settledChain(values);
    for (int frame = 0; frame < 15000; ++frame)
    {
        const float x = 0.7f * std::sin(0.01f * static_cast<float>(frame));
        const StereoFrame out = chain->processFrame({ x, -x }, true);
        ASSERT_EQ(out.left, 0.0f) << frame;
        ASSERT_EQ(out.right, 0.0f) << frame;
    }
    // The echo line kept recording all 15000 frames even though nothing was audible.
    EXPECT_EQ(chain->echo.filled, 15000u);

    // Turning the gain up reveals the tails that kept running.
    values.gain = 1.0f;
    chain->update(values);
    // 600 frames is longer than the 576-frame ramp, so the gain has fully reached 1 before the
    // check.
    for (int frame = 0; frame < 600; ++frame)
        chain->processFrame({ 0.0f, 0.0f }, false);
    const StereoFrame out = chain->processFrame({ 0.0f, 0.0f }, false);
    EXPECT_NE(out.left, 0.0f);
}

TEST(EffectChainFrame, BeforePrepareTheEchoIsSkipped)
{
    // Without prepare, the echo buffer is empty, so the echo stage is bypassed even at full echo
    // and high feedback.
    auto chain = std::make_unique<EffectChain>();
    chain->update(plainEcho(1.0f, 0.8f));
    for (int frame = 0; frame < 100; ++frame)
    {
        const StereoFrame out = chain->processFrame({ 0.25f, 0.125f }, true);
        ASSERT_EQ(out.left, 0.25f);
        ASSERT_EQ(out.right, 0.125f);
    }
    EXPECT_EQ(chain->echo.filled, 0u);
}

} // namespace vorlan
