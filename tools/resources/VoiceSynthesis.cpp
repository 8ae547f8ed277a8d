#include "VoiceSynthesis.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <vector>

namespace vorlan
{

namespace synthesis
{

constexpr double twoPi = 6.283185307179586476925;

// A small fixed generator, so the files do not depend on any library's random numbers.
class NoiseSource
{
public:
    explicit NoiseSource(std::uint32_t seed) : state(seed == 0 ? 0x9e3779b9u : seed) {}

    // Uniform in [-1, 1).
    double next()
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return static_cast<double>(state) / 2147483648.0 - 1.0;
    }

private:
    std::uint32_t state;
};

// A band-pass resonator with a peak gain of 1 at its centre, so each formant's level is set by its own gain.
class BandPass
{
public:
    void setTarget(double frequency, double bandwidth, double sampleRate)
    {
        const double w0 = twoPi * frequency / sampleRate;
        const double alpha = std::sin(w0) * bandwidth / (2.0 * frequency);
        b0 = alpha / (1.0 + alpha);
        a1 = -2.0 * std::cos(w0) / (1.0 + alpha);
        a2 = (1.0 - alpha) / (1.0 + alpha);
    }

    double process(double x)
    {
        const double y = b0 * (x - x2) - a1 * y1 - a2 * y2;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        return y;
    }

private:
    double b0 = 0.0, a1 = 0.0, a2 = 0.0, x1 = 0.0, x2 = 0.0, y1 = 0.0, y2 = 0.0;
};

// Rosenberg's glottal flow over one period (phase 0..1): a slow opening, a faster closing, then closed.
double glottalFlow(double phase)
{
    constexpr double opening = 0.42, closing = 0.18;
    if (phase < opening)
        return 0.5 * (1.0 - std::cos(juce::MathConstants<double>::pi * phase / opening));
    if (phase < opening + closing)
        return std::cos(juce::MathConstants<double>::pi * (phase - opening) / (2.0 * closing));
    return 0.0;
}

// Fourier coefficients of the flow's derivative (the flow as the lips radiate it), harmonics 1..count,
// faded out towards the top so the band-limited pulse does not ring.
std::vector<std::complex<double>> glottalHarmonics(int count)
{
    constexpr int points = 4096;
    std::vector<std::complex<double>> harmonics(static_cast<size_t>(count));
    for (int k = 1; k <= count; ++k)
    {
        std::complex<double> sum;
        for (int n = 0; n < points; ++n)
        {
            const double angle = -twoPi * k * n / points;
            sum +=
                glottalFlow(static_cast<double>(n) / points) * std::complex<double>(std::cos(angle), std::sin(angle));
        }
        const double position = static_cast<double>(k) / count;
        const double taper =
            position < 0.75 ? 1.0
                            : std::pow(std::cos((position - 0.75) / 0.25 * 0.5 * juce::MathConstants<double>::pi), 2.0);
        harmonics[static_cast<size_t>(k - 1)] = std::complex<double>(0.0, twoPi * k) * sum * (2.0 / points) * taper;
    }
    return harmonics;
}

double evaluateHarmonics(const std::vector<std::complex<double>>& harmonics, double phase)
{
    const std::complex<double> step(std::cos(twoPi * phase), std::sin(twoPi * phase));
    std::complex<double> rotor = step;
    double sum = 0.0;
    for (const auto& h : harmonics)
    {
        sum += (h * rotor).real();
        rotor *= step;
    }
    return sum;
}

// Loudness shape of a sung note: a soft swell into the sustain, a slow sag, then an exponential decay that
// reaches silence exactly at releaseEnd.
double sungEnvelope(double t, double releaseStart, double releaseEnd)
{
    constexpr double rise = 0.06;
    double level = t < rise ? 0.5 * (1.0 - std::cos(juce::MathConstants<double>::pi * t / rise)) : 1.0;
    const double x = t / 0.09;
    level *= 1.0 + 0.08 * x * std::exp(1.0 - x);
    level *= std::exp(-0.12 * t);
    if (t >= releaseEnd)
        return 0.0;
    if (t > releaseStart)
    {
        const double u = (t - releaseStart) / (releaseEnd - releaseStart);
        level *= std::exp(-4.0 * u) * (1.0 - u);
    }
    return level;
}

// Early reflections of a small room, different for each side, so stereo files have width and mono ones depth.
struct Reflection
{
    double milliseconds;
    double gain;
};

constexpr std::array<std::array<Reflection, 3>, 2> roomReflections{ {
    { { { 11.3, 0.16 }, { 17.9, 0.11 }, { 29.1, 0.07 } } },
    { { { 13.7, 0.15 }, { 21.4, 0.10 }, { 26.3, 0.08 } } },
} };

} // namespace synthesis

