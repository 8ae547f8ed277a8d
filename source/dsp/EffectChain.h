#pragma once

#include "EffectRamps.h"
#include "GlobalControlRoles.h"
#include "GlobalValues.h"
#include "StereoFrame.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <cstddef>
#include <vector>

namespace vorlan
{

// The right echo tap lies this factor times the left tap's delay, plus the offset, back; the
// offset puts it at 0.317 s when the echo time is at its default 0.233 s.
inline constexpr double echoRightTimeFactor = 1.13;
inline constexpr double echoRightOffsetSeconds = 0.317 - 1.13 * 0.233;

inline constexpr double smoothingSeconds = 0.012;
inline constexpr float softClipThreshold = 0.98f;
inline constexpr float echoWetGain = 0.72f;

// Filter memory of one channel: the two formant resonators and the tone one-pole.
struct ChannelFilterState
{
    float f1Low = 0.0f;
    float f1Band = 0.0f;
    float f2Low = 0.0f;
    float f2Band = 0.0f;
    float toneState = 0.0f;
};

// Stereo circular delay memory of the ping-pong echo.
struct EchoLine
{
    std::vector<StereoFrame> buffer;
    std::size_t writeIndex = 0;
    // Frames written since the line was last emptied; taps farther back read silence.
    std::size_t filled = 0;
};

// Bends levels above the threshold towards 1 without ever exceeding it.
float softClip(float sample) noexcept;

// Vowel, tone, saturation, echo, reverb, output gain and soft clip. The controls are turned into
// ramp targets once per block by update(); processFrame() only advances ramps and filters.
class EffectChain
{
public:
    // Allocates the echo line; the only operation that allocates.
    void prepare(double rate);
    // Once per block, before any frame, with the raw (unclamped, possibly non-finite) values.
    void update(GlobalValues values);
    // Clears filters, echo memory, reverb and vibrato phase; the next update snaps every ramp.
    void reset();
    StereoFrame processFrame(StereoFrame input, bool voicesActive);
    // processFrame on each frame in place, with that frame's voicesActive.
    void processFrames(StereoFrame* frames, const bool* voicesActive, int count);
    // How long the echo and the reverb ring on after the voices fall silent, for raw values as update() takes them.
    static double tailSeconds(GlobalValues values);

    double sampleRate = 48000.0;
    double vibratoPhase = 0.0;
    GlobalValues lastValues = defaultGlobalValues();
    bool needsReset = true;
    bool neutral = true;
    bool reverbActive = false;
    std::array<ChannelFilterState, 2> filters{};
    EchoLine echo;
    juce::Reverb reverb;
    // Each given its length by prepare().
    EffectRamps ramps;

private:
    // Formant resonators, vowel blend, tone one-pole and saturation of one channel.
    static float runVoiceStage(ChannelFilterState& state, float x, float c1, float c2, float mix, float tone,
                               float drive, float driveGain) noexcept;
    void clearFilters() noexcept;
    void applyEcho(float& left, float& right, float amount, float delayFrames, float feedback) noexcept;
};

} // namespace vorlan
