#pragma once

#include "GlobalParameters.h"
#include "ParameterIds.h"

namespace vorlan::test
{

// The processor's parameters for this many declared samples: each sample's own, the sample selector and one per
// row of the global control table.
constexpr int parameterCountFor(int declaredSamples)
{
    return parametersPerSample * declaredSamples + 1 + static_cast<int>(globalParameterCount);
}

} // namespace vorlan::test
