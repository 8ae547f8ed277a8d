/*
 * Loads the built bundle through the host and checks that saved state survives. Parameter values,
 * bypass and a language attribute come back in a fresh instance. Blocks that are not the plug-in's
 * own are ignored, while a VORLANLAB root tag still restores. PARAM entries for ids the instrument
 * lacks are written back on the next save. Each test edits the plug-in's XML inside the component
 * chunk and rebuilds the host state from it with the fixture's helpers.
 */
#include "HostFixture.h"

namespace vorlan::host::testing
{
namespace
{

TEST(HostedState, SavedStateComesBackInAFreshInstanceWithBypassAndLanguage)
{
    auto plugin = loadBuiltBundle();
    ASSERT_NE(plugin, nullptr);
    for (const auto& [name, value] : std::vector<std::pair<const char*, float>>{ { "0_dB", 0.25f },
                                                                                 { "3_st", 0.75f },
                                                                                 { "Sample", 0.0f },
                                                                                 { "Feedback", 0.9f },
                                                                                 { "Space", 0.3f },
                                                                                 { "Bypass", 1.0f } })
    {
        auto* parameter = plugin->findParameter(name);
        ASSERT_NE(parameter, nullptr) << name;
        parameter->setValueNotifyingHost(value);
    }
    // Renders one block of 512 samples before saving, so the saved state comes from an instance
    // that has processed audio.
    plugin->render({}, 512);

    // The language lives in the plug-in's own block, as the window stores it.
    auto chunk = componentChunk(plugin->saveState());
    auto xml = pluginXml(chunk);
    ASSERT_NE(xml, nullptr);
    xml->setAttribute("language", "he");
    // The edited XML is loaded back before saving again, so that `saved` carries the language
    // along with the parameter values.
    plugin->loadState(withComponentChunk(plugin->saveState(), chunkWithPluginBlock(chunk, pluginBlockOf(*xml))));
    const auto saved = plugin->saveState();
    const auto expected = parameterValues(*plugin);
    EXPECT_EQ(plugin->findParameter("Bypass")->getValue(), 1.0f);

    auto fresh = loadBuiltBundle();
    ASSERT_NE(fresh, nullptr);
    // Without this check, a fresh instance that already held these values would pass the test
    // without restoring anything.
    EXPECT_NE(parameterValues(*fresh), expected);
    fresh->loadState(saved);
    EXPECT_EQ(parameterValues(*fresh), expected);
    EXPECT_EQ(fresh->findParameter("Bypass")->getValue(), 1.0f);
    auto restored = pluginXml(componentChunk(fresh->saveState()));
    ASSERT_NE(restored, nullptr);
    EXPECT_EQ(restored->getStringAttribute("language"), "he");
}

TEST(HostedState, RootTagInOtherLetterCaseRestoresAndForeignBlocksAreIgnored)
{
    auto plugin = loadBuiltBundle();
    ASSERT_NE(plugin, nullptr);
    const auto hostState = plugin->saveState();
    const auto chunk = componentChunk(hostState);
    // Above 9 bytes, the 8-byte cut below is truly shorter than the chunk, and byte 1 exists to
    // corrupt.
    ASSERT_GT(chunk.getSize(), 9u);
    const auto before = parameterValues(*plugin);

    juce::MemoryBlock badMagic = chunk;
    // Flips one bit of the chunk's second byte, so its leading bytes no longer match what the
    // plug-in wrote.
    static_cast<char*>(badMagic.getData())[1] ^= 0x40;
    // A fixed seed gives the same 200 bytes of noise on every run.
    juce::Random random(3);
    juce::MemoryBlock noise(200);
    random.fillBitsRandomly(noise.getData(), noise.getSize());
    const std::vector<juce::MemoryBlock> ignored{
        chunkWithPluginBlock(chunk, pluginBlockOf(*juce::parseXML(R"(<Other><PARAM id="tone" value="0.1"/></Other>)"))),
        juce::MemoryBlock(chunk.getData(), 8),
        badMagic,
        noise,
    };
    for (const auto& block : ignored)
    {
        plugin->loadState(withComponentChunk(hostState, block));
        EXPECT_EQ(parameterValues(*plugin), before);
    }

    // The PARAM id tone reaches the parameter found by the name Tone, which the Other root above
    // did not.
    plugin->loadState(withComponentChunk(
        hostState, chunkWithPluginBlock(chunk, pluginBlockOf(*juce::parseXML(
                                                   R"(<VORLANLAB><PARAM id="tone" value="0.25"/></VORLANLAB>)")))));
    EXPECT_FLOAT_EQ(plugin->findParameter("Tone")->getValue(), 0.25f);
}

TEST(HostedState, EntriesOfSamplesThisInstrumentLacksAreKeptOnTheNextSave)
{
    auto plugin = loadBuiltBundle();
    ASSERT_NE(plugin, nullptr);
    const auto hostState = plugin->saveState();
    const auto chunk = componentChunk(hostState);
    auto xml = pluginXml(chunk);
    ASSERT_NE(xml, nullptr);
    // This PARAM id names no parameter of this instrument, and its value lies outside the 0 to 1
    // range that getValue returns.
    auto* foreign = xml->createNewChildElement("PARAM");
    foreign->setAttribute("id", "31_gain");
    foreign->setAttribute("value", -7.5);
    plugin->loadState(withComponentChunk(hostState, chunkWithPluginBlock(chunk, pluginBlockOf(*xml))));

    auto saved = pluginXml(componentChunk(plugin->saveState()));
    ASSERT_NE(saved, nullptr);
    auto* kept = saved->getChildByAttribute("id", "31_gain");
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->getDoubleAttribute("value"), -7.5);
}

} // namespace
} // namespace vorlan::host::testing
