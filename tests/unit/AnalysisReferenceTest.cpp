/*
 * Runs the same analysis two ways and demands identical results: plainAnalysis rebuilds the hop
 * size, onsets and each frame's sounding flag and period with straight loops, and the test
 * compares them with what fixtures::stereoZone produces. The inputs cover six rates, four signal
 * kinds and five lengths. plainAnalysis takes the louder channel, box-decimates it into d, then
 * walks the signal hop by hop. In each hop it decides silence or onset and asks plainPeriod for a
 * period. Periods are compared by their bit patterns.
 */
#include "SampleZone.h"
#include "support/ZoneFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

// The analysis is written for speed (fused passes, lags computed side by side). This is the plain reading of the
// analysis, one step after the other, kept as the oracle: both must agree bit for bit on every zone.
namespace vorlan
{
namespace
{

// The three results the zone itself keeps, so the comparison can read them field by field.
struct Analysis
{
    int hop = 1;
    std::vector<FrameAnalysis> frames;
    std::vector<int> onsets;
};

double plainPeriod(const std::vector<double>& d, int start, int windowMax, int lags, int decimation)
{
    const int count = static_cast<int>(d.size());
    // The window starts at the frame's decimated position but is pulled back so that it and the
    // longest lag fit in d: count 100, windowMax 40, lags 30, start 50 give first 30 and window
    // 40.
    const int first = std::min(std::max(0, count - windowMax - lags), start);
    int window = count - first - lags;
    if (window < minPitchWindow)
        return 0.0;
    window = std::min(window, windowMax);
    double energy0 = 0.0;
    for (int l = first; l < first + window; ++l)
        energy0 += d[static_cast<std::size_t>(l)] * d[static_cast<std::size_t>(l)];
    // Too short or too quiet a window is unpitched and answers 0.
    if (energy0 < minWindowEnergy)
        return 0.0;
    std::vector<double> r(static_cast<std::size_t>(lags + 1), 0.0);
    for (int m = 1; m <= lags; ++m)
    {
        double energy = 0.0;
        double cross = 0.0;
        for (int l = first; l < first + window; ++l)
        {
            const double lagged = d[static_cast<std::size_t>(l + m)];
            energy += lagged * lagged;
            cross += lagged * d[static_cast<std::size_t>(l)];
        }
        // Normalised correlation at lag m; the energy product is floored by minEnergyProduct so a
        // near-silent lagged stretch cannot divide by almost nothing.
        r[static_cast<std::size_t>(m)] = cross / std::sqrt(std::max(energy0 * energy, minEnergyProduct));
        if (m >= 3)
        {
            const double a = r[static_cast<std::size_t>(m - 2)], b = r[static_cast<std::size_t>(m - 1)],
                         c = r[static_cast<std::size_t>(m)];
            // The first local maximum above the threshold wins, refined by a parabola through its
            // neighbours and scaled back to undecimated samples: a 0.6, b 0.9, c 0.7 at m 5 give
            // (4 + 0.1) × decimation.
            if (b > pitchPeakThreshold && b > a && b >= c)
                return ((m - 1) + 0.5 * (a - c) / (a - 2.0 * b + c)) * decimation;
        }
    }
    return 0.0;
}

Analysis plainAnalysis(const std::vector<float>& left, const std::vector<float>& right, double rate)
{
    Analysis out;
    const int n = static_cast<int>(left.size());
    out.hop = analysisHop(rate);
    const int hop = out.hop;
    // Frames round up, so a short last hop still has a frame: with a hop of 256, 1000 samples give
    // 4 frames.
    out.frames.assign(static_cast<std::size_t>((n + hop - 1) / hop), FrameAnalysis{});
    // Onset 0 is always listed, even for an empty zone.
    out.onsets = { 0 };
    if (n == 0)
        return out;
    const int decimation = decimationFactor(rate);
    double leftEnergy = 0.0, rightEnergy = 0.0;
    for (int k = 0; k < n; ++k)
    {
        leftEnergy += static_cast<double>(left[static_cast<std::size_t>(k)]) * left[static_cast<std::size_t>(k)];
        rightEnergy += static_cast<double>(right[static_cast<std::size_t>(k)]) * right[static_cast<std::size_t>(k)];
    }
    // Pitch follows the channel with more energy; a tie takes the left.
    const auto& x = leftEnergy >= rightEnergy ? left : right;
    std::vector<double> d(static_cast<std::size_t>((n + decimation - 1) / decimation), 0.0);
    // Each sample is divided by the factor in float before it is widened and summed, so the last
    // bucket may hold fewer samples.
    for (int k = 0; k < n; ++k)
        d[static_cast<std::size_t>(k / decimation)] +=
            static_cast<double>(x[static_cast<std::size_t>(k)] / static_cast<float>(decimation));
    const int windowMax = pitchWindowMax(rate, decimation);
    const int lags = longestLag(rate, decimation);
    // Silence and onsets look at both channels through the larger magnitude, unlike the pitch.
    const auto magnitude = [&](int k)
    {
        return static_cast<double>(
            std::max(std::fabs(left[static_cast<std::size_t>(k)]), std::fabs(right[static_cast<std::size_t>(k)])));
    };
    int silentRun = 0;
    double previous = 0.0;
    for (int g = 0; g < n; g += hop)
    {
        const int stop = std::min(g + hop, n);
        double peak = 0.0, sum = 0.0;
        for (int k = g; k < stop; ++k)
        {
            peak = std::max(peak, magnitude(k));
            sum += magnitude(k) * magnitude(k);
        }
        // The mean square over the hop's own length, which is shorter for the last hop.
        const double ms = sum / (stop - g);
        if (ms < silenceMeanSquare)
            ++silentRun;
        else
        {
            // An onset needs a hop past the first that either ends a silent run, or rises more
            // than onsetEnergyRatio over the previous hop and lies more than onsetSpacingHops hops
            // after the last onset.
            if (g > 0 &&
                (silentRun > 0 || (ms > onsetEnergyRatio * previous && g - out.onsets.back() > onsetSpacingHops * hop)))
            {
                // The onset moves forward to the first sample reaching onsetLevelFraction of the
                // hop's peak.
                int k = g;
                while (magnitude(k) < onsetLevelFraction * peak)
                    ++k;
                out.onsets.push_back(k);
            }
            auto& frame = out.frames[static_cast<std::size_t>(g / hop)];
            frame.sounding = true;
            frame.period = plainPeriod(d, g / decimation, windowMax, lags, decimation);
            silentRun = 0;
        }
        // Silent hops update previous too, so a rise is measured against the hop just before it.
        previous = ms;
    }
    return out;
}

// Tones, gaps, sudden rises, noise, levels near the silence threshold and subnormal values, at several rates.
std::vector<float> testSignal(int kind, int n, double rate, std::mt19937& random, bool right)
{
    std::normal_distribution<float> noise(0.0f, 1.0f);
    std::vector<float> x(static_cast<std::size_t>(n));
    const double pi = 3.14159265358979323846;
    for (int k = 0; k < n; ++k)
    {
        const double t = k / rate;
        double v = 0.0;
        switch (kind)
        {
        case 0: // a gliding tone with harmonics, gaps and level jumps
            v = ((k / 9000) % 4 == 3 ? 0.0 : ((k / 5000) % 3 == 0 ? 0.02 : 0.6)) *
                (std::sin(2 * pi * (110 + 40 * t) * t) + 0.4 * std::sin(2 * pi * (330 + 120 * t) * t));
            break;
        case 1: // noise under a slow envelope
            v = 0.3 * std::sin(pi * t) * noise(random);
            break;
        case 2: // around the silence threshold, with subnormal stretches
            // 1e-39 × k lies below float's smallest normal value and becomes subnormal when it is
            // stored.
            v = (k / 700) % 3 == 0 ? 1e-6 * std::sin(2 * pi * 200 * t) : (k / 700) % 3 == 1 ? 1e-39 * k : 2e-7;
            break;
        default: // bursts of a low tone after silence
            v = (k % 4000) < 2500 ? 0.5 * std::sin(2 * pi * 55 * t) : 0.0;
            break;
        }
        // The right channel is scaled and given a small fixed ripple so it differs from the left.
        x[static_cast<std::size_t>(k)] = static_cast<float>(right ? 0.8 * v + 0.05 * std::sin(7.0 * k) : v);
    }
    return x;
}

bool sameBits(double a, double b)
{
    // Bit comparison tells signed zeros and NaN patterns apart, which == would not.
    return std::memcmp(&a, &b, sizeof a) == 0;
}

TEST(AnalysisReference, AgreesWithThePlainAnalysisBitForBit)
{
    // A fixed seed keeps the noise signals the same on every run.
    std::mt19937 random(5);
    for (double rate : { 8000.0, 22050.0, 44100.0, 48000.0, 96000.0, 192000.0 })
    {
        for (int kind = 0; kind < 4; ++kind)
        {
            for (int n : { 1, 100, 1320, 5000, 40001 })
            {
                SCOPED_TRACE(testing::Message() << rate << " Hz, signal " << kind << ", " << n << " samples");
                const auto left = testSignal(kind, n, rate, random, false);
                // Odd cases take the louder right channel, and one is mono.
                const auto right = kind == 3 ? left : testSignal(kind, n, rate, random, n % 2 == 1);
                const auto expected = plainAnalysis(left, right, rate);
                const SampleZone zone = fixtures::stereoZone(left, right, rate);
                EXPECT_EQ(zone.hop, expected.hop);
                EXPECT_EQ(zone.onsets, expected.onsets);
                // Stops here on a size mismatch, before the loop indexes both frame lists.
                ASSERT_EQ(zone.frames.size(), expected.frames.size());
                int periods = 0;
                for (std::size_t f = 0; f < zone.frames.size(); ++f)
                {
                    EXPECT_EQ(zone.frames[f].sounding, expected.frames[f].sounding) << "frame " << f;
                    EXPECT_TRUE(sameBits(zone.frames[f].period, expected.frames[f].period))
                        << "frame " << f << ": " << zone.frames[f].period << " instead of "
                        << expected.frames[f].period;
                    periods += expected.frames[f].period > 0.0 ? 1 : 0;
                }
                if (kind == 0 && n == 40001)
                {
                    // Guards against both analyses agreeing only on finding no pitch at all.
                    EXPECT_GT(periods, 3); // the tone really is found
                }
            }
        }
    }
}

} // namespace
} // namespace vorlan
