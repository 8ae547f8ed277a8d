/*
 * Analyses a zone's audio one hop of analysisHop samples at a time: each block is marked silent or
 * sounding, each sounding block gets a pitch period from autocorrelation of a decimated copy of
 * the louder channel, and the sample positions where new sounds begin are collected in onsets. The
 * free functions turn the sample rate into the hop, decimation factor, window size and longest lag
 * shared by analyse and findPeriod. analyse reads left, right and sampleRate and replaces hop,
 * frames and onsets on each call.
 */
#include "processor/SampleZone.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace vorlan
{

int analysisHop(double rate)
{
    const int hop = static_cast<int>(std::lround(rate * analysisHopSeconds));
    // Rounded, and never below 1 so analyse's block loop always advances.
    return hop < 2 ? 1 : hop;
}

int decimationFactor(double rate)
{
    // Truncated: a rate 4.9 times pitchAnalysisRateHz decimates by 4, and any rate below twice
    // that is not decimated.
    const int factor = static_cast<int>(rate / pitchAnalysisRateHz);
    return factor < 2 ? 1 : factor;
}

int pitchWindowMax(double rate, int decimation)
{
    return std::max(static_cast<int>(rate * pitchWindowSeconds / decimation), minPitchWindow);
}

int longestLag(double rate, int decimation)
{
    // At least 3 because findPeriod tests for a peak only once three correlation values exist.
    return std::max(static_cast<int>(rate / (decimation * lowestPitchHz)), 3);
}

// Normalised autocorrelation of the decimated signal near `start`; returns the period in zone samples or 0.
// `correlation` holds lags + 1 values and is only scratch space.
static double findPeriod(const std::vector<double>& decimated, std::vector<double>& correlation, int start,
                         int windowMax, int lags, int decimation)
{
    const int count = static_cast<int>(decimated.size());
    // Near the end the window is pulled back so that it and the longest lag stay inside the signal.
    const int first = std::min(std::max(0, count - windowMax - lags), start);
    int window = count - first - lags;
    if (window < minPitchWindow)
        return 0.0;
    window = std::min(window, windowMax);

    const double* d = decimated.data() + first;
    double energy0 = 0.0;
    for (int l = 0; l < window; ++l)
        energy0 += d[l] * d[l];
    // A window with almost no energy has no pitch.
    if (energy0 < minWindowEnergy)
        return 0.0;

    for (int m = 1; m <= lags; ++m)
    {
        double energy = 0.0;
        double cross = 0.0;
        for (int l = 0; l < window; ++l)
        {
            energy += d[l + m] * d[l + m];
            cross += d[l + m] * d[l];
        }
        // The floor on the energy product keeps the division finite when the lagged window is
        // silent.
        correlation[static_cast<std::size_t>(m)] = cross / std::sqrt(std::max(energy0 * energy, minEnergyProduct));

        if (m < 3)
            continue;
        const double a = correlation[static_cast<std::size_t>(m - 2)];
        const double b = correlation[static_cast<std::size_t>(m - 1)];
        const double c = correlation[static_cast<std::size_t>(m)];
        // The first local maximum above the threshold wins, so a lag of two or more periods, which
        // can correlate as strongly, is not picked.
        if (b > pitchPeakThreshold && b > a && b >= c)
            return ((m - 1) + 0.5 * (a - c) / (a - 2.0 * b + c)) * decimation;
    }
    return 0.0;
}

void SampleZone::analyse()
{
    const int n = length();
    const double rate = sampleRate;
    hop = analysisHop(rate);
    // One FrameAnalysis per hop, rounded up: 1000 samples with a hop of 300 give 4 frames. onsets
    // always begins with 0.
    frames.assign(static_cast<std::size_t>((n + hop - 1) / hop), FrameAnalysis{});
    onsets.assign(1, 0);
    if (n == 0)
        return;

    const int decimation = decimationFactor(rate);
    const int decimatedCount = (n + decimation - 1) / decimation;

    double leftEnergy = 0.0;
    double rightEnergy = 0.0;
    for (int k = 0; k < n; ++k)
    {
        const double l = left[static_cast<std::size_t>(k)];
        const double r = right[static_cast<std::size_t>(k)];
        leftEnergy += l * l;
        rightEnergy += r * r;
    }
    // The louder channel feeds the pitch search; on equal energy it is left.
    const std::vector<float>& chosen = leftEnergy >= rightEnergy ? left : right;

    // A plain box average: the pitch search needs the signed waveform, not its envelope.
    std::vector<double> decimated(static_cast<std::size_t>(decimatedCount), 0.0);
    const float divisor = static_cast<float>(decimation);
    // A partial last group is still divided by the full factor, so its average comes out smaller.
    for (int k = 0; k < n; ++k)
        decimated[static_cast<std::size_t>(k / decimation)] +=
            static_cast<double>(chosen[static_cast<std::size_t>(k)] / divisor);

    const int windowMax = pitchWindowMax(rate, decimation);
    const int lags = longestLag(rate, decimation);
    std::vector<double> correlation(static_cast<std::size_t>(lags + 1), 0.0);

    // Levels and onsets use the louder channel at each sample, so sound in either channel counts.
    const auto magnitude = [this](int k)
    {
        const auto i = static_cast<std::size_t>(k);
        return static_cast<double>(std::max(std::fabs(left[i]), std::fabs(right[i])));
    };

    int silentRun = 0;
    double previousMeanSquare = 0.0;
    for (int start = 0; start < n; start += hop)
    {
        const int stop = std::min(start + hop, n);
        double peak = 0.0;
        double sumOfSquares = 0.0;
        for (int k = start; k < stop; ++k)
        {
            const double m = magnitude(k);
            peak = std::max(peak, m);
            sumOfSquares += m * m;
        }
        // Divides by the block's real length, since the last block may be shorter than hop.
        const double meanSquare = sumOfSquares / (stop - start);

        if (meanSquare < silenceMeanSquare)
        {
            ++silentRun;
        }
        else
        {
            // Sound after silence always starts a segment; a sudden rise only when the last one is not too near.
            const bool onset = start > 0 && (silentRun > 0 || (meanSquare > onsetEnergyRatio * previousMeanSquare &&
                                                               start - onsets.back() > onsetSpacingHops * hop));
            if (onset)
            {
                const double threshold = onsetLevelFraction * peak;
                int k = start;
                // The onset lands on the first sample of the block that reaches onsetLevelFraction
                // of its peak, not on the block start.
                while (magnitude(k) < threshold)
                    ++k;
                onsets.push_back(k);
            }
            FrameAnalysis& frame = frames[static_cast<std::size_t>(start / hop)];
            frame.sounding = true;
            // Searched from the decimated position of the block's start; 0 means no period was
            // found.
            frame.period = findPeriod(decimated, correlation, start / decimation, windowMax, lags, decimation);
            silentRun = 0;
        }
        // Updated after silent blocks too, so a rise is always measured against the block just
        // before.
        previousMeanSquare = meanSquare;
    }
}

} // namespace vorlan
