#pragma once

#include "shared/GlobalParameters.h"

#include <array>

namespace vorlan
{

// One block's thirteen global control values, in the parameter table's row order and units.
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
