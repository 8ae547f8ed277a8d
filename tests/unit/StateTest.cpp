#include "SavedState.h"
#include "processor/Processor.h"
#include "support/ParameterCounts.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

namespace vorlan
{
namespace
{

using test::TemporaryFolder;

const char* threeSamples =
    R"({"samples": [{"name": "A", "gain": -3}, {"name": "B", "pitch": 2}, {"name": "C", "note": 50}],
                               "selectedSample": 1})";

float valueOf(Processor& p, const juce::String& id)
{
    return p.parameters.getRawParameterValue(id)->load();
}

void setValue(Processor& p, const juce::String& id, float value)
{
    auto* parameter = p.parameters.getParameter(id);
    parameter->setValueNotifyingHost(parameter->convertTo0to1(value));
}

juce::MemoryBlock stateOf(Processor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation(block);
    return block;
}

juce::MemoryBlock blockWithXml(const juce::String& xmlText)
{
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary(*juce::parseXML(xmlText), block);
    return block;
}

void restore(Processor& p, const juce::MemoryBlock& block)
{
    p.setStateInformation(block.getData(), static_cast<int>(block.getSize()));
}

std::vector<float> allValues(Processor& p)
{
    std::vector<float> values;
    for (auto* parameter : p.getParameters())
        values.push_back(parameter->getValue());
    return values;
}

class StateFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        resources.write("instrument.json", threeSamples);
    }
    std::unique_ptr<Processor> fresh()
    {
        return std::make_unique<Processor>(resources.folder);
    }
    TemporaryFolder resources;
};

TEST_F(StateFixture, SavedBlockIsJucesBinaryXmlOfTheTree)
{
    auto p = fresh();
    const auto block = stateOf(*p);
    ASSERT_GT(block.getSize(), 9u);
    const auto* bytes = static_cast<const unsigned char*>(block.getData());
    EXPECT_EQ(juce::ByteOrder::littleEndianInt(bytes), 0x21324356u);
    EXPECT_EQ(juce::ByteOrder::littleEndianInt(bytes + 4) + 9, block.getSize());
    EXPECT_EQ(bytes[block.getSize() - 1], 0);
    const auto xml = juce::AudioProcessor::getXmlFromBinary(block.getData(), static_cast<int>(block.getSize()));
    ASSERT_NE(xml, nullptr);
    EXPECT_EQ(xml->getTagName(), "VorlanLab");
    EXPECT_EQ(xml->getNumChildElements(), test::parameterCountFor(3));
}

TEST_F(StateFixture, RoundTripGivesBackEveryValueAndTheLanguage)
{
    auto p = fresh();
    setValue(*p, "0_gain", 4.5f);
    setValue(*p, "2_note", 71.0f);
    setValue(*p, "sample", 2.0f);
    setValue(*p, "feedback", 0.7f);
    setValue(*p, "time", 1.1f);
    p->parameters.state.setProperty(languageProperty, "ar", nullptr);
    const auto saved = stateOf(*p);
    const auto expected = allValues(*p);

    auto q = fresh();
    restore(*q, saved);
    EXPECT_EQ(allValues(*q), expected);
    EXPECT_EQ(q->parameters.state.getProperty(languageProperty).toString(), "ar");
    EXPECT_EQ(valueOf(*q, "2_note"), 71.0f);
}

TEST_F(StateFixture, ForeignOrBrokenBlocksChangeNothing)
{
    auto p = fresh();
    setValue(*p, "0_gain", 4.5f);
    p->parameters.state.setProperty(languageProperty, "en", nullptr);
    const auto before = allValues(*p);

    auto good = stateOf(*p);
    std::vector<juce::MemoryBlock> blocks;
    blocks.push_back(blockWithXml(R"(<OtherLab><PARAM id="0_gain" value="-20"/></OtherLab>)"));
    blocks.push_back(juce::MemoryBlock(good.getData(), 8));
    blocks.push_back(juce::MemoryBlock());
    auto badMagic = good;
    static_cast<char*>(badMagic.getData())[0] ^= 1;
    blocks.push_back(badMagic);
    juce::Random random(7);
    juce::MemoryBlock noise(300);
    random.fillBitsRandomly(noise.getData(), noise.getSize());
    blocks.push_back(noise);
    juce::MemoryBlock notXml;
    juce::AudioProcessor::copyXmlToBinary(juce::XmlElement("x"), notXml);
    notXml.removeSection(8, 3);
    blocks.push_back(notXml);

    for (const auto& block : blocks)
    {
        restore(*p, block);
        EXPECT_EQ(allValues(*p), before);
        EXPECT_EQ(p->parameters.state.getProperty(languageProperty).toString(), "en");
    }
}