FormantSet formantsFor(VoiceRange range, Vowel vowel)
{
    // Classic measurements of sung vowels, indexed [range][vowel] in the order a, e, i, o, u.
    static const std::array<std::array<FormantSet, 5>, 4> table{ {
        { { { { 600, 1040, 2250, 2450, 2750 }, { 60, 70, 110, 120, 130 }, { 0, -7, -9, -9, -20 } },
            { { 400, 1620, 2400, 2800, 3100 }, { 40, 80, 100, 120, 120 }, { 0, -12, -9, -12, -18 } },
            { { 250, 1750, 2600, 3050, 3340 }, { 60, 90, 100, 120, 120 }, { 0, -30, -16, -22, -28 } },
            { { 400, 750, 2400, 2600, 2900 }, { 40, 80, 100, 120, 120 }, { 0, -11, -21, -20, -40 } },
            { { 350, 600, 2400, 2675, 2950 }, { 40, 80, 100, 120, 120 }, { 0, -20, -32, -28, -36 } } } },
        { { { { 650, 1080, 2650, 2900, 3250 }, { 80, 90, 120, 130, 140 }, { 0, -6, -7, -8, -22 } },
            { { 400, 1700, 2600, 3200, 3580 }, { 70, 80, 100, 120, 120 }, { 0, -14, -12, -14, -20 } },
            { { 290, 1870, 2800, 3250, 3540 }, { 40, 90, 100, 120, 120 }, { 0, -15, -18, -20, -30 } },
            { { 400, 800, 2600, 2800, 3000 }, { 40, 80, 100, 120, 120 }, { 0, -10, -12, -12, -26 } },
            { { 350, 600, 2700, 2900, 3300 }, { 40, 60, 100, 120, 120 }, { 0, -20, -17, -14, -26 } } } },
        { { { { 800, 1150, 2800, 3500, 4950 }, { 80, 90, 120, 130, 140 }, { 0, -4, -20, -36, -60 } },
            { { 400, 1600, 2700, 3300, 4950 }, { 60, 80, 120, 150, 200 }, { 0, -24, -30, -35, -60 } },
            { { 350, 1700, 2700, 3700, 4950 }, { 50, 100, 120, 150, 200 }, { 0, -20, -30, -36, -60 } },
            { { 450, 800, 2830, 3500, 4950 }, { 70, 80, 100, 130, 135 }, { 0, -9, -16, -28, -55 } },
            { { 325, 700, 2530, 3500, 4950 }, { 50, 60, 170, 180, 200 }, { 0, -12, -30, -40, -64 } } } },
        { { { { 800, 1150, 2900, 3900, 4950 }, { 80, 90, 120, 130, 140 }, { 0, -6, -32, -20, -50 } },
            { { 350, 2000, 2800, 3600, 4950 }, { 60, 100, 120, 150, 200 }, { 0, -20, -15, -40, -56 } },
            { { 270, 2140, 2950, 3900, 4950 }, { 60, 90, 100, 120, 120 }, { 0, -12, -26, -26, -44 } },
            { { 450, 800, 2830, 3800, 4950 }, { 40, 80, 100, 120, 120 }, { 0, -11, -22, -22, -50 } },
            { { 325, 700, 2700, 3800, 4950 }, { 50, 60, 170, 180, 200 }, { 0, -16, -35, -40, -60 } } } },
    } };
    return table[static_cast<size_t>(range)][static_cast<size_t>(vowel)];
}

