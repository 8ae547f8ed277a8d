#include "SampleZone.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace vorlan
{

int analysisHop(double rate)
{
    const int hop = static_cast<int>(std::lround(rate * analysisHopSeconds));
    return hop < 2 ? 1 : hop;
}

int decimationFactor(double rate)
{
    const int factor = static_cast<int>(rate / pitchAnalysisRateHz);
    return factor < 2 ? 1 : factor;
}

int pitchWindowMax(double rate, int decimation)
{
    return std::max(static_cast<int>(rate * pitchWindowSeconds / decimation), minPitchWindow);
}

int longestLag(double rate, int decimation)
{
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
    if (energy0 < minWindowEnergy)
        return 0.0;

    // Four lags side by side: eight independent sums instead of two, each still added term by term in index
    // order. A lag past the first peak is computed for nothing but changes no result.
    constexpr int width = 4;
    for (int m = 1; m <= lags; m += width)
    {
        const int batch = std::min(width, lags - m + 1);
        double energy[width] = {};
        double cross[width] = {};
        if (batch == width)
        {
            for (int l = 0; l < window; ++l)
            {
                const double x = d[l];
                for (int b = 0; b < width; ++b)
                {
                    const double y = d[l + m + b];
                    energy[b] += y * y;
                    cross[b] += y * x;
                }
            }
        }
        else
        {
            for (int b = 0; b < batch; ++b)
            {
                for (int l = 0; l < window; ++l)
                {
                    const double y = d[l + m + b];
                    energy[b] += y * y;
                    cross[b] += y * d[l];
                }
            }
        }

        for (int b = 0; b < batch; ++b)
        {
            const int lag = m + b;
            correlation[static_cast<std::size_t>(lag)] =
                cross[b] / std::sqrt(std::max(energy0 * energy[b], minEnergyProduct));
            if (lag < 3)
                continue;
            const double r0 = correlation[static_cast<std::size_t>(lag - 2)];
            const double r1 = correlation[static_cast<std::size_t>(lag - 1)];
            const double r2 = correlation[static_cast<std::size_t>(lag)];
            if (r1 > pitchPeakThreshold && r1 > r0 && r1 >= r2)
                return ((lag - 1) + 0.5 * (r0 - r2) / (r0 - 2.0 * r1 + r2)) * decimation;
        }
    }
    return 0.0;
}

void SampleZone::analyse()
{
    const int n = length();
    const double rate = sampleRate;
    hop = analysisHop(rate);
    frames.assign(static_cast<std::size_t>((n + hop - 1) / hop), FrameAnalysis{});
    onsets.assign(1, 0);
    if (n == 0)
        return;

    const int decimation = decimationFactor(rate);
    const int decimatedCount = (n + decimation - 1) / decimation;
    const auto frameCount = frames.size();

    // One pass over the samples: both channels' energies, and each hop frame's peak and sum of squares of the
    // louder channel's magnitude. Every sum still runs term by term in sample order.
    struct FrameLevel
    {
        double peak;
        double sumOfSquares;
    };
    std::vector<FrameLevel> levels(frameCount);
    const float* const l = left.data();
    const float* const r = right.data();
    double leftEnergy = 0.0;
    double rightEnergy = 0.0;
    for (std::size_t f = 0; f < frameCount; ++f)
    {
        const int start = static_cast<int>(f) * hop;
        const int stop = std::min(start + hop, n);
        double peak = 0.0;
        double sumOfSquares = 0.0;
        for (int k = start; k < stop; ++k)
        {
            const double lk = l[k];
            const double rk = r[k];
            leftEnergy += lk * lk;
            rightEnergy += rk * rk;
            const double m = std::max(std::fabs(l[k]), std::fabs(r[k]));
            peak = std::max(peak, m);
            sumOfSquares += m * m;
        }
        levels[f] = { peak, sumOfSquares };
    }
    const float* const chosen = leftEnergy >= rightEnergy ? l : r;

    // A plain box average: the pitch search needs the signed waveform, not its envelope.
    std::vector<double> decimated(static_cast<std::size_t>(decimatedCount), 0.0);
    const float divisor = static_cast<float>(decimation);
    for (int e = 0; e < decimatedCount; ++e)
    {
        const int stop = std::min((e + 1) * decimation, n);
        double sum = 0.0;
        for (int k = e * decimation; k < stop; ++k)
            sum += static_cast<double>(chosen[k] / divisor);
        decimated[static_cast<std::size_t>(e)] = sum;
    }

    const int windowMax = pitchWindowMax(rate, decimation);
    const int lags = longestLag(rate, decimation);
    std::vector<double> correlation(static_cast<std::size_t>(lags + 1), 0.0);

    const auto magnitude = [l, r](int k) { return static_cast<double>(std::max(std::fabs(l[k]), std::fabs(r[k]))); };

    int silentRun = 0;
    double previousMeanSquare = 0.0;
    for (int start = 0; start < n; start += hop)
    {
        const int stop = std::min(start + hop, n);
        const FrameLevel& level = levels[static_cast<std::size_t>(start / hop)];
        const double peak = level.peak;
        const double meanSquare = level.sumOfSquares / (stop - start);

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
                while (magnitude(k) < threshold)
                    ++k;
                onsets.push_back(k);
            }
            FrameAnalysis& frame = frames[static_cast<std::size_t>(start / hop)];
            frame.sounding = true;
            frame.period = findPeriod(decimated, correlation, start / decimation, windowMax, lags, decimation);
            silentRun = 0;
        }
        previousMeanSquare = meanSquare;
    }
}

} // namespace vorlan
