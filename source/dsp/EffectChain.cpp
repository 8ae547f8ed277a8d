/*
 * Applies the global effects after the voices are mixed. prepare() fixes the rate, sizes the echo
 * line, sets the ramp lengths and then resets. update() runs once per block before any frame and
 * turns the clamped controls into ramp targets, reverb settings and the neutral flag.
 * processFrames() takes each 64-frame run through the voice stage and echo, then the reverb, then
 * gain and soft clip. Ramps, filter memory, echo line and reverb carry over from block to block,
 * and while the chain is neutral the frames and ramps are left untouched.
 */
#include "EffectChain.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

namespace vorlan
{

constexpr double minimumRate = 8000.0;
constexpr double maximumRate = 192000.0;
constexpr double fallbackRate = 48000.0;
constexpr double echoLineSeconds = 2.0;
constexpr std::size_t echoLineSpareFrames = 4;

// The formant mix is exactly 0 at the defaults, so the default chain is neutral.
constexpr float voiceCentre = globalParameterSpecs[voiceIndex].defaultValue;
constexpr float vowelCentre = globalParameterSpecs[vowelIndex].defaultValue;
// Skipping the neutral chain sounds the same only because these defaults leave the frames alone.
static_assert(globalParameterSpecs[toneIndex].defaultValue == 1.0f &&
              globalParameterSpecs[gainIndex].defaultValue == 1.0f);
static_assert(globalParameterSpecs[driveIndex].defaultValue == 0.0f &&
              globalParameterSpecs[echoIndex].defaultValue == 0.0f &&
              globalParameterSpecs[spaceIndex].defaultValue == 0.0f);
// These cap formant frequency as a fraction of the rate: at 48000 Hz formant 1 stops at 7680 Hz
// and formant 2 at 8640 Hz.
constexpr double formant1Bound = 0.16;
constexpr double formant2Bound = 0.18;
// The tone cutoff runs from 220 Hz at tone 0 to 220 × 85 = 18700 Hz at tone 1.
constexpr double toneBaseHz = 220.0;
constexpr double toneRangeRatio = 85.0;

constexpr double reverbTailSeconds = 3.5;
constexpr double echoFloorLog = -9.210340371976182; // ln(0.0001): repeats until -80 dB

constexpr float formant1Damping = 0.65f;
constexpr float formant2Damping = 0.7f;
constexpr float formant1Weight = 0.45f;
constexpr float formant2Weight = 0.32f;
constexpr float dryWeight = 0.55f;
constexpr float softClipRange = 0.02f;
constexpr float softClipSlope = 50.0f;

float EffectChain::runVoiceStage(ChannelFilterState& state, float x, float c1, float c2, float mix, float tone,
                                 float drive, float driveGain) noexcept
{
    // State-variable resonators: low moves by c times the old band, then band moves by c times the
    // input less the new low and the damped old band.
    const float b1 = state.f1Band;
    const float b2 = state.f2Band;
    state.f1Low = c1 * b1 + state.f1Low;
    state.f1Band = c1 * ((x - state.f1Low) - formant1Damping * b1) + b1;
    state.f2Low = c2 * b2 + state.f2Low;
    state.f2Band = c2 * ((x - state.f2Low) - formant2Damping * b2) + b2;

    // At mix 0, y is x exactly; at mix 1 it is 0.55 x plus 0.45 of band 1 and 0.32 of band 2.
    float y = (((formant2Weight * state.f2Band) + ((dryWeight * x) + (formant1Weight * state.f1Band))) - x) * mix + x;
    // A one-pole low-pass, skipped at tone 1 so the pass-through is exact; toneState still follows
    // the output every frame.
    if (!(tone == 1.0f))
        y = (y - state.toneState) * tone + state.toneState;
    state.toneState = y;
    // Crossfades by drive toward tanh(driveGain × y), so drive 0.5 blends in half of tanh(5y).
    if (drive != 0.0f)
        y = (std::tanh(driveGain * y) - y) * drive + y;
    return y;
}

float softClip(float sample) noexcept
{
    const float magnitude = std::abs(sample);
    if (!(magnitude > softClipThreshold))
        return sample;
    // A level of 1.0 gives 0.98 + 0.02 × tanh(1) ≈ 0.9952, and the sign is put back afterwards.
    const float bent = softClipThreshold + softClipRange * std::tanh((magnitude - softClipThreshold) * softClipSlope);
    return std::copysign(bent, sample);
}

void EffectChain::prepare(double rate)
{
    double r = rate;
    if (!std::isfinite(r))
        r = fallbackRate;
    if (r > maximumRate)
        r = maximumRate;
    else if (r < minimumRate)
        r = minimumRate;
    sampleRate = r;

    echo.buffer.assign(static_cast<std::size_t>(echoLineSeconds * r) + echoLineSpareFrames, StereoFrame{});
    reverb.setSampleRate(r);

    // floor(48000 × 0.012) = 576 frames; setLength also lands each ramp on its present target.
    const auto rampLength = static_cast<std::int32_t>(std::floor(r * smoothingSeconds));
    for (LinearRamp EffectRamps::*ramp : effectRampMembers)
        (ramps.*ramp).setLength(rampLength);

    reset();
}

void EffectChain::update(GlobalValues values)
{
    // Clamping first means the change test and every target below see finite, in-range values.
    values = clampGlobalValues(values);

    if (!needsReset)
    {
        bool unchanged = true;
        for (float GlobalValues::*member : globalValueMembers)
            unchanged = unchanged && values.*member == lastValues.*member;
        if (unchanged)
            return;
    }
    lastValues = values;

    // Twice the larger distance of voice or vowel from its default, capped at 1: a distance of 0.2
    // gives 0.4.
    const float mix =
        std::min(1.0f, 2.0f * std::max(std::abs(values.voice - voiceCentre), std::abs(values.vowel - vowelCentre)));
    // Tone, vowel, voice, drive, echo, space and gain count here; echo time and feedback do not.
    neutral = true;
    for (const GlobalControlRole& role : globalControlRoles)
        if (keepsTheChainNeutralAtItsDefault(role))
            neutral = neutral && values.*globalValueMembers[role.row] == globalParameterSpecs[role.row].defaultValue;

    // processFrames() advances no ramp while neutral, so a glide started then would stall;
    // snapping keeps each ramp on target for when the chain resumes.
    const bool snapAll = needsReset || neutral;
    const auto set = [snapAll](LinearRamp& ramp, float value)
    {
        if (snapAll)
            ramp.snap(value);
        else
            ramp.retarget(value);
    };

    constexpr double pi = std::numbers::pi;
    // 2^((voice − 0.5) × 1.5) is 1 at 0.5, about 1.68 at 1 and about 0.59 at 0.
    const double shift = std::exp2((static_cast<double>(values.voice) - 0.5) * 1.5);
    const float formant1Hz = 1000.0f * values.vowel + 300.0f;
    const float formant2Hz = 2400.0f - 1300.0f * values.vowel;
    // At vowel 0 and shift 1 at 48000 Hz, 300 / 48000 = 0.00625, so c1 ≈ 0.0393.
    const auto c1 = static_cast<float>(
        2.0 * std::sin(pi * std::min(static_cast<double>(formant1Hz) * shift / sampleRate, formant1Bound)));
    const auto c2 = static_cast<float>(
        2.0 * std::sin(pi * std::min(shift * static_cast<double>(formant2Hz) / sampleRate, formant2Bound)));
    set(ramps.formant1, c1);
    set(ramps.formant2, c2);
    set(ramps.formantMix, mix);

    // 1 - e^(-2 pi fc / rate) for a cutoff of 220 x 85^tone Hz; exactly 1 (no filtering) at tone 1.
    float toneCoefficient = 1.0f;
    // At tone 0 and 48000 Hz, 2π × 220 / 48000 ≈ 0.0288, so the coefficient is about 0.0284.
    if (values.tone != 1.0f)
        toneCoefficient = -static_cast<float>(std::expm1(
            ((std::pow(toneRangeRatio, static_cast<double>(values.tone)) * toneBaseHz) * (-2.0 * pi)) / sampleRate));

    set(ramps.tone, toneCoefficient);
    set(ramps.drive, values.drive);
    set(ramps.gain, values.gain);
    set(ramps.delay, static_cast<float>(static_cast<double>(values.time) * sampleRate));
    set(ramps.feedback, values.feedback);
    set(ramps.echo, values.echo);

    // Echo off silences at once, and what the line held is never heard again.
    if (values.echo == 0.0f)
    {
        // With nothing counted as filled, every tap reads 0, so the old contents are never heard;
        // the snapped ramp stops applyEcho at once.
        echo.filled = 0;
        ramps.echo.snap(0.0f);
    }

    // The reverb is cleared only when space falls to 0 from on, so raising it again starts from an
    // empty room.
    if (values.space == 0.0f && reverbActive)
        reverb.reset();
    reverbActive = values.space > 0.0f;

    juce::Reverb::Parameters room;
    room.roomSize = 0.55f;
    room.damping = 0.52f;
    room.wetLevel = 0.24f * values.space;
    room.dryLevel = 0.5f; // the reverb doubles it: unity dry path
    room.width = 0.9f;
    room.freezeMode = 0.0f;
    reverb.setParameters(room);

    // The vibrato acts on the voices, not in the chain, so a neutral chain still glides it.
    if (needsReset)
        ramps.vibrato.snap(values.vibrato);
    else
        ramps.vibrato.retarget(values.vibrato);

    if (neutral)
        clearFilters();
    needsReset = false;
}

void EffectChain::reset()
{
    // Ramps are left as they are; needsReset makes the next update() snap them and skip its change
    // test.
    clearFilters();
    vibratoPhase = 0.0;
    echo.writeIndex = 0;
    echo.filled = 0;
    reverb.reset();
    needsReset = true;
}

StereoFrame EffectChain::processFrame(StereoFrame input, bool voicesActive)
{
    processFrames(&input, &voicesActive, 1);
    return input;
}

void EffectChain::processFrames(StereoFrame* frames, const bool* voicesActive, int count)
{
    if (neutral)
        return;

    // Stage by stage over runs of frames, so that the reverb runs over a whole run in one call. Each ramp still
    // advances once per frame; the ramps are independent of each other, so advancing the gain's in the last stage
    // gives it the same values.
    constexpr int run = 64;
    std::array<float, run> left;
    std::array<float, run> right;
    for (int first = 0; first < count; first += run)
    {
        // For example, 150 frames run as 64, 64 and 22.
        const int frameCount = std::min(run, count - first);
        StereoFrame* const in = frames + first;
        for (int k = 0; k < frameCount; ++k)
        {
            const float c1 = ramps.formant1.advance();
            const float c2 = ramps.formant2.advance();
            const float mix = ramps.formantMix.advance();
            const float tone = ramps.tone.advance();
            const float drive = ramps.drive.advance();

            float l = 0.0f;
            float r = 0.0f;
            // Silent voices give 0 and drop the input, but every ramp still advances and the echo
            // and reverb still run, so their tails go on.
            if (voicesActive[first + k])
            {
                const float driveGain = 8.0f * drive + 1.0f;
                l = runVoiceStage(filters[0], in[k].left, c1, c2, mix, tone, drive, driveGain);
                r = runVoiceStage(filters[1], in[k].right, c1, c2, mix, tone, drive, driveGain);
            }
            else
            {
                // Silence between notes starts the next note from cleared filters.
                clearFilters();
            }

            const float echoAmount = ramps.echo.advance();
            const float delayFrames = ramps.delay.advance();
            const float feedback = ramps.feedback.advance();
            if (echoAmount > 0.0f && !echo.buffer.empty())
                applyEcho(l, r, echoAmount, delayFrames, feedback);
            left[static_cast<std::size_t>(k)] = l;
            right[static_cast<std::size_t>(k)] = r;
        }

        if (reverbActive)
            reverb.processStereo(left.data(), right.data(), frameCount);

        for (int k = 0; k < frameCount; ++k)
        {
            const float gain = ramps.gain.advance();
            in[k] = { softClip(left[static_cast<std::size_t>(k)] * gain),
                      softClip(right[static_cast<std::size_t>(k)] * gain) };
        }
    }
}

// Feedback 0.5 gives ceil(−9.2103 / −0.6931) + 1 = 15 repeats of the right tap's distance; at time
// 0.233 s that distance is 0.317 s, so the echo lasts 4.755 s.
double EffectChain::tailSeconds(GlobalValues values)
{
    const GlobalValues c = clampGlobalValues(values);
    double tail = c.space > 0.0f ? reverbTailSeconds : 0.0;
    if (c.echo > 0.0f)
    {
        const double repeats =
            c.feedback == 0.0f ? 1.0 : std::ceil(echoFloorLog / std::log(static_cast<double>(c.feedback))) + 1.0;
        tail += (echoRightTimeFactor * static_cast<double>(c.time) + echoRightOffsetSeconds) * repeats;
    }
    return tail;
}

void EffectChain::clearFilters() noexcept
{
    filters[0] = ChannelFilterState{};
    filters[1] = ChannelFilterState{};
}

void EffectChain::applyEcho(float& left, float& right, float amount, float delayFrames, float feedback) noexcept
{
    const std::size_t size = echo.buffer.size();
    const std::size_t writeIndex = echo.writeIndex;
    const std::size_t filled = echo.filled;

    // Interpolated read of one side, distance frames back; frames older than the last emptying read 0. A frame
    // is read only when its distance is at most `filled`, itself at most the size, so a single wrap replaces the
    // modulo.
    const auto back = [&](std::uint64_t distance)
    {
        // Size 96004, write index 10 and distance 100 give 10 + 96004 − 100 = 95914.
        const std::size_t index = writeIndex + size - distance;
        return index >= size ? index - size : index;
    };
    const auto tap = [&](float distance, float StereoFrame::*side)
    {
        // Distance 11025.4 splits into 11025 and 0.4, so the result is the newer frame moved 0.4
        // of the way to the older one.
        const auto whole = static_cast<std::uint64_t>(distance);
        const float fraction = distance - static_cast<float>(whole);
        const float newer = filled >= whole ? echo.buffer[back(whole)].*side : 0.0f;
        const float older = filled >= whole + 1 ? echo.buffer[back(whole + 1)].*side : 0.0f;
        return (older - newer) * fraction + newer;
    };

    // A delay of 11184 frames (0.233 s at 48000 Hz) gives 1.13 × 11184 + 0.05371 × 48000 ≈ 15216
    // frames, which is 0.317 s.
    const float rightDistance =
        static_cast<float>(echoRightTimeFactor) * delayFrames + static_cast<float>(sampleRate * echoRightOffsetSeconds);
    const float tapLeft = tap(delayFrames, &StereoFrame::left);
    const float tapRight = tap(rightDistance, &StereoFrame::right);

    // Ping-pong: each side's line takes the other side's tap as feedback.
    echo.buffer[writeIndex] = { amount * left + feedback * tapRight, amount * right + feedback * tapLeft };
    echo.writeIndex = writeIndex + 1 == size ? 0 : writeIndex + 1;
    echo.filled = std::min(size, filled + 1);

    // The dry signal stays at full level; the taps are added at 0.72 × amount.
    const float wet = amount * echoWetGain;
    left = left + tapLeft * wet;
    right = right + tapRight * wet;
}

} // namespace vorlan
