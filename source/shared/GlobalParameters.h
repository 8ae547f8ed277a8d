#pragma once

#include <array>
#include <cstddef>

namespace vorlan
{

// One row of the global control table, shared by the processor and the window.
struct GlobalParameterSpec
{
    const char* id;
    const char* name;
    const char* copyKey;
    float minimum;
    float maximum;
    float defaultValue;
};

inline constexpr std::size_t globalParameterCount = 13;
inline constexpr int maxSamples = 32;

// The order is the host's, the knobs' and GlobalValues' order.
inline constexpr std::array<GlobalParameterSpec, globalParameterCount> globalParameterSpecs{ {
    { "tone", "Tone", "tone", 0.0f, 1.0f, 1.0f },
    { "vowel", "Vowel", "vowel", 0.0f, 1.0f, 0.45f },
    { "voice", "Character", "voice", 0.0f, 1.0f, 0.5f },
    { "glide", "Glide", "glide", 0.0f, 2.0f, 0.0f },
    { "vibrato", "Vibrato", "vibrato", 0.0f, 1.0f, 0.0f },
    { "attack", "Attack", "attack", 0.0f, 1.0f, 0.0f },
    { "release", "Release", "release", 0.0f, 3.0f, 0.0f },
    { "drive", "Saturation", "drive", 0.0f, 1.0f, 0.0f },
    { "echo", "Echo", "echo", 0.0f, 1.0f, 0.0f },
    { "time", "Echo time", "fxTime", 0.02f, 1.5f, 0.233f },
    { "feedback", "Feedback", "feedback", 0.0f, 0.85f, 0.36f },
    { "space", "Space", "space", 0.0f, 1.0f, 0.0f },
    { "gain", "Output gain", "fxGain", 0.0f, 1.0f, 1.0f },
} };

// Indices into globalParameterSpecs.
enum GlobalIndex : std::size_t
{
    toneIndex,
    vowelIndex,
    voiceIndex,
    glideIndex,
    vibratoIndex,
    attackIndex,
    releaseIndex,
    driveIndex,
    echoIndex,
    timeIndex,
    feedbackIndex,
    spaceIndex,
    gainIndex
};

inline constexpr const char* sampleChoiceId = "sample";
inline constexpr const char* stateType = "VorlanLab";
inline constexpr const char* languageProperty = "language";

} // namespace vorlan
