#pragma once

#include <cfloat>
#include <cmath>
#include <cstdint>

namespace vorlan
{

// Linear parameter smoother, one value per frame. A ramp of length L lands exactly on its
// target at its L-th frame, so a control that returns to a round value (tone 1, mix 0) really
// reaches it.
class LinearRamp
{
public:
    float current = 0.0f;
    float target = 0.0f;
    std::int32_t stepsLeft = 0;
    float increment = 0.0f;
    std::int32_t length = 0;

    float advance() noexcept
    {
        if (stepsLeft < 1)
            return target;
        --stepsLeft;
        if (stepsLeft == 0)
            current = target;
        else
            current = current + increment;
        return current;
    }

    // A value within float tolerance of the present target leaves a running ramp undisturbed;
    // any other starts a full-length ramp from the value reached so far.
    void retarget(float value) noexcept
    {
        if (isSameTarget(value))
            return;
        if (length < 1)
        {
            snap(value);
            return;
        }
        target = value;
        stepsLeft = length;
        increment = (value - current) / static_cast<float>(length);
    }

    void snap(float value) noexcept
    {
        current = value;
        target = value;
        stepsLeft = 0;
    }

    // New ramp length in frames; the ramp jumps to the target it already had.
    void setLength(std::int32_t frames) noexcept
    {
        length = frames;
        current = target;
        stepsLeft = 0;
    }

private:
    bool isSameTarget(float value) const noexcept
    {
        if (!std::isfinite(value) || !std::isfinite(target))
            return value == target;
        const float difference = std::abs(value - target);
        return difference <= FLT_MIN || difference <= std::fmax(std::abs(target), std::abs(value)) * FLT_EPSILON;
    }
};

} // namespace vorlan
