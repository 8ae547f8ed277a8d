#pragma once

#include <algorithm>
#include <vector>

namespace vorlan
{

inline constexpr double analysisHopSeconds = 0.012;
inline constexpr int pitchAnalysisRateHz = 4000;
inline constexpr double pitchWindowSeconds = 0.018;
inline constexpr int lowestPitchHz = 42;
inline constexpr int minPitchWindow = 16;
inline constexpr double silenceMeanSquare = 1e-12;
inline constexpr double onsetEnergyRatio = 12.0;
inline constexpr int onsetSpacingHops = 3;
inline constexpr double onsetLevelFraction = 0.02;
inline constexpr double minWindowEnergy = 1e-13;
inline constexpr double minEnergyProduct = 1e-30;
inline constexpr double pitchPeakThreshold = 0.88;

// Pitch and loudness of one hop of a sample.
struct FrameAnalysis
{
    double period = 0.0; // in zone samples; 0 = no period found
    bool sounding = false;
};

// One stereo value read from a zone, kept in double until the voices are summed.
struct WideFrame
{
    double left = 0.0;
    double right = 0.0;
};

// Linear interpolation at a fractional position of two channels: 0 outside 0..end, the value at end - 1 held.
// Inline because every voice reads through it every frame.
inline WideFrame readInterpolated(const float* left, const float* right, double position, int end)
{
    if (position < 0.0 || position >= end)
        return {};
    const int i = static_cast<int>(position);
    const int j = std::min(i + 1, end - 1);
    const double fraction = static_cast<float>(position - i);
    const double l0 = left[i];
    const double l1 = left[j];
    const double r0 = right[i];
    const double r1 = right[j];
    return { l0 + fraction * (l1 - l0), r0 + fraction * (r1 - r0) };
}

// Sizes the analysis derives from a sample rate.
int analysisHop(double rate);
int decimationFactor(double rate);
int pitchWindowMax(double rate, int decimation);
int longestLag(double rate, int decimation);

// One sample of the instrument held in memory, with the pitch periods and onsets that the splicing read uses.
class SampleZone
{
public:
    std::vector<float> left;
    std::vector<float> right; // as many values as left; a copy of left for a mono file
    double sampleRate = 48000.0;
    std::vector<FrameAnalysis> frames; // one per hop
    std::vector<int> onsets;           // zone positions where sound starts or jumps, beginning with 0
    int hop = 1;

    // Fills hop, frames and onsets from the channels and the rate. Runs at load time only: it allocates.
    void analyse();

    int length() const
    {
        return static_cast<int>(left.size());
    }

    bool empty() const
    {
        return left.empty();
    }

    // Linear interpolation at a fractional position; 0 outside 0..end, the value at end - 1 held.
    WideFrame readAt(double position, int end) const
    {
        return readInterpolated(left.data(), right.data(), position, end);
    }
};

} // namespace vorlan
