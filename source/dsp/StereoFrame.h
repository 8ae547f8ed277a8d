/*
 * One stereo output frame of the sample player, in float.
 */
#pragma once

namespace vorlan
{

struct StereoFrame
{
    float left = 0.0f;
    float right = 0.0f;
};

} // namespace vorlan
