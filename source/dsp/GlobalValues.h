#pragma once

#include "GlobalParameters.h"

#include <array>
#include <bit>

namespace vorlan
{

// One block's global control values: a member per row of the parameter table, in its order and units.
struct GlobalValues
{
    float tone = 0.0f;
    float vowel = 0.0f;
    float voice = 0.0f;
    float glide = 0.0f;
    float vibrato = 0.0f;
    float attack = 0.0f;
    float release = 0.0f;
    float drive = 0.0f;
    float echo = 0.0f;
    float time = 0.0f;
    float feedback = 0.0f;
    float space = 0.0f;
    float gain = 0.0f;
};

// The member for each row of globalParameterSpecs, so code can walk the values in table order.
inline constexpr std::array<float GlobalValues::*, globalParameterCount> globalValueMembers{
    &GlobalValues::tone,     &GlobalValues::vowel,   &GlobalValues::voice, &GlobalValues::glide, &GlobalValues::vibrato,
    &GlobalValues::attack,   &GlobalValues::release, &GlobalValues::drive, &GlobalValues::echo,  &GlobalValues::time,
    &GlobalValues::feedback, &GlobalValues::space,   &GlobalValues::gain
};

// The member for each row is the one named after that row's ID (each GlobalIndex is tied to its ID)...
static_assert(globalValueMembers[toneIndex] == &GlobalValues::tone);
static_assert(globalValueMembers[vowelIndex] == &GlobalValues::vowel);
static_assert(globalValueMembers[voiceIndex] == &GlobalValues::voice);
static_assert(globalValueMembers[glideIndex] == &GlobalValues::glide);
static_assert(globalValueMembers[vibratoIndex] == &GlobalValues::vibrato);
static_assert(globalValueMembers[attackIndex] == &GlobalValues::attack);
static_assert(globalValueMembers[releaseIndex] == &GlobalValues::release);
static_assert(globalValueMembers[driveIndex] == &GlobalValues::drive);
static_assert(globalValueMembers[echoIndex] == &GlobalValues::echo);
static_assert(globalValueMembers[timeIndex] == &GlobalValues::time);
static_assert(globalValueMembers[feedbackIndex] == &GlobalValues::feedback);
static_assert(globalValueMembers[spaceIndex] == &GlobalValues::space);
static_assert(globalValueMembers[gainIndex] == &GlobalValues::gain);

namespace detail
{
// ...and GlobalValues is nothing but those members, declared in row order: laying the row numbers out
// as one float per row (bit_cast refuses any other size) must put row k's number in row k's member.
constexpr bool valuesFollowTheRows()
{
    std::array<float, globalParameterCount> rowNumbers{};
    for (std::size_t row = 0; row < globalParameterCount; ++row)
        rowNumbers[row] = static_cast<float>(row);
    const auto values = std::bit_cast<GlobalValues>(rowNumbers);
    for (std::size_t row = 0; row < globalParameterCount; ++row)
        if (values.*globalValueMembers[row] != static_cast<float>(row))
            return false;
    return true;
}
} // namespace detail
static_assert(detail::valuesFollowTheRows());

// Every value at its row's default.
constexpr GlobalValues defaultGlobalValues()
{
    GlobalValues values;
    for (std::size_t row = 0; row < globalParameterCount; ++row)
        values.*globalValueMembers[row] = globalParameterSpecs[row].defaultValue;
    return values;
}

// A value that is not finite takes its row's default; one outside its row's range the nearest bound.
GlobalValues clampGlobalValues(GlobalValues values);

} // namespace vorlan
