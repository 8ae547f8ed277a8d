#include "HostFixture.h"

#include <cmath>
#include <limits>

namespace vorlan::host::testing
{
namespace
{

// The selector's entries are evenly spread over the normalised range: entry 1 is the first sample.
void selectFirstSample(HostedPlugin& plugin)
{
    auto* selector = plugin.findParameter("Sample");
    ASSERT_NE(selector, nullptr);
    ASSERT_GT(selector->getNumSteps(), 2);
    selector->setValueNotifyingHost(1.0f / static_cast<float>(selector->getNumSteps() - 1));
    ASSERT_EQ(selector->getCurrentValueAsText(), selector->getText(selector->getValue(), 64));
}

int firstNonZero(const juce::AudioBuffer<float>& audio, int from = 0)
{
    for (int j = from; j < audio.getNumSamples(); ++j)
        if (audio.getSample(0, j) != 0.0f || audio.getSample(1, j) != 0.0f)
            return j;
    return -1;
}

int lastNonZero(const juce::AudioBuffer<float>& audio)
{
    for (int j = audio.getNumSamples() - 1; j >= 0; --j)
        if (audio.getSample(0, j) != 0.0f || audio.getSample(1, j) != 0.0f)
            return j;
    return -1;
}

// Fundamental frequency of the left channel over [start, start + length), by normalised
// autocorrelation with parabolic refinement, searching 60..1000 Hz.
double measuredFrequency(const juce::AudioBuffer<float>& audio, int start, int length, double rate)
{
    const float* x = audio.getReadPointer(0, start);
    const int minLag = static_cast<int>(rate / 1000.0), maxLag = static_cast<int>(rate / 60.0);
    std::vector<double> r(static_cast<std::size_t>(maxLag + 2), 0.0);
    for (int lag = minLag - 1; lag <= maxLag + 1; ++lag)
    {
        double sum = 0.0, e0 = 0.0, e1 = 0.0;
        for (int i = 0; i + lag < length; ++i)
        {
            sum += static_cast<double>(x[i]) * x[i + lag];
            e0 += static_cast<double>(x[i]) * x[i];
            e1 += static_cast<double>(x[i + lag]) * x[i + lag];
        }
        r[static_cast<std::size_t>(lag)] = sum / std::sqrt(e0 * e1 + 1e-30);
    }
    // The first strong peak: the period, not a multiple of it.
    double best = 0.0;
    for (int lag = minLag; lag <= maxLag; ++lag)
        best = std::max(best, r[static_cast<std::size_t>(lag)]);
    for (int lag = minLag; lag <= maxLag; ++lag)
    {
        const double a = r[static_cast<std::size_t>(lag - 1)], b = r[static_cast<std::size_t>(lag)],
                     c = r[static_cast<std::size_t>(lag + 1)];
        if (b >= a && b >= c && b > 0.9 * best)
        {
            const double offset = 0.5 * (a - c) / (a - 2.0 * b + c);
            return rate / (lag + offset);
        }
    }
    return 0.0;
}

TEST(HostedPlaying, NotesSoundFromTheirFrameAndSilenceFollowsTheRelease)
{
    auto plugin = loadBuiltBundle(48000.0, 512);
    ASSERT_NE(plugin, nullptr);
    plugin->findParameter("Sample")->setValueNotifyingHost(0.0f); // Key map: one-shots
    const auto audio = plugin->render({ ScheduledEvent::noteOn(1000, 1, 60, 100) }, 48000 * 4);
    EXPECT_EQ(firstNonZero(audio, 0) >= 1000, true);
    EXPECT_LT(firstNonZero(audio), 1000 + 480); // the demo samples start within 10 ms
    const int end = lastNonZero(audio);
    EXPECT_GT(end, 1000 + 48000); // a demo sample lasts more than a second
    EXPECT_LT(end, 48000 * 4 - 1);
}

TEST(HostedPlaying, SingleSampleNoteAtPlusSevenSemitonesIsAFifthAbove)
{
    auto plugin = loadBuiltBundle(48000.0, 512);
    ASSERT_NE(plugin, nullptr);
    // The first sample alone, at its root note and seven semitones above it.
    selectFirstSample(*plugin);
    const int root = juce::roundToInt(plugin->findParameter("0_MIDI")->getValue() * 127.0f);

    const auto atRoot = plugin->render({ ScheduledEvent::noteOn(0, 1, root, 100) }, 48000);
    const auto atFifth =
        plugin->render({ ScheduledEvent::noteOn(0, 1, root + 7, 100), ScheduledEvent::noteOff(0, 1, root) }, 48000);
    const double f0 = measuredFrequency(atRoot, 9600, 9600, 48000.0);
    const double f7 = measuredFrequency(atFifth, 9600, 9600, 48000.0);
    ASSERT_GT(f0, 0.0);
    ASSERT_GT(f7, 0.0);
    const double cents = 1200.0 * std::log2(f7 / f0) - 700.0;
    EXPECT_LT(std::abs(cents), 5.0) << f0 << " Hz -> " << f7 << " Hz";
    const double rootCents = 1200.0 * std::log2(f0 / (440.0 * std::exp2((root - 69) / 12.0)));
    EXPECT_LT(std::abs(rootCents), 50.0) << f0 << " Hz at root note " << root;
}

TEST(HostedPlaying, TailInSamplesFollowsReleaseAndEcho)
{
    auto plugin = loadBuiltBundle(48000.0, 512);
    ASSERT_NE(plugin, nullptr);
    selectFirstSample(*plugin);
    plugin->render({}, 512);
    auto& instance = plugin->instance();
    EXPECT_EQ(juce::roundToInt(instance.getTailLengthSeconds() * 48000.0), 240);

    plugin->findParameter("Echo")->setValueNotifyingHost(0.5f);
    plugin->render({}, 512);
    const double tap = 1.13 * static_cast<double>(0.233f) + (0.317 - 1.13 * 0.233);
    EXPECT_EQ(juce::roundToInt(instance.getTailLengthSeconds() * 48000.0),
              juce::roundToIntAccurate((0.005 + 11 * tap) * 48000.0));
}

// A host may set a value that is not a number; the tail it is told stays the one of the value's default, so that a
// host stopping after the tail does not cut the echo and the reverb.
TEST(HostedPlaying, TailStaysTrueWhenAValueIsNotANumber)
{
    auto plugin = loadBuiltBundle(48000.0, 512);
    ASSERT_NE(plugin, nullptr);
    selectFirstSample(*plugin);
    plugin->findParameter("Echo")->setValueNotifyingHost(0.5f);
    plugin->findParameter("Space")->setValueNotifyingHost(0.4f);
    plugin->render({}, 512);
    auto& instance = plugin->instance();
    const double atDefaults = instance.getTailLengthSeconds();
    ASSERT_GT(atDefaults, 3.5);

    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (const char* name : { "Release", "0_MIDI" })
        plugin->findParameter(name)->setValueNotifyingHost(nan);
    plugin->render({}, 512);
    EXPECT_EQ(instance.getTailLengthSeconds(), atDefaults);
}

} // namespace
} // namespace vorlan::host::testing
