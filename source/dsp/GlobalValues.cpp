/*
 * Clamps a copy row by row: a non-finite value, infinity included, takes its row's default, and
 * any other value outside the range takes the nearest bound.
 */
#include "GlobalValues.h"

#include <cmath>

namespace vorlan
{

GlobalValues clampGlobalValues(GlobalValues values)
{
    for (std::size_t row = 0; row < globalParameterCount; ++row)
    {
        const GlobalParameterSpec& spec = globalParameterSpecs[row];
        float& value = values.*globalValueMembers[row];
        if (!std::isfinite(value))
            value = spec.defaultValue;
        else if (value > spec.maximum)
            value = spec.maximum;
        else if (value < spec.minimum)
            value = spec.minimum;
    }
    return values;
}

} // namespace vorlan