TEST_F(StateFixture, RootTagIsComparedWithoutLetterCase)
{
    auto p = fresh();
    restore(*p, blockWithXml(R"(<vorlanLAB language="he"><PARAM id="0_gain" value="-20"/></vorlanLAB>)"));
    EXPECT_EQ(valueOf(*p, "0_gain"), -20.0f);
    EXPECT_EQ(p->parameters.state.getProperty(languageProperty).toString(), "he");
}

TEST_F(StateFixture, MissingSelectorAndGlobalsTakeKeyMapAndTheTableDefaults)
{
    auto p = fresh();
    EXPECT_EQ(valueOf(*p, "sample"), 2.0f); // "selectedSample" 1
    setValue(*p, "feedback", 0.1f);
    setValue(*p, "gain", 0.2f);
    restore(*p, blockWithXml(R"(<VorlanLab><PARAM id="0_gain" value="-1"/></VorlanLab>)"));
    EXPECT_EQ(valueOf(*p, "sample"), 0.0f);
    for (const auto& spec : globalParameterSpecs)
        EXPECT_EQ(valueOf(*p, spec.id), spec.defaultValue) << spec.id;
    EXPECT_FALSE(p->parameters.state.hasProperty(languageProperty));
}

TEST_F(StateFixture, PerSampleValuesMissingFromTheStateKeepTheirCurrentValueThroughSaveAndLoad)
{
    auto p = fresh();
    setValue(*p, "2_gain", -12.5f);
    setValue(*p, "2_pitch", 3.25f);
    restore(*p, blockWithXml(R"(<VorlanLab><PARAM id="0_gain" value="1.5"/></VorlanLab>)"));
    EXPECT_EQ(valueOf(*p, "0_gain"), 1.5f);
    EXPECT_EQ(valueOf(*p, "1_pitch"), 2.0f);
    EXPECT_EQ(valueOf(*p, "2_gain"), -12.5f);
    EXPECT_EQ(valueOf(*p, "2_pitch"), 3.25f);
    EXPECT_EQ(valueOf(*p, "2_note"), 50.0f);

    auto q = fresh();
    restore(*q, stateOf(*p));
    EXPECT_EQ(valueOf(*q, "2_gain"), -12.5f);
    EXPECT_EQ(valueOf(*q, "2_pitch"), 3.25f);
}

TEST_F(StateFixture, EntriesAreBroughtIntoRangeAndUnknownOnesAreKept)
{
    auto p = fresh();
    restore(*p, blockWithXml(R"(<VorlanLab>
        <PARAM id="sample" value="17"/>
        <PARAM id="0_gain" value="99"/>
        <PARAM id="1_pitch" value="1.234"/>
        <PARAM id="2_note"/>
        <PARAM id="tone" value="-4"/>
        <PARAM id="7_gain" value="-6"/>
    </VorlanLab>)"));
    EXPECT_EQ(valueOf(*p, "sample"), 3.0f);
    EXPECT_EQ(valueOf(*p, "0_gain"), 6.0f);
    EXPECT_NEAR(valueOf(*p, "1_pitch"), 1.23f, 1e-5f);
    EXPECT_EQ(valueOf(*p, "2_note"), 50.0f); // no value: the parameter's default
    EXPECT_EQ(valueOf(*p, "tone"), 0.0f);

    const auto xml =
        juce::AudioProcessor::getXmlFromBinary(stateOf(*p).getData(), static_cast<int>(stateOf(*p).getSize()));
    ASSERT_NE(xml, nullptr);
    auto* kept = xml->getChildByAttribute("id", "7_gain");
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->getDoubleAttribute("value"), -6.0);
}

} // namespace
} // namespace vorlan
