/*
 * Loads the built bundle through the host fixture and checks what a host sees: the factory
 * description, no inputs and one stereo output bus, MIDI in but not out, no program parameter and
 * zero latency.
 */
#include "HostFixture.h"
#include "shared/ProductIdentity.h"

namespace vorlan::host::testing
{
namespace
{

TEST(HostedDescriptor, FactoryAnswersAsTheInstrument)
{
    auto plugin = loadBuiltBundle();
    // ASSERT rather than EXPECT, because every later line dereferences the plugin, so a failed
    // load must end the test here.
    ASSERT_NE(plugin, nullptr);
    const auto& d = plugin->description();
    EXPECT_EQ(d.name, "Vorlan Grusk");
    EXPECT_EQ(d.manufacturerName, "Quasmir Company");
    EXPECT_EQ(d.category, "Instrument|Sampler");
    EXPECT_EQ(d.version, productVersion);
    EXPECT_TRUE(d.isInstrument);

    auto& instance = plugin->instance();
    EXPECT_EQ(instance.getTotalNumInputChannels(), 0);
    EXPECT_EQ(instance.getTotalNumOutputChannels(), 2);
    EXPECT_EQ(instance.getBusCount(false), 1);
    EXPECT_EQ(instance.getBus(false, 0)->getName(), "Output");
    EXPECT_TRUE(instance.acceptsMidi());
    EXPECT_FALSE(instance.producesMidi());
    // A single program: JUCE's wrapper offers the host no program list for it.
    EXPECT_LE(instance.getNumPrograms(), 1);
    EXPECT_EQ(plugin->findParameter("Program"), nullptr);
    EXPECT_EQ(instance.getLatencySamples(), 0);
}

} // namespace
} // namespace vorlan::host::testing