juce::AudioBuffer<float> renderSungNote(const SungNoteSpec& spec)
{
    using namespace synthesis;
    const double rate = spec.sampleRate;
    const int frames = static_cast<int>(std::lround(spec.seconds * rate));
    const double releaseEnd = spec.seconds - 0.03; // the resonators ring out in the last 30 ms
    const double releaseStart = releaseEnd - std::min(0.5, 0.3 * spec.seconds);

    // Harmonics up to 12 kHz (or 0.45 of the rate) even at the highest pitch the drift and scoop reach.
    const double topFrequency = std::min(12000.0, 0.45 * rate);
    const int harmonicCount = std::max(1, static_cast<int>(topFrequency / (spec.fundamentalHz * 1.01)));
    auto harmonics = glottalHarmonics(harmonicCount);
    double pulsePeak = 0.0;
    for (int n = 0; n < 2048; ++n)
        pulsePeak = std::max(pulsePeak, std::abs(evaluateHarmonics(harmonics, n / 2048.0)));
    for (auto& h : harmonics)
        h /= pulsePeak;

    // The first formant follows the pitch where the voice sings above it, as trained singers do.
    FormantSet formants = spec.formants;
    formants.frequencies[0] = std::max(formants.frequencies[0], 1.08 * spec.fundamentalHz);
    formants.bandwidths[0] = std::max(formants.bandwidths[0], 60.0);
    for (size_t f = 1; f < 5; ++f)
        formants.bandwidths[f] *= 1.2;
    constexpr std::array<double, 5> neutral{ 500, 1500, 2500, 3500, 4500 };
    // The source falls by about 6 dB an octave; each formant's gain lifts it back to the measured peak level.
    std::array<double, 5> gains{};
    for (size_t f = 0; f < 5; ++f)
        gains[f] = std::pow(10.0, formants.levelsDb[f] / 20.0) * formants.frequencies[f] / formants.frequencies[0];

    NoiseSource drift(spec.seed);
    const double driftPhase1 = twoPi * (0.5 + 0.5 * drift.next());
    const double driftPhase2 = twoPi * (0.5 + 0.5 * drift.next());

    std::vector<double> source(static_cast<size_t>(frames)), breathShape(static_cast<size_t>(frames));
    std::vector<double> envelope(static_cast<size_t>(frames));
    double phase = 0.0;
    for (int n = 0; n < frames; ++n)
    {
        const double t = n / rate;
        // A short scoop up into the note and a slow drift of a few cents; no periodic vibrato.
        double cents = -40.0 * std::exp(-t / 0.05) + 2.0 * std::sin(twoPi * 0.31 * t + driftPhase1) +
                       1.2 * std::sin(twoPi * 0.73 * t + driftPhase2);
        if (t > releaseStart)
            cents -= 12.0 * std::pow((t - releaseStart) / (releaseEnd - releaseStart), 2.0);
        const double f0 = spec.fundamentalHz * std::exp2(cents / 1200.0);
        source[static_cast<size_t>(n)] = evaluateHarmonics(harmonics, phase);
        breathShape[static_cast<size_t>(n)] = (0.35 + 0.65 * glottalFlow(phase)) * (1.0 + 1.5 * std::exp(-t / 0.04));
        envelope[static_cast<size_t>(n)] = sungEnvelope(t, releaseStart, releaseEnd);
        phase += f0 / rate;
        phase -= std::floor(phase);
    }

    juce::AudioBuffer<float> out(spec.channels, frames);
    std::vector<std::vector<double>> dry(static_cast<size_t>(spec.channels),
                                         std::vector<double>(static_cast<size_t>(frames)));
    for (int channel = 0; channel < spec.channels; ++channel)
    {
        NoiseSource breath(spec.seed * 2654435761u + static_cast<std::uint32_t>(channel) * 7919u + 1u);
        std::array<BandPass, 5> tract;
        double tilt = 0.0;
        for (int n = 0; n < frames; ++n)
        {
            const double t = n / rate;
            const double level = envelope[static_cast<size_t>(n)];
            double x =
                (source[static_cast<size_t>(n)] + 0.05 * breath.next() * breathShape[static_cast<size_t>(n)]) * level;
            // Louder singing is brighter: the source's low-pass opens with the envelope.
            const double cutoff = 1800.0 + 5500.0 * std::min(level, 1.0);
            tilt += (1.0 - std::exp(-twoPi * cutoff / rate)) * (x - tilt);
            x = tilt;
            // The formants in parallel, with alternating signs so that their skirts add between the peaks, plus
            // a little of the source itself for the air above them. The mouth moves from a neutral shape into
            // the vowel during the onset.
            const double glide = 0.25 * std::exp(-t / 0.05);
            double y = 0.03 * x;
            for (size_t f = 0; f < 5; ++f)
            {
                const double frequency = formants.frequencies[f] + (neutral[f] - formants.frequencies[f]) * glide;
                tract[f].setTarget(std::min(frequency, 0.45 * rate), formants.bandwidths[f], rate);
                const double sign = f % 2 == 0 ? 1.0 : -1.0;
                y += sign * gains[f] * tract[f].process(x);
            }
            x = y;
            dry[static_cast<size_t>(channel)][static_cast<size_t>(n)] = x;
        }
    }

    for (int channel = 0; channel < spec.channels; ++channel)
    {
        auto* samples = out.getWritePointer(channel);
        const auto& reflections = roomReflections[static_cast<size_t>(channel)];
        for (int n = 0; n < frames; ++n)
        {
            double y = dry[static_cast<size_t>(channel)][static_cast<size_t>(n)];
            for (const auto& reflection : reflections)
            {
                const int delay = static_cast<int>(std::lround(reflection.milliseconds * 0.001 * rate));
                if (n >= delay)
                {
                    double mid = 0.0;
                    for (const auto& side : dry)
                        mid += side[static_cast<size_t>(n - delay)];
                    y += reflection.gain * mid / spec.channels;
                }
            }
            const double t = n / rate;
            const double fadeOut = std::clamp((spec.seconds - t) / 0.02, 0.0, 1.0);
            samples[n] = static_cast<float>(y * fadeOut);
        }
    }
    return out;
}

