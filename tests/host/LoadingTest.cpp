#include "HostFixture.h"

#include "support/NamedPipes.h"
#include "support/TestWav.h"

#include <cmath>

// A DAW creates the instance while it scans or opens a project: nothing in the bundle's Resources folder may hold
// it there. The samples folder and instrument.json with named pipes in files' places, through the real host.
namespace vorlan::host::testing
{
namespace
{

#if defined(__linux__)
float peak(const juce::AudioBuffer<float>& audio)
{
    return std::max(audio.getMagnitude(0, 0, audio.getNumSamples()), audio.getMagnitude(1, 0, audio.getNumSamples()));
}

TEST(HostedLoading, NamedPipesInTheResourcesFolderNeitherHoldTheHostNorSilenceTheRest)
{
    BundleCopy copy;
    const auto resources = copy.resources();
    resources.getChildFile("instrument.json")
        .replaceWithText(R"({"samples": [{"note": 60}, {"note": 61}, {"note": 62}, {"note": 63}]})");
    for (int i = 0; i < 3; ++i)
    {
        const auto tone = std::vector<float>(4800, 0.25f);
        ASSERT_TRUE(
            test::writeWav(resources.getChildFile("samples/00" + juce::String(i) + ".wav"), { tone }, 48000, 16));
    }
    const auto pipe = resources.getChildFile("samples/003.wav");
    ASSERT_TRUE(test::makeNamedPipe(pipe));

    std::unique_ptr<HostedPlugin> plugin;
    juce::String error;
    EXPECT_TRUE(
        test::returnsPromptly([&] { plugin = HostedPlugin::load(copy.bundle(), 48000.0, 512, error); }, { pipe }))
        << "the host waited on the pipe";
    ASSERT_NE(plugin, nullptr) << error;
    // The key map plays each sample at its own note: the three files sound, the pipe's sample is silent.
    EXPECT_GT(peak(plugin->render({ ScheduledEvent::noteOn(0, 1, 60, 100) }, 2400)), 0.1f);
    EXPECT_GT(peak(plugin->render({ ScheduledEvent::noteOn(0, 1, 62, 100) }, 2400)), 0.1f);
    plugin->render({}, 48000);
    EXPECT_EQ(peak(plugin->render({ ScheduledEvent::noteOn(0, 1, 63, 100) }, 2400)), 0.0f);
    EXPECT_NE(plugin->findParameter("3_dB"), nullptr) << "the sample stays declared";

    // instrument.json itself a pipe: an instrument without samples, as when the file is missing.
    plugin.reset();
    const auto instrumentPipe = resources.getChildFile("instrument.json");
    ASSERT_TRUE(test::makeNamedPipe(instrumentPipe));
    EXPECT_TRUE(test::returnsPromptly([&] { plugin = HostedPlugin::load(copy.bundle(), 48000.0, 512, error); },
                                      { pipe, instrumentPipe }))
        << "the host waited on the pipe";
    ASSERT_NE(plugin, nullptr) << error;
    EXPECT_EQ(plugin->findParameter("0_dB"), nullptr);
    EXPECT_NE(plugin->findParameter("Sample"), nullptr);
}
#endif

} // namespace
} // namespace vorlan::host::testing
