/*
 * Feeds the processor broken saved state and odd instrument notes, checking that values that are
 * not numbers fall back to the instrument's defaults, that infinite values and out-of-range notes
 * are clamped, that repeated XML attributes keep their first value and survive a save-and-restore
 * round trip, and that state text that is not UTF-8 leaves the instance as it was. Each case
 * builds a fresh processor on a temporary folder holding an instrument.json, restores a memory
 * block built from XML text, and reads the parameters back from the parameter store.
 */
#include "processor/Processor.h"
#include "support/StateBlock.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cmath>

// Inputs the fuzzers found breaking the processor, kept as plain cases: each also lives in the
// fuzz seed corpus as a regression-* file.
namespace vorlan
{
namespace
{

// Precondition: xmlText must be well-formed XML, since the parsed element is dereferenced directly
// before being wrapped the way JUCE saves state.
juce::MemoryBlock blockWithXml(const juce::String& xmlText)
{
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary(*juce::parseXML(xmlText), block);
    return block;
}

juce::MemoryBlock stateOf(Processor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation(block);
    return block;
}

void restore(Processor& p, const juce::MemoryBlock& block)
{
    p.setStateInformation(block.getData(), static_cast<int>(block.getSize()));
}

// Gives the parameter's raw value in its own units (a gain of -3 reads as -3), not the normalised
// 0..1 value.
float valueOf(Processor& p, const juce::String& id)
{
    return p.parameters.getRawParameterValue(id)->load();
}

class MalformedInput : public ::testing::Test
{
protected:
    // The instrument description is written before the processor is built, because construction
    // reads the resources folder; each call replaces the previous processor.
    Processor& processorWith(const juce::String& instrumentJson)
    {
        resources.write("instrument.json", instrumentJson);
        processor = std::make_unique<Processor>(resources.folder);
        return *processor;
    }

    test::TemporaryFolder resources;
    std::unique_ptr<Processor> processor;
};

TEST_F(MalformedInput, StateValuesThatAreNotNumbersGiveTheDefaults)
{
    auto& p = processorWith(R"({"samples": [{"name": "A", "gain": -3, "pitch": 2, "note": 50}]})");
    restore(p, blockWithXml(R"(<VorlanLab><PARAM id="0_gain" value="nan"/><PARAM id="0_pitch" value="-nan"/>)"
                            R"(<PARAM id="tone" value="NaN"/><PARAM id="echo" value="inf"/>)"
                            // The store takes any child with an id as that parameter's, whatever its tag.
                            R"(<PARAMM id="0_note" value="nan"/><Other id="space" value="nan"/></VorlanLab>)"));
    // Every spelling of NaN leaves the parameter at the value instrument.json gave it: gain -3,
    // pitch 2, note 50.
    EXPECT_EQ(valueOf(p, "0_gain"), -3.0f);
    EXPECT_EQ(valueOf(p, "0_pitch"), 2.0f);
    EXPECT_EQ(valueOf(p, "0_note"), 50.0f);
    EXPECT_EQ(valueOf(p, "tone"), 1.0f);
    EXPECT_EQ(valueOf(p, "space"), 0.0f);
    EXPECT_EQ(valueOf(p, "echo"), 1.0f); // infinite is only out of range: clamped
    // Checks the normalised value of every parameter, so no NaN reached one that is not named
    // above.
    for (auto* parameter : p.getParameters())
        EXPECT_TRUE(std::isfinite(parameter->getValue()));
}

TEST_F(MalformedInput, RepeatedAttributesKeepTheFirstAndSaveWhatTheInstanceUses)
{
    auto& p = processorWith(R"({"samples": [{"name": "A"}]})");
    // The first PARAM carries two ids and two values: its first pair gives time 0.5, and echo ends
    // at 0.75 from the second PARAM.
    restore(p, blockWithXml(R"(<VorlanLab language="de" language="fr"><PARAM id="time" value="0.5" id="echo")"
                            R"( value="0.25"/><PARAM id="echo" value="0.75"/></VorlanLab>)"));
    EXPECT_FLOAT_EQ(valueOf(p, "time"), 0.5f);
    EXPECT_FLOAT_EQ(valueOf(p, "echo"), 0.75f);
    EXPECT_EQ(p.storedLanguage(), juce::String("de"));

    // Restoring what was just saved must give identical bytes, so the saved state holds only the
    // values in use, not the duplicates.
    const auto saved = stateOf(p);
    restore(p, saved);
    EXPECT_EQ(stateOf(p), saved);
    EXPECT_FLOAT_EQ(valueOf(p, "time"), 0.5f);
}

TEST_F(MalformedInput, StateTextThatIsNotUtf8IsIgnoredAndValidTextInAnyScriptIsRead)
{
    struct Case
    {
        const char* what;
        std::string text;
        bool read;
    };
    const std::string body = R"(<VorlanLab language="xx"><PARAM id="echo" value="0.5"/></VorlanLab>)";
    const Case cases[] = {
        // The parser walked back out of the declaration and copied a negative length.
        { "stray byte in a DOCTYPE", "<?xml version=\"1.0\"?><!DOCTYPE \t\x9e\t>" + body, false },
        { "stray byte in an attribute",
          R"(<VorlanLab language="x)"
          "\xff"
          R"("><PARAM id="echo" value="0.5"/></VorlanLab>)",
          false },
        { "truncated sequence at the end", body + "\xe2\x82", false },
        { "Hebrew and Arabic", R"(<VorlanLab language="עב"><PARAM id="echo" value="0.5"/><X n="عربي"/></VorlanLab>)",
          true },
        { "plain", body, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        auto& p = processorWith(R"({"samples": [{"name": "A"}]})");
        // A language stored beforehand shows whether the restore replaced it.
        p.storeLanguage("es");
        const auto before = stateOf(p);
        const auto block = test::stateBlockWithText(c.text, false);
        // readStateXml returning null marks refused text; the restore must then leave the saved
        // state unchanged byte for byte.
        EXPECT_EQ(Processor::readStateXml(block.getData(), static_cast<int>(block.getSize())) != nullptr, c.read);
        restore(p, block);
        if (c.read)
        {
            EXPECT_FLOAT_EQ(valueOf(p, "echo"), 0.5f);
            EXPECT_NE(p.storedLanguage(), juce::String("es"));
        }
        else
        {
            EXPECT_EQ(stateOf(p), before);
        }
    }
}

TEST_F(MalformedInput, InstrumentNotesBeyondAnIntAreHeldToTheNoteRange)
{
    struct Case
    {
        const char* note;
        float expected;
    };
    // Notes beyond an int, outside MIDI range or infinite are clamped to 0..127, 60.9 becomes 60,
    // and a quoted number is read as a number.
    const Case cases[] = { { "1e300", 127.0f }, { "-1e300", 0.0f }, { "2147483648", 127.0f }, { "200", 127.0f },
                           { "-5", 0.0f },      { "60.9", 60.0f },  { "\"61\"", 61.0f },      { "1e999", 127.0f } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.note);
        auto& p = processorWith(juce::String(R"({"samples": [{"name": "A", "note": )") + c.note + "}]}");
        EXPECT_EQ(valueOf(p, "0_note"), c.expected);
        // The tail length must also stay finite for each of these notes.
        EXPECT_TRUE(std::isfinite(p.getTailLengthSeconds()));
    }
}

} // namespace
} // namespace vorlan
