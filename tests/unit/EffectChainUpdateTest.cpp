/*
 * Tests for the global parameter table and for EffectChain's update, prepare and reset. The
 * helpers reach every ramp through the effectRampMembers pointer-to-member table, so each check
 * covers all ramps and picks up new ones automatically. The tests pin which changes snap a ramp to
 * its target and which ramp over the prepared length. They also cover when the neutral flag is
 * set, the tone, formant and echo coefficients derived from the controls, and when the echo line
 * and reverb are emptied. Update compares its clamped input with lastValues and returns early on a
 * match, so several tests plant markers to see whether a full update ran.
 */
#include "EffectChain.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <numbers>

namespace vorlan
{

static constexpr float nan = std::numeric_limits<float>::quiet_NaN();
static constexpr float inf = std::numeric_limits<float>::infinity();

using RampPointers = std::array<LinearRamp*, effectRampMembers.size()>;
using RampCopies = std::array<LinearRamp, effectRampMembers.size()>;

static RampPointers allRamps(EffectChain& chain)
{
    RampPointers ramps;
    // Each entry is a pointer to a LinearRamp member, applied here to this chain's ramp set.
    for (std::size_t i = 0; i < ramps.size(); ++i)
        ramps[i] = &(chain.ramps.*effectRampMembers[i]);
    return ramps;
}

static bool sameRamp(const LinearRamp& a, const LinearRamp& b)
{
    // All five fields must match exactly, so even an unchanged target with a different step count
    // counts as a change.
    return a.current == b.current && a.target == b.target && a.stepsLeft == b.stepsLeft && a.increment == b.increment &&
           a.length == b.length;
}

// juce::Reverb can't be copied, so a chain is compared through its ramps.
static RampCopies rampsOf(EffectChain& chain)
{
    RampCopies copy;
    const auto ramps = allRamps(chain);
    for (std::size_t i = 0; i < ramps.size(); ++i)
        copy[i] = *ramps[i];
    return copy;
}

static void expectRampsUnchanged(EffectChain& chain, const RampCopies& before)
{
    const auto ramps = allRamps(chain);
    for (std::size_t i = 0; i < ramps.size(); ++i)
        EXPECT_TRUE(sameRamp(*ramps[i], before[i])) << "ramp " << i;
}

// Settled means no steps remain and the current value already equals the target.
static void expectAllSettled(EffectChain& chain)
{
    for (LinearRamp* ramp : allRamps(chain))
    {
        EXPECT_EQ(ramp->stepsLeft, 0);
        EXPECT_EQ(ramp->current, ramp->target);
    }
}

static std::unique_ptr<EffectChain> preparedChain(double rate = 48000.0)
{
    auto chain = std::make_unique<EffectChain>();
    chain->prepare(rate);
    return chain;
}

static GlobalValues busyValues()
{
    // Moves most effects off their neutral settings. Glide, attack, release, time and feedback
    // keep their defaults.
    GlobalValues values = defaultGlobalValues();
    values.tone = 0.4f;
    values.vowel = 0.2f;
    values.voice = 0.7f;
    values.drive = 0.3f;
    values.echo = 0.5f;
    values.space = 0.4f;
    values.gain = 0.8f;
    values.vibrato = 0.25f;
    return values;
}

static bool sameReverbParameters(const juce::Reverb::Parameters& a, const juce::Reverb::Parameters& b)
{
    // Compares each parameter field individually, so any field a full update writes is caught.
    return a.roomSize == b.roomSize && a.damping == b.damping && a.wetLevel == b.wetLevel && a.dryLevel == b.dryLevel &&
           a.width == b.width && a.freezeMode == b.freezeMode;
}

TEST(GlobalValues, DefaultsFollowTheTableRows)
{
    const GlobalValues values = defaultGlobalValues();
    struct Row
    {
        const char* id;
        float named, expected;
    };
    const Row rows[] = {
        { "tone", values.tone, 1.0f },       { "vowel", values.vowel, 0.45f },       { "voice", values.voice, 0.5f },
        { "glide", values.glide, 0.0f },     { "vibrato", values.vibrato, 0.0f },    { "attack", values.attack, 0.0f },
        { "release", values.release, 0.0f }, { "drive", values.drive, 0.0f },        { "echo", values.echo, 0.0f },
        { "time", values.time, 0.233f },     { "feedback", values.feedback, 0.36f }, { "space", values.space, 0.0f },
        { "gain", values.gain, 1.0f },
    };
    // A control added to the table needs its default here too.
    ASSERT_EQ(std::size(rows), globalParameterCount);
    for (std::size_t row = 0; row < globalParameterCount; ++row)
    {
        // The rows follow the table's order, and this check confirms each id lines up.
        EXPECT_STREQ(rows[row].id, globalParameterSpecs[row].id);
        EXPECT_EQ(rows[row].named, rows[row].expected) << rows[row].id;
    }
}

TEST(GlobalValues, ClampTakesDefaultsForNonFiniteAndBoundsForOutOfRange)
{
    struct Case
    {
        float raw;
        float (*expected)(const GlobalParameterSpec&);
        const char* what;
    };
    // Non-finite values fall back to the default, out-of-range values are held at the nearer
    // bound, and 0.03 lies inside every row's range so it passes through.
    const Case cases[] = {
        { nan, [](const GlobalParameterSpec& s) { return s.defaultValue; }, "NaN" },
        { inf, [](const GlobalParameterSpec& s) { return s.defaultValue; }, "+inf" },
        { -inf, [](const GlobalParameterSpec& s) { return s.defaultValue; }, "-inf" },
        { 1000.0f, [](const GlobalParameterSpec& s) { return s.maximum; }, "above" },
        { -1000.0f, [](const GlobalParameterSpec& s) { return s.minimum; }, "below" },
        { 0.03f, [](const GlobalParameterSpec&) { return 0.03f; }, "inside" },
    };
    for (const Case& c : cases)
    {
        for (std::size_t row = 0; row < globalParameterCount; ++row)
        {
            GlobalValues raw = defaultGlobalValues();
            // globalValueMembers is indexed like globalParameterSpecs, so each row of the table
            // can be set by position.
            raw.*globalValueMembers[row] = c.raw;
            const GlobalValues clamped = clampGlobalValues(raw);
            for (std::size_t other = 0; other < globalParameterCount; ++other)
            {
                // Only the row that was disturbed may change. Every other row must come back as
                // its default.
                const float expected =
                    other == row ? c.expected(globalParameterSpecs[row]) : globalParameterSpecs[other].defaultValue;
                EXPECT_EQ(clamped.*globalValueMembers[other], expected)
                    << c.what << " in " << globalParameterSpecs[row].id << ", row " << other;
            }
        }
    }
}

TEST(EffectChainUpdate, FreshChainIsNeutralAndTheFirstUpdateSnaps)
{
    auto chain = std::make_unique<EffectChain>();
    // A fresh chain starts at 48 kHz, neutral, with a reset pending, the reverb off, no echo
    // buffer and default ramps.
    EXPECT_EQ(chain->sampleRate, 48000.0);
    EXPECT_TRUE(chain->neutral);
    EXPECT_TRUE(chain->needsReset);
    EXPECT_FALSE(chain->reverbActive);
    EXPECT_TRUE(chain->echo.buffer.empty());
    for (LinearRamp* ramp : allRamps(*chain))
        EXPECT_TRUE(sameRamp(*ramp, LinearRamp{}));

    chain->prepare(48000.0);
    chain->update(defaultGlobalValues());
    EXPECT_TRUE(chain->neutral);
    EXPECT_FALSE(chain->needsReset);
    expectAllSettled(*chain);
    // The coefficient is 2·sin(π·750/48000) ≈ 0.0981354, matching the first formant at 750 Hz.
    EXPECT_NEAR(chain->ramps.formant1.current, 0.0981354f, 1e-7f);

    // Even a busy first update after prepare jumps instead of ramping.
    auto busy = preparedChain();
    busy->update(busyValues());
    EXPECT_FALSE(busy->neutral);
    expectAllSettled(*busy);
    EXPECT_EQ(busy->ramps.drive.current, 0.3f);
    EXPECT_EQ(busy->ramps.vibrato.current, 0.25f);
}

TEST(EffectChainUpdate, BeforePrepareEveryChangeJumps)
{
    auto chain = std::make_unique<EffectChain>();
    // Without prepare, every update jumps. Here both the first and the second update are checked.
    chain->update(busyValues());
    GlobalValues next = busyValues();
    next.drive = 0.9f;
    next.vibrato = 0.6f;
    chain->update(next);
    EXPECT_EQ(chain->ramps.drive.current, 0.9f);
    EXPECT_EQ(chain->ramps.vibrato.current, 0.6f);
    expectAllSettled(*chain);
}

TEST(EffectChainUpdate, UnchangedValuesTouchNothing)
{
    auto chain = preparedChain();
    chain->update(busyValues());
    GlobalValues moved = busyValues();
    moved.tone = 0.6f;
    moved.drive = 0.5f;
    moved.vibrato = 0.5f;
    chain->update(moved);
    // Ten frames advance the running ramps partway, so their state is distinct from any freshly
    // set one.
    for (int frame = 0; frame < 10; ++frame)
        chain->processFrame({ 0.1f, -0.1f }, true);

    // Marks that a full update would overwrite.
    juce::Reverb::Parameters marker;
    marker.roomSize = 0.1f;
    chain->reverb.setParameters(marker);
    const auto before = rampsOf(*chain);
    const std::size_t filledBefore = chain->echo.filled;

    // Identical values compare equal to lastValues, so the ramps, reverb and echo line are all
    // left alone.
    chain->update(moved);
    expectRampsUnchanged(*chain, before);
    EXPECT_TRUE(sameReverbParameters(chain->reverb.getParameters(), marker));
    EXPECT_EQ(chain->echo.filled, filledBefore);

    // Glide, attack or release alone run a full update whose targets come out the same.
    for (float GlobalValues::*member : { &GlobalValues::glide, &GlobalValues::attack, &GlobalValues::release })
    {
        chain->reverb.setParameters(marker);
        moved.*member = 0.5f;
        chain->update(moved);
        expectRampsUnchanged(*chain, before);
        // Changing glide, attack or release counts as a change and runs the full update, which
        // rewrites the room size to 0.55. The chain targets themselves come out the same.
        EXPECT_EQ(chain->reverb.getParameters().roomSize, 0.55f) << "the full update ran";
    }
}

TEST(EffectChainUpdate, NonFiniteValuesActAsDefaults)
{
    for (float raw : { nan, inf, -inf })
    {
        auto chain = preparedChain();
        GlobalValues values = defaultGlobalValues();
        // The non-finite tone, gain and vowel are replaced by their defaults, so the chain ends up
        // neutral.
        values.tone = raw;
        values.gain = raw;
        values.vowel = raw;
        chain->update(values);
        EXPECT_TRUE(chain->neutral) << raw;
        EXPECT_EQ(chain->ramps.tone.target, 1.0f);
        // lastValues stores the clamped record, not the raw input.
        EXPECT_EQ(chain->lastValues.tone, 1.0f);

        // The clamped record is what the change test compares: the same raw values are a no-op.
        chain->reverb.setParameters({});
        chain->update(values);
        EXPECT_EQ(chain->reverb.getParameters().roomSize, juce::Reverb::Parameters{}.roomSize);
    }
}

TEST(EffectChainUpdate, PrepareBoundsTheRateAndSizesLineAndRamps)
{
    struct Case
    {
        double rate;
        double expectedRate;
        std::int32_t rampLength;
        std::size_t lineFrames;
    };
    // Non-finite rates fall back to 48 kHz and other rates are held within 8–192 kHz. The ramp
    // length is 12 ms of frames, rounded: 0.012 × 44100 = 529.2 → 529. The line holds 2 s plus 4
    // frames: 2 × 44100 + 4 = 88204.
    const Case cases[] = {
        { std::numeric_limits<double>::quiet_NaN(), 48000.0, 576, 96004 },
        { std::numeric_limits<double>::infinity(), 48000.0, 576, 96004 },
        { -std::numeric_limits<double>::infinity(), 48000.0, 576, 96004 },
        { 4000.0, 8000.0, 96, 16004 },
        { 250000.0, 192000.0, 2304, 384004 },
        { 44100.0, 44100.0, 529, 88204 },
        { 48000.0, 48000.0, 576, 96004 },
    };
    for (const Case& c : cases)
    {
        // Before re-preparing, the chain is given a different rate, a processed frame, a nonzero
        // vibrato phase and a ramp in flight.
        auto chain = preparedChain(96000.0);
        chain->update(busyValues());
        chain->processFrame({ 0.5f, 0.5f }, true);
        chain->vibratoPhase = 0.3;
        GlobalValues next = busyValues();
        next.drive = 1.0f;
        chain->update(next);
        ASSERT_GT(chain->ramps.drive.stepsLeft, 0);

        // Re-preparing resizes the line and ramps, jumps each ramp to its target, and clears the
        // running state.
        chain->prepare(c.rate);
        EXPECT_EQ(chain->sampleRate, c.expectedRate) << c.rate;
        EXPECT_EQ(chain->echo.buffer.size(), c.lineFrames) << c.rate;
        for (LinearRamp* ramp : allRamps(*chain))
            EXPECT_EQ(ramp->length, c.rampLength) << c.rate;
        expectAllSettled(*chain);
        EXPECT_EQ(chain->ramps.drive.current, 1.0f) << "jumps to the target it had";
        EXPECT_EQ(chain->filters[0].f1Band, 0.0f);
        EXPECT_EQ(chain->filters[1].toneState, 0.0f);
        EXPECT_EQ(chain->vibratoPhase, 0.0);
        EXPECT_EQ(chain->echo.writeIndex, 0u);
        EXPECT_EQ(chain->echo.filled, 0u);
        EXPECT_TRUE(chain->needsReset);
        // The neutral, reverbActive and lastValues fields keep what the last update set.
        EXPECT_FALSE(chain->neutral) << "prepare leaves the flags";
        EXPECT_TRUE(chain->reverbActive);
        EXPECT_EQ(chain->lastValues.drive, 1.0f);
    }
}

TEST(EffectChainUpdate, AnyEffectAwayFromItsNeutralSettingEndsNeutral)
{
    struct Case
    {
        float GlobalValues::*member;
        float value;
        bool neutral;
    };
    // Tone, drive, space, echo, gain, vowel and voice each end neutrality when moved off their
    // defaults. Time, feedback, vibrato, glide and release never do.
    const Case cases[] = {
        { &GlobalValues::tone, 0.99f, false },   { &GlobalValues::drive, 0.01f, false },
        { &GlobalValues::space, 0.01f, false },  { &GlobalValues::echo, 0.01f, false },
        { &GlobalValues::gain, 0.99f, false },   { &GlobalValues::vowel, 0.5f, false },
        { &GlobalValues::voice, 0.4f, false },   { &GlobalValues::time, 1.0f, true },
        { &GlobalValues::feedback, 0.8f, true }, { &GlobalValues::vibrato, 1.0f, true },
        { &GlobalValues::glide, 1.0f, true },    { &GlobalValues::release, 2.0f, true },
    };
    for (const Case& c : cases)
    {
        auto chain = preparedChain();
        GlobalValues values = defaultGlobalValues();
        values.*c.member = c.value;
        chain->update(values);
        EXPECT_EQ(chain->neutral, c.neutral) << c.value;
    }
}

TEST(EffectChainUpdate, FormantMixIsZeroOnlyAtTheCentres)
{
    struct Case
    {
        float voice;
        float vowel;
        float mix;
    };
    // Each listed case matches twice the distance from the centres (voice 0.5, vowel 0.45), capped
    // at 1. For example, voice 0.6 gives 2 × 0.1 = 0.2, vowel 0 gives 2 × 0.45 = 0.9, and vowel 1
    // would give 1.1 but reads 1.
    const Case cases[] = {
        { 0.5f, 0.45f, 0.0f }, { 0.0f, 0.45f, 1.0f },        { 1.0f, 0.45f, 1.0f }, { 0.5f, 0.95f, 1.0f },
        { 0.5f, 1.0f, 1.0f },  { 0.5f, 0.0f, 2.0f * 0.45f }, { 0.6f, 0.45f, 0.2f },
    };
    for (const Case& c : cases)
    {
        auto chain = preparedChain();
        GlobalValues values = defaultGlobalValues();
        values.voice = c.voice;
        values.vowel = c.vowel;
        chain->update(values);
        EXPECT_NEAR(chain->ramps.formantMix.target, c.mix, 1e-6f) << c.voice << " " << c.vowel;
        // With every other control at its default, the chain is neutral exactly when the mix is 0.
        EXPECT_EQ(chain->neutral, c.mix == 0.0f) << c.voice << " " << c.vowel;
    }

    // Exactness where it matters: the defaults are exactly neutral, and the bounds reach exactly 1.
    auto chain = preparedChain();
    chain->update(defaultGlobalValues());
    EXPECT_EQ(chain->ramps.formantMix.target, 0.0f);
    GlobalValues open = defaultGlobalValues();
    open.vowel = 0.95f;
    chain->update(open);
    EXPECT_EQ(chain->ramps.formantMix.target, 1.0f);
    GlobalValues nudged = defaultGlobalValues();
    // This is the smallest float above the centre, and it must already produce a nonzero mix.
    nudged.vowel = std::nextafter(0.45f, 1.0f);
    chain->update(nudged);
    EXPECT_GT(chain->ramps.formantMix.target, 0.0f);
    EXPECT_FALSE(chain->neutral);
}

TEST(EffectChainUpdate, ToneCoefficient)
{
    const auto coefficientFor = [](float tone)
    {
        auto chain = preparedChain();
        GlobalValues values = defaultGlobalValues();
        values.tone = tone;
        chain->update(values);
        return chain->ramps.tone.target;
    };
    EXPECT_EQ(coefficientFor(1.0f), 1.0f);
    // Tone 0 gives the lowest coefficient, while tone 1 gives exactly 1, where the filter is
    // skipped.
    EXPECT_NEAR(coefficientFor(0.0f), 0.0283872f, 1e-7f);

    // Just below 1: a one-pole near 220 x 85 = 18700 Hz.
    const float t = coefficientFor(std::nextafter(1.0f, 0.0f));
    EXPECT_LT(t, 1.0f);
    // Solving t = 1 − exp(−2π·fc/rate) for fc gives the one-pole cutoff.
    const double cutoff = -std::log(1.0 - static_cast<double>(t)) * 48000.0 / (2.0 * std::numbers::pi);
    EXPECT_NEAR(cutoff, 18700.0, 5.0);
}

TEST(EffectChainUpdate, FormantCoefficients)
{
    // This inverts c = 2·sin(π·f/rate) to recover the resonator frequency in Hz.
    const auto frequencyOf = [](float coefficient, double rate)
    { return std::asin(static_cast<double>(coefficient) / 2.0) / std::numbers::pi * rate; };

    auto chain = preparedChain();
    chain->update(defaultGlobalValues());
    EXPECT_NEAR(chain->ramps.formant1.target, 0.0981354f, 1e-7f);
    EXPECT_NEAR(chain->ramps.formant2.target, 0.2370246f, 1e-7f);
    EXPECT_NEAR(frequencyOf(chain->ramps.formant1.target, 48000.0), 750.0, 0.01);
    EXPECT_NEAR(frequencyOf(chain->ramps.formant2.target, 48000.0), 1815.0, 0.01);

    GlobalValues wide = defaultGlobalValues();
    wide.vowel = 1.0f;
    wide.voice = 1.0f;
    chain->update(wide);
    // Vowel and voice both at 1 move the formants to 1300 and 1100 Hz, each scaled up by 2^0.75.
    const double shift = std::pow(2.0, 0.75);
    EXPECT_NEAR(frequencyOf(chain->ramps.formant1.target, 48000.0), 1300.0 * shift, 0.01);
    EXPECT_NEAR(frequencyOf(chain->ramps.formant2.target, 48000.0), 1100.0 * shift, 0.01);

    // At 8 kHz the second formant of the defaults lies above 0.18 x rate and is held at the bound.
    auto slow = preparedChain(8000.0);
    slow->update(defaultGlobalValues());
    // At 8 kHz the bound is 0.18 × 8000 = 1440 Hz, which is below 1815 Hz, so the coefficient
    // becomes 2·sin(0.18π) ≈ 1.0717.
    EXPECT_NEAR(slow->ramps.formant2.target, 1.0716536f, 1e-6f);
    EXPECT_EQ(slow->ramps.formant2.target, static_cast<float>(2.0 * std::sin(std::numbers::pi * 0.18)));
    EXPECT_NEAR(frequencyOf(slow->ramps.formant1.target, 8000.0), 750.0, 0.01);
}

TEST(EffectChainUpdate, DefaultEchoTimeIsAWholeNumberOfFrames)
{
    auto chain = preparedChain();
    chain->update(defaultGlobalValues());
    // 0.233 × 48000 = 11184 exactly, so the default tap needs no interpolation.
    EXPECT_EQ(chain->ramps.delay.target, 11184.0f);
}

TEST(EffectChainUpdate, LeavingNeutralRampsAndEnteringItSnaps)
{
    auto chain = preparedChain();
    chain->update(defaultGlobalValues());
    GlobalValues driven = defaultGlobalValues();
    driven.drive = 0.5f;
    // Leaving neutral ramps the drive from its old value over the full 576-step length.
    chain->update(driven);
    EXPECT_FALSE(chain->neutral);
    EXPECT_EQ(chain->ramps.drive.current, 0.0f);
    EXPECT_EQ(chain->ramps.drive.target, 0.5f);
    EXPECT_EQ(chain->ramps.drive.stepsLeft, 576);

    for (int frame = 0; frame < 100; ++frame)
        chain->processFrame({ 0.3f, -0.2f }, true);
    EXPECT_NE(chain->filters[0].f1Band, 0.0f);

    // Returning to neutral snaps every ramp and zeroes the filter memory, so no stale state leaks
    // into the bypass.
    chain->update(defaultGlobalValues());
    EXPECT_TRUE(chain->neutral);
    expectAllSettled(*chain);
    EXPECT_EQ(chain->ramps.drive.current, 0.0f);
    EXPECT_EQ(chain->filters[0].f1Band, 0.0f);
    EXPECT_EQ(chain->filters[1].toneState, 0.0f);
}

TEST(EffectChainUpdate, EchoOffEmptiesTheLineAtOnce)
{
    auto chain = preparedChain();
    GlobalValues values = defaultGlobalValues();
    values.echo = 0.6f;
    chain->update(values);
    for (int frame = 0; frame < 500; ++frame)
        chain->processFrame({ 0.3f, 0.3f }, true);
    EXPECT_EQ(chain->echo.filled, 500u);

    values.echo = 0.0f;
    values.drive = 0.2f; // stays non-neutral, so only the echo rule acts
    chain->update(values);
    // The fill count drops to 0 but the write position stays at 500. The echo level jumps straight
    // to 0 rather than ramping.
    EXPECT_EQ(chain->echo.filled, 0u);
    EXPECT_EQ(chain->echo.writeIndex, 500u);
    EXPECT_EQ(chain->ramps.echo.current, 0.0f);
    EXPECT_EQ(chain->ramps.echo.target, 0.0f);
    EXPECT_EQ(chain->ramps.echo.stepsLeft, 0);
}

// True when the reverb still holds sound: it rings on with silent input.
static bool reverbRings(juce::Reverb& reverb)
{
    juce::Reverb::Parameters fullyWet;
    fullyWet.wetLevel = 1.0f;
    fullyWet.dryLevel = 0.0f;
    // This overwrites the reverb's parameters so that only its held tail can reach the output.
    reverb.setParameters(fullyWet);
    float energy = 0.0f;
    for (int frame = 0; frame < 4000; ++frame)
    {
        float left = 0.0f;
        float right = 0.0f;
        reverb.processStereo(&left, &right, 1);
        energy += std::abs(left) + std::abs(right);
    }
    return energy > 0.0f;
}

static void excite(juce::Reverb& reverb)
{
    for (int frame = 0; frame < 200; ++frame)
    {
        // 200 frames of constant 0.5 on both channels charge the reverb's memory.
        float left = 0.5f;
        float right = 0.5f;
        reverb.processStereo(&left, &right, 1);
    }
}

TEST(EffectChainUpdate, SpaceOffClearsTheReverbOnlyWhenItWasActive)
{
    GlobalValues spacious = defaultGlobalValues();
    spacious.space = 0.7f;
    spacious.drive = 0.1f;
    GlobalValues dry = spacious;
    dry.space = 0.0f;

    auto chain = preparedChain();
    chain->update(spacious);
    EXPECT_TRUE(chain->reverbActive);
    // The wet level is 0.24 times the space value.
    EXPECT_EQ(chain->reverb.getParameters().wetLevel, 0.24f * 0.7f);
    excite(chain->reverb);
    chain->update(dry);
    EXPECT_FALSE(chain->reverbActive);
    // Switching space off while the reverb is active clears its memory.
    EXPECT_FALSE(reverbRings(chain->reverb)) << "an active reverb is cleared";

    // Already inactive: a further space-0 update must leave the reverb's memory alone.
    excite(chain->reverb);
    GlobalValues dryAgain = dry;
    dryAgain.drive = 0.2f;
    chain->update(dryAgain);
    EXPECT_FALSE(chain->reverbActive);
    // The reverb was already inactive, so its memory, charged by the excite above, is left
    // untouched.
    EXPECT_TRUE(reverbRings(chain->reverb));
}

TEST(EffectChainUpdate, VibratoGlidesWhileTheChainStaysNeutral)
{
    auto chain = preparedChain();
    chain->update(defaultGlobalValues());
    GlobalValues values = defaultGlobalValues();
    values.vibrato = 0.5f;
    // A vibrato change alone ramps over 576 steps and leaves the chain neutral.
    chain->update(values);
    EXPECT_TRUE(chain->neutral);
    EXPECT_EQ(chain->ramps.vibrato.current, 0.0f);
    EXPECT_EQ(chain->ramps.vibrato.target, 0.5f);
    EXPECT_EQ(chain->ramps.vibrato.stepsLeft, 576);

    // After a reset the next update snaps it too.
    chain->reset();
    values.vibrato = 1.0f;
    chain->update(values);
    EXPECT_EQ(chain->ramps.vibrato.current, 1.0f);
    EXPECT_EQ(chain->ramps.vibrato.stepsLeft, 0);
}

TEST(EffectChainUpdate, ResetClearsRunningStateOnly)
{
    auto chain = preparedChain();
    chain->update(busyValues());
    GlobalValues moved = busyValues();
    moved.drive = 0.9f;
    chain->update(moved);
    for (int frame = 0; frame < 50; ++frame)
        chain->processFrame({ 0.4f, -0.4f }, true);
    chain->vibratoPhase = 0.7;
    const auto before = rampsOf(*chain);
    // A sample from the line is kept so it can be compared after the reset.
    const StereoFrame heldFrame = chain->echo.buffer[10];
    excite(chain->reverb);

    // Reset clears the phase, the line's indices, the filters and the reverb. It leaves the ramps,
    // the line's samples and the flags as they were.
    chain->reset();
    EXPECT_TRUE(chain->needsReset);
    EXPECT_EQ(chain->vibratoPhase, 0.0);
    EXPECT_EQ(chain->echo.writeIndex, 0u);
    EXPECT_EQ(chain->echo.filled, 0u);
    EXPECT_EQ(chain->filters[0].f1Low, 0.0f);
    EXPECT_EQ(chain->filters[1].f2Band, 0.0f);
    EXPECT_FALSE(reverbRings(chain->reverb));
    expectRampsUnchanged(*chain, before);
    EXPECT_EQ(chain->echo.buffer[10].left, heldFrame.left) << "the line's samples stay; filled hides them";
    EXPECT_FALSE(chain->neutral);
    EXPECT_TRUE(chain->reverbActive);

    // The pending reset makes this update jump every ramp to its target.
    chain->update(moved);
    expectAllSettled(*chain);
}

} // namespace vorlan
