/*
 * Builds the benchmark zone once, on the first call, from sixty stereo phrases of a sine followed
 * by silence, and returns that same zone on every call.
 */
#include "support/ThirtySecondZone.h"

#include "../tests/support/ZoneFixtures.h"

namespace vorlan::bench
{

const SampleZone& thirtySecondZone()
{
    static const SampleZone zone = []
    {
        const double rate = 48000.0;
        std::vector<float> left;
        std::vector<float> right;
        // Each phrase is 21600 tone frames plus 2400 silent frames, 24000 in all, so sixty phrases
        // make 1440000 frames: 30 s at 48000 Hz.
        for (int phrase = 0; phrase < 60; ++phrase)
        {
            const double pitch = 90.0 + 37.0 * (phrase % 11);
            const double level = 0.1 + 0.08 * (phrase % 7);
            left = fixtures::joined(left, fixtures::sine(21600, pitch, rate, level));
            right = fixtures::joined(right, fixtures::sine(21600, pitch, rate, level * 0.8, 300));
            left = fixtures::joined(left, fixtures::constant(2400, 0.0f));
            right = fixtures::joined(right, fixtures::constant(2400, 0.0f));
        }
        return fixtures::stereoZone(left, right, rate);
    }();
    return zone;
}

} // namespace vorlan::bench
