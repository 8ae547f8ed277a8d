#pragma once

#include <cstdint>

namespace vorlan
{

inline constexpr int numVoices = 64;

// One sounding note of the sample player. A keyed voice (note 0..127) is released by its note-off, keeps its
// sample's duration and is read by splicing; a one-shot voice (note -1) plays to the end of its sample.
// Serials compare as unsigned 32-bit values, also across the counter's wrap.
struct Voice
{
    std::int32_t sample = -1; // -1 = free
    double position = 0.0;    // one-shot read position in zone frames
    float velocity = 1.0f;
    std::uint32_t serial = 0;
    double targetRatio = 1.0;
    std::int32_t note = -1;
    std::int32_t channel = 0;
    std::int32_t age = 0;    // frames rendered since the start
    std::int32_t length = 0; // keyed voices: duration in host frames
    std::int32_t releaseLeft = 0;
    std::int32_t releaseLength = 0;
    std::int32_t attackLength = 0;
    std::int32_t glideLeft = 0;
    // Splicing state of a keyed voice, all in zone samples.
    std::int32_t onsetIndex = 0;
    double readPos = 0.0;
    double fadePos = 0.0;
    double nextSplice = 0.0; // nominal position of the next splice test
    double fadeLeft = 0.0;   // crossfade still to run, in nominal samples
    double currentRatio = 1.0;
    double glideStep = 1.0;
};

} // namespace vorlan
