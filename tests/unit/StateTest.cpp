/*
 * Exercises how Processor saves and restores its parameter state, using an instrument.json with
 * three samples. getStateInformation writes the parameter tree as JUCE binary XML.
 * setStateInformation applies a block only when its root tag matches VorlanLab without regard to
 * letter case, and the foreign or damaged blocks tried here change nothing. On a matching block,
 * listed values are read, brought into range and applied. A missing selector and missing globals
 * return to their defaults, while missing per-sample values keep their current ones. Unknown
 * entries are carried into the next save, and a language property travels with the root.
 */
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

// Each sample overrides one value: A's gain is -3, B's pitch is 2 and C's note is 50. The tests
// read these back as the parameters' defaults. selectedSample 1 makes the "sample" selector start
// at 2.
const char* threeSamples =
    R"({"samples": [{"name": "A", "gain": -3}, {"name": "B", "pitch": 2}, {"name": "C", "note": 50}],
                               "selectedSample": 1})";

// Returns the plain value in the parameter's own units, read from the tree's atomic without
// normalisation.
float valueOf(Processor& p, const juce::String& id)
{
    return p.parameters.getRawParameterValue(id)->load();
}

// Passes through convertTo0to1 and the host-notifying setter, so the value goes through the
// parameter's range as a host change would.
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

// Precondition: xmlText must be well-formed XML, because the parsed element is dereferenced.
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

// Collects the normalised 0..1 value of every parameter in host order. Comparisons therefore cover
// per-sample and global parameters together, exactly.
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
    // Runs before each test body, so every Processor made by fresh sees the same three-sample
    // instrument.
    void SetUp() override
    {
        resources.write("instrument.json", threeSamples);
    }
    // Returns a new Processor on each call, so one instance can be restored from another.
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
    // copyXmlToBinary writes a 4-byte identifier, a 4-byte little-endian text length, the text and
    // a terminating zero. The length plus 9 therefore equals the block size.
    EXPECT_EQ(juce::ByteOrder::littleEndianInt(bytes), 0x21324356u);
    EXPECT_EQ(juce::ByteOrder::littleEndianInt(bytes + 4) + 9, block.getSize());
    EXPECT_EQ(bytes[block.getSize() - 1], 0);
    const auto xml = juce::AudioProcessor::getXmlFromBinary(block.getData(), static_cast<int>(block.getSize()));
    ASSERT_NE(xml, nullptr);
    EXPECT_EQ(xml->getTagName(), "VorlanLab");
    // Expects one child element per parameter of a three-sample instrument.
    EXPECT_EQ(xml->getNumChildElements(), test::parameterCountFor(3));
}

TEST_F(StateFixture, RoundTripGivesBackEveryValueAndTheLanguage)
{
    auto p = fresh();
    // The values touch per-sample, selector and global parameters. The language is a tree property
    // rather than a parameter, and it must survive too.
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
    // The blocks tried are: a well-formed state under another root tag, the 8-byte header alone,
    // an empty block, a valid state with one identifier byte flipped, and 300 seeded random bytes.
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
    // Removing three bytes right after the header leaves the declared length longer than the text
    // that follows.
    notXml.removeSection(8, 3);
    blocks.push_back(notXml);

    for (const auto& block : blocks)
    {
        restore(*p, block);
        // After each block, nothing changes, not even the language.
        EXPECT_EQ(allValues(*p), before);
        EXPECT_EQ(p->parameters.state.getProperty(languageProperty).toString(), "en");
    }
}

TEST_F(StateFixture, RootTagIsComparedWithoutLetterCase)
{
    auto p = fresh();
    // A root with mixed letter case still applies, and the language comes from the root's
    // attribute.
    restore(*p, blockWithXml(R"(<vorlanLAB language="he"><PARAM id="0_gain" value="-20"/></vorlanLAB>)"));
    EXPECT_EQ(valueOf(*p, "0_gain"), -20.0f);
    EXPECT_EQ(p->parameters.state.getProperty(languageProperty).toString(), "he");
}

TEST_F(StateFixture, MissingSelectorAndGlobalsTakeKeyMapAndTheTableDefaults)
{
    auto p = fresh();
    EXPECT_EQ(valueOf(*p, "sample"), 2.0f); // "selectedSample" 1
    // The globals are moved off their defaults first, so the restore has to reset them rather than
    // leave them as they were.
    setValue(*p, "feedback", 0.1f);
    setValue(*p, "gain", 0.2f);
    // This state lists only 0_gain. The selector goes to 0, each global returns to its spec
    // default, and the language property is removed.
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
    // Sample B keeps its instrument pitch, and C's gain and pitch keep the values set above
    // instead of returning to defaults.
    EXPECT_EQ(valueOf(*p, "1_pitch"), 2.0f);
    EXPECT_EQ(valueOf(*p, "2_gain"), -12.5f);
    EXPECT_EQ(valueOf(*p, "2_pitch"), 3.25f);
    EXPECT_EQ(valueOf(*p, "2_note"), 50.0f);

    auto q = fresh();
    // Saving p includes the kept values, so a fresh instance restores them too.
    restore(*q, stateOf(*p));
    EXPECT_EQ(valueOf(*q, "2_gain"), -12.5f);
    EXPECT_EQ(valueOf(*q, "2_pitch"), 3.25f);
}

