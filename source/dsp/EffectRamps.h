#pragma once

#include "LinearRamp.h"

#include <array>
#include <cstddef>

namespace vorlan
{

// The chain's smoothed values.
struct EffectRamps
{
    LinearRamp gain;
    LinearRamp tone;
    LinearRamp drive;
    LinearRamp echo;
    LinearRamp delay;
    LinearRamp feedback;
    LinearRamp formant1;
    LinearRamp formant2;
    LinearRamp formantMix;
    LinearRamp vibrato;
};

// Every ramp, for prepare() to give each its length; a ramp missing here would jump instead of gliding.
inline constexpr std::array effectRampMembers{
    &EffectRamps::gain,       &EffectRamps::tone,     &EffectRamps::drive,    &EffectRamps::echo,
    &EffectRamps::delay,      &EffectRamps::feedback, &EffectRamps::formant1, &EffectRamps::formant2,
    &EffectRamps::formantMix, &EffectRamps::vibrato,
};

namespace detail
{
// EffectRamps is nothing but ramps, and each is listed once.
constexpr bool rampMembersCoverTheRamps()
{
    if (sizeof(EffectRamps) != effectRampMembers.size() * sizeof(LinearRamp))
        return false;
    for (std::size_t a = 0; a < effectRampMembers.size(); ++a)
        for (std::size_t b = a + 1; b < effectRampMembers.size(); ++b)
            if (effectRampMembers[a] == effectRampMembers[b])
                return false;
    return true;
}
} // namespace detail
static_assert(detail::rampMembersCoverTheRamps(), "every member of EffectRamps belongs in effectRampMembers");

} // namespace vorlan
