#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace vorlan
{

// What a global control's value measures. The window shows seconds as milliseconds and the rest as percent.
enum class GlobalUnit
{
    amount, // 0..1
    seconds,
    factor // linear
};

// One row of the global control table, shared by the processor and the window. Everything else about
// a global control (its index, its GlobalValues member, its knob) is derived from or checked against it.
struct GlobalParameterSpec
{
    const char* id;
    const char* name;
    const char* copyKey;
    float minimum;
    float maximum;
    float defaultValue;
    GlobalUnit unit;
};

inline constexpr std::size_t globalParameterCount = 13;
inline constexpr int maxSamples = 32;

// The order is the host's, the knobs' and GlobalValues' order.
inline constexpr std::array<GlobalParameterSpec, globalParameterCount> globalParameterSpecs{ {
    { "tone", "Tone", "tone", 0.0f, 1.0f, 1.0f, GlobalUnit::amount },
    { "vowel", "Vowel", "vowel", 0.0f, 1.0f, 0.45f, GlobalUnit::amount },
    { "voice", "Character", "voice", 0.0f, 1.0f, 0.5f, GlobalUnit::amount },
    { "glide", "Glide", "glide", 0.0f, 2.0f, 0.0f, GlobalUnit::seconds },
    { "vibrato", "Vibrato", "vibrato", 0.0f, 1.0f, 0.0f, GlobalUnit::amount },
    { "attack", "Attack", "attack", 0.0f, 1.0f, 0.0f, GlobalUnit::seconds },
    { "release", "Release", "release", 0.0f, 3.0f, 0.0f, GlobalUnit::seconds },
    { "drive", "Saturation", "drive", 0.0f, 1.0f, 0.0f, GlobalUnit::amount },
    { "echo", "Echo", "echo", 0.0f, 1.0f, 0.0f, GlobalUnit::amount },
    { "time", "Echo time", "fxTime", 0.02f, 1.5f, 0.233f, GlobalUnit::seconds },
    { "feedback", "Feedback", "feedback", 0.0f, 0.85f, 0.36f, GlobalUnit::amount },
    { "space", "Space", "space", 0.0f, 1.0f, 0.0f, GlobalUnit::amount },
    { "gain", "Output gain", "fxGain", 0.0f, 1.0f, 1.0f, GlobalUnit::factor },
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

namespace detail
{
constexpr bool rowHasId(GlobalIndex row, std::string_view id)
{
    return std::string_view(globalParameterSpecs[row].id) == id;
}

constexpr bool idsAreUnique()
{
    for (std::size_t a = 0; a < globalParameterCount; ++a)
        for (std::size_t b = a + 1; b < globalParameterCount; ++b)
            if (std::string_view(globalParameterSpecs[a].id) == globalParameterSpecs[b].id)
                return false;
    return true;
}
} // namespace detail

// Each index names the row it points at, and there is one index per row.
static_assert(detail::rowHasId(toneIndex, "tone"));
static_assert(detail::rowHasId(vowelIndex, "vowel"));
static_assert(detail::rowHasId(voiceIndex, "voice"));
static_assert(detail::rowHasId(glideIndex, "glide"));
static_assert(detail::rowHasId(vibratoIndex, "vibrato"));
static_assert(detail::rowHasId(attackIndex, "attack"));
static_assert(detail::rowHasId(releaseIndex, "release"));
static_assert(detail::rowHasId(driveIndex, "drive"));
static_assert(detail::rowHasId(echoIndex, "echo"));
static_assert(detail::rowHasId(timeIndex, "time"));
static_assert(detail::rowHasId(feedbackIndex, "feedback"));
static_assert(detail::rowHasId(spaceIndex, "space"));
static_assert(detail::rowHasId(gainIndex, "gain"));
static_assert(gainIndex + 1 == globalParameterCount);
static_assert(detail::idsAreUnique(), "the host tells parameters apart by ID");

} // namespace vorlan