juce::AudioBuffer<float> renderFrameDrum(const DrumHitSpec& spec)
{
    using namespace synthesis;
    const double rate = spec.sampleRate;
    const int frames = static_cast<int>(std::lround(spec.seconds * rate));

    struct Mode
    {
        double ratio, amplitude, decaySeconds;
    };
    // Membrane modes, made a little more harmonic by the air the shell holds.
    constexpr std::array<Mode, 9> modes{ {
        { 1.00, 1.00, 0.42 },
        { 1.50, 0.42, 0.32 },
        { 1.98, 0.30, 0.24 },
        { 2.44, 0.22, 0.18 },
        { 2.92, 0.16, 0.14 },
        { 3.15, 0.12, 0.12 },
        { 3.50, 0.09, 0.10 },
        { 3.91, 0.07, 0.08 },
        { 4.28, 0.05, 0.07 },
    } };

    NoiseSource noise(spec.seed);
    BandPass stick, skin;
    stick.setTarget(950.0, 700.0, rate);
    skin.setTarget(2600.0, 1800.0, rate);
    std::array<double, modes.size()> phases{};

    juce::AudioBuffer<float> out(1, frames);
    auto* samples = out.getWritePointer(0);
    for (int n = 0; n < frames; ++n)
    {
        const double t = n / rate;
        // The strike stretches the skin: every mode starts sharp and settles within a few tens of ms.
        const double bend = 1.0 + 0.05 * std::exp(-t / 0.035);
        double y = 0.0;
        for (size_t m = 0; m < modes.size(); ++m)
        {
            y += modes[m].amplitude * std::exp(-t / modes[m].decaySeconds) * std::sin(twoPi * phases[m]);
            phases[m] += spec.fundamentalHz * modes[m].ratio * bend / rate;
            phases[m] -= std::floor(phases[m]);
        }
        const double burst = noise.next() * std::exp(-t / 0.012);
        y += 0.5 * stick.process(burst) + 0.25 * skin.process(burst);
        const double fadeOut = std::clamp((spec.seconds - t) / 0.3, 0.0, 1.0);
        samples[n] = static_cast<float>(y * 0.5 * (1.0 - std::cos(juce::MathConstants<double>::pi * fadeOut)));
    }
    return out;
}

void normaliseToPeak(juce::AudioBuffer<float>& buffer, double peakDb)
{
    float peak = 0.0f;
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        peak = std::max(peak, buffer.getMagnitude(channel, 0, buffer.getNumSamples()));
    if (peak > 0.0f)
        buffer.applyGain(static_cast<float>(std::pow(10.0, peakDb / 20.0) / peak));
}

} // namespace vorlan
