#include "HostFixture.h"

#include <cmath>

namespace vorlan::host::testing
{
namespace
{

// What the host sees of one parameter: the VST3 ID JUCE's wrapper derives from our ID,
// the name, the value text at both ends of the range, and the default.
struct ExpectedParameter
{
    const char* id;
    const char* name;
    const char* lowText;
    const char* highText;
    const char* defaultText;
};

juce::String hostId(const char* id)
{
    return juce::String(juce::VST3ClientExtensions::convertJuceParameterId(id, true));
}

void expectParameters(HostedPlugin& plugin, const std::vector<ExpectedParameter>& expected)
{
    const auto& parameters = plugin.instance().getParameters();
    // Ours, then the wrapper's Bypass, then its 16 x 130 MIDI controller parameters.
    ASSERT_EQ(parameters.size(), static_cast<int>(expected.size()) + 1 + 2080);
    for (std::size_t i = 0; i < expected.size(); ++i)
    {
        auto* p = parameters[static_cast<int>(i)];
        const auto& e = expected[i];
        SCOPED_TRACE(e.id);
        auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*>(p);
        ASSERT_NE(hosted, nullptr);
        EXPECT_EQ(hosted->getParameterID(), hostId(e.id));
        EXPECT_EQ(p->getName(256), e.name);
        EXPECT_EQ(p->getText(0.0f, 256), e.lowText);
        EXPECT_EQ(p->getText(1.0f, 256), e.highText);
        EXPECT_EQ(p->getText(p->getDefaultValue(), 256), e.defaultText);
        EXPECT_EQ(p->getText(p->getValue(), 256), e.defaultText);
        EXPECT_TRUE(p->isAutomatable());
    }
    auto* bypass = parameters[static_cast<int>(expected.size())];
    EXPECT_EQ(bypass->getName(256), "Bypass");
    EXPECT_EQ(plugin.instance().getBypassParameter(), bypass);
    auto* firstController = parameters[static_cast<int>(expected.size()) + 1];
    EXPECT_EQ(firstController->getName(256), "MIDI CC 0|0");
    EXPECT_FALSE(firstController->isAutomatable());
    EXPECT_EQ(parameters.getLast()->getName(256), "MIDI CC 15|129");
}

const std::vector<ExpectedParameter> globals{
    { "tone", "Tone", "0.0000000", "1.0000000", "1.0000000" },
    { "vowel", "Vowel", "0.0000000", "1.0000000", "0.4500000" },
    { "voice", "Character", "0.0000000", "1.0000000", "0.5000000" },
    { "glide", "Glide", "0.0000000", "2.0000000", "0.0000000" },
    { "vibrato", "Vibrato", "0.0000000", "1.0000000", "0.0000000" },
    { "attack", "Attack", "0.0000000", "1.0000000", "0.0000000" },
    { "release", "Release", "0.0000000", "3.0000000", "0.0000000" },
    { "drive", "Saturation", "0.0000000", "1.0000000", "0.0000000" },
    { "echo", "Echo", "0.0000000", "1.0000000", "0.0000000" },
    { "time", "Echo time", "0.0200000", "1.5000000", "0.2330000" },
    { "feedback", "Feedback", "0.0000000", "0.8500000", "0.3600000" },
    { "space", "Space", "0.0000000", "1.0000000", "0.0000000" },
    { "gain", "Output gain", "0.0000000", "1.0000000", "1.0000000" },
};

std::vector<ExpectedParameter> withGlobals(std::vector<ExpectedParameter> own)
{
    own.insert(own.end(), globals.begin(), globals.end());
    return own;
}

TEST(HostedParameters, WithoutInstrumentFileOnlySelectorAndGlobals)
{
    BundleCopy copy;
    juce::String error;
    auto plugin = HostedPlugin::load(copy.bundle(), 48000.0, 512, error);
    ASSERT_NE(plugin, nullptr) << error;
    expectParameters(*plugin, withGlobals({ { "sample", "Sample", "Key map", "-", "Key map" } }));
}

TEST(HostedParameters, PerSampleParametersComeFirstInLayoutOrder)
{
    BundleCopy copy;
    copy.resources().getChildFile("instrument.json").replaceWithText(R"({
        "samples": [
            { "name": "Ah", "gain": -6, "pitch": 0.5, "note": 60 },
            { "name": "Ah" },
            { "name": "Oo", "note": 60.9 }
        ],
        "selectedSample": 1
    })");
    juce::String error;
    auto plugin = HostedPlugin::load(copy.bundle(), 44100.0, 256, error);
    ASSERT_NE(plugin, nullptr) << error;
    expectParameters(*plugin, withGlobals({
                                  { "0_gain", "0_dB", "-60.0", "6.0", "-6.0" },
                                  { "0_pitch", "0_st", "-24.00", "24.00", "0.50" },
                                  { "0_note", "0_MIDI", "0", "127", "60" },
                                  { "1_gain", "1_dB", "-60.0", "6.0", "0.0" },
                                  { "1_pitch", "1_st", "-24.00", "24.00", "0.00" },
                                  { "1_note", "1_MIDI", "0", "127", "37" },
                                  { "2_gain", "2_dB", "-60.0", "6.0", "0.0" },
                                  { "2_pitch", "2_st", "-24.00", "24.00", "0.00" },
                                  { "2_note", "2_MIDI", "0", "127", "60" },
                                  { "sample", "Sample", "Key map", "Oo", "Ah (2)" },
                              }));
}

// A host converts a typed value with the plug-in and sets what comes back. A text that reads as not-a-number leaves
// the parameter as it was; every other text gives a value within the range, as before.
TEST(HostedParameters, TypedTextsGiveAValueAndNotANumberLeavesIt)
{
    auto plugin = loadBuiltBundle();
    ASSERT_NE(plugin, nullptr);
    struct Text
    {
        const char* text;
        bool keeps;
    };
    const Text texts[] = { { "nan", true },    { "-nan", true }, { "NaN", true },  { "nan ms", true }, { "inf", false },
                           { "1e999", false }, { "", false },    { "abc", false }, { "12,5", false } };
    // A value away from each parameter's ends, on one of its steps, so that one kept is told from one limited to its
    // range. Floats read infinity as beyond their top; integers read only digits; the selector reads its entries'
    // names, of which none is one of these texts.
    enum class Reads
    {
        numbers,
        integers,
        names
    };
    struct Parameter
    {
        const char* name;
        float start;
        Reads reads;
    };
    const Parameter parameters[] = { { "Release", 0.3f, Reads::numbers },
                                     { "0_dB", 0.4f, Reads::numbers },
                                     { "0_st", 0.6f, Reads::numbers },
                                     { "0_MIDI", 64.0f / 127.0f, Reads::integers },
                                     { "Sample", 0.5f, Reads::names } };
    for (const auto& parameter : parameters)
        for (const auto& t : texts)
        {
            SCOPED_TRACE(juce::String(parameter.name) + " '" + t.text + "'");
            auto* p = plugin->findParameter(parameter.name);
            ASSERT_NE(p, nullptr);
            p->setValueNotifyingHost(parameter.start);
            plugin->render({}, 512);
            const float before = p->getValue();
            const auto beforeText = p->getCurrentValueAsText();
            p->setValueNotifyingHost(p->getValueForText(t.text));
            plugin->render({}, 512);
            const float after = p->getValue();
            ASSERT_TRUE(std::isfinite(after)) << after;
            EXPECT_GE(after, 0.0f);
            EXPECT_LE(after, 1.0f);
            const juce::String text(t.text);
            if (t.keeps && parameter.reads != Reads::names)
            {
                // The value in its own units is kept; its normalised form may come back a rounding away.
                EXPECT_EQ(p->getCurrentValueAsText(), beforeText);
                EXPECT_NEAR(after, before, 1.0e-6f);
            }
            else if (parameter.reads == Reads::numbers && (text == "inf" || text == "1e999"))
            {
                EXPECT_EQ(after, 1.0f);
            }
        }
}

} // namespace
} // namespace vorlan::host::testing