TEST_F(StateFixture, EntriesAreBroughtIntoRangeAndUnknownOnesAreKept)
{
    auto p = fresh();
    // Expected outcomes: 17 clamps to 3 for three samples, 99 to a gain ceiling of 6, and 1.234
    // snaps to 1.23. A PARAM without a value takes C's default of 50, and -4 brings tone to 0.
    // 7_gain names no parameter of this instrument.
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
    // 7_gain is written back out with its value, although no parameter has that id.
    auto* kept = xml->getChildByAttribute("id", "7_gain");
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->getDoubleAttribute("value"), -6.0);
}

// The store reads a value's text with JUCE's number reader, which stops where a number ends and reads 0 where
// none begins. A value counts as a number only when that reader takes the whole text, white space around it
// aside; any other value is no value and gives the parameter its default, as NaN does. A number, infinity or a
// value out of range reads as the store has always read it: JUCE's reading, brought into the range.
TEST_F(StateFixture, OnlyValuesThatReadWhollyAsNumbersAreNumbers)
{
    // These are forms the reader must take whole: signs, a leading or trailing dot, exponents,
    // infinities, overflow and underflow, and an integer wider than an int.
    std::vector<juce::String> numbers{ "0.25", " 0.5\n", "-0.75", "+.5",  "3.",    "1E0",     "-7",
                                       "0",    "1e-05",  "inf",   "-INF", "1e999", "-1e-999", "12345678901234567890" };
    // Numbers as JUCE itself writes them, as earlier builds saved them.
    for (const double number : { -23.99, -0.01, 1.0 / 3.0, 2.5e-7, 1.0e-5, 17.0, 1.0e20, -0.0 })
    {
        // Each double is written three ways: through var, through float, and with 20 decimals.
        numbers.push_back(juce::var(number).toString());
        numbers.push_back(juce::String(static_cast<float>(number)));
        numbers.push_back(juce::String(number, 20));
    }
    for (const int number : { -24, -1, 0, 3, 24, 100 })
        numbers.push_back(juce::String(number));
    // These texts the reader would stop inside or read as 0: empty or blank text, hex, incomplete
    // exponents, trailing words, spelled-out infinity, lone signs or dots, two dots, two signs,
    // and NaN.
    const std::vector<juce::String> notNumbers{ "abc",     "",         " ",
                                                "0x10",    "1e",       "1e+",
                                                "5 volts", "infinity", "-",
                                                ".",       "1.5.2",    "--1",
                                                "nan",     "-NaN",     juce::String::fromUTF8("\xc2\xa0") };

    auto p = fresh();
    auto* pitch = dynamic_cast<juce::RangedAudioParameter*>(p->parameters.getParameter("1_pitch"));
    ASSERT_NE(pitch, nullptr);
    // Taking the default from the parameter itself ties it to B's pitch in the instrument file.
    const float defaultPitch = pitch->convertFrom0to1(pitch->getDefaultValue());
    ASSERT_EQ(defaultPitch, 2.0f); // sample B's pitch in instrument.json

    const auto restoredPitch = [&](const juce::String& text)
    {
        // Setting -5 first means a restore that wrote nothing shows as -5 rather than passing by
        // chance.
        setValue(*p, "1_pitch", -5.0f);
        juce::XmlElement state("VorlanLab");
        auto* param = state.createNewChildElement("PARAM");
        param->setAttribute("id", "1_pitch");
        param->setAttribute("value", text);
        restore(*p, blockWithXml(state.toString()));
        return valueOf(*p, "1_pitch");
    };
    for (const auto& text : numbers)
    {
        SCOPED_TRACE(text);
        // The expected value is JUCE's own reading of the text, normalised and back, so clamping
        // and snapping match the parameter's range.
        const float asJuceReadsIt = pitch->convertFrom0to1(pitch->convertTo0to1(text.getFloatValue()));
        EXPECT_EQ(restoredPitch(text), asJuceReadsIt);
    }
    for (const auto& text : notNumbers)
    {
        SCOPED_TRACE(text);
        EXPECT_EQ(restoredPitch(text), defaultPitch);
        // Saved again, the state restores the same.
        auto q = fresh();
        // q starts at 7, so its result can only come from the default that p now saves.
        setValue(*q, "1_pitch", 7.0f);
        restore(*q, stateOf(*p));
        EXPECT_EQ(valueOf(*q, "1_pitch"), defaultPitch);
    }
}

// Every value an instance can hold, as JUCE writes it into a state, comes back the same.
TEST_F(StateFixture, EveryValueComesBackFromItsSavedText)
{
    // The seed makes the 40 rounds the same on every run. Round 0 sets every parameter to
    // normalised 0 and round 1 to 1, covering both range ends, before 38 random rounds.
    juce::Random random(11);
    auto p = fresh();
    auto q = fresh();
    for (int round = 0; round < 40; ++round)
    {
        for (auto* parameter : p->getParameters())
            parameter->setValueNotifyingHost(round == 0 ? 0.0f : round == 1 ? 1.0f : random.nextFloat());
        const auto expected = allValues(*p);
        // q is reused across rounds, so each restore must replace every value left by the previous
        // round.
        restore(*q, stateOf(*p));
        EXPECT_EQ(allValues(*q), expected) << "round " << round;
    }
}

} // namespace
} // namespace vorlan
