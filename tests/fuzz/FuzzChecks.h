#pragma once

#include <cstddef>
#include <cstdio>
#include <cstdlib>

// What every fuzz target shares, JUCE-free so that the DSP library's target can use it too.
namespace vorlan::fuzz
{

// Larger inputs only slow the run down: every target stops at this size.
constexpr std::size_t maxInputBytes = 1 << 20;

// A broken property is a finding: abort so that libFuzzer keeps the input.
inline void require(bool holds, const char* what)
{
    if (holds)
        return;
    std::fprintf(stderr, "fuzz check failed: %s\n", what);
    std::abort();
}

} // namespace vorlan::fuzz
